#include "common/files.h"

#include "common/forms.h"
#include "common/state.h"

#include "lha/library.h"
#include "os/dbfiles.h"
#include "os/files.h"
#include "os/journal.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "os/system.h"
#include "text/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace vqm {
namespace {

using text::kErrDiskFull;
using text::kErrFileAccess;
using text::kErrFileExists;
using text::kErrFileNotFound;
using text::kErrPathNotFound;
using text::kErrPermission;

[[noreturn]] void fail(int number, const QString& path) { text::raiseFileError(number, path); }

constexpr int kFailureBox = ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton;
constexpr int kWarningBox = ui::vbOKOnly | ui::vbExclamation;

// --- names and wildcards -------------------------------------------------------------------

QString folderPart(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QStringLiteral(".");
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString namePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString joinPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool hasWildcard(const QString& name) {
  return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool sameChar(QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); }

// Greedy match with one backtrack point per '*': linear in practice, never exponential.
bool wildcard(QStringView pattern, QStringView name) {
  qsizetype p = 0, n = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || sameChar(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool nameMatches(const QString& pattern, const QString& name) {
  if (wildcard(pattern, name)) return true;
  return pattern.endsWith(QLatin1String(".*")) && wildcard(pattern.chopped(2), name);
}

// A file entry of a folder: a file, or a link that does not lead to a folder (the link itself
// is what a delete or move acts on).
bool isFileEntry(const QFileInfo& info) { return info.isSymLink() ? !info.isDir() : info.isFile(); }

bool isPlainFile(const QFileInfo& info) { return info.isFile(); }

// The entries of folder whose names match pattern and pass keep, in name order.
QStringList matching(const QString& folder, const QString& pattern, bool withHidden,
                     const std::function<bool(const QFileInfo&)>& keep) {
  QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
  if (withHidden) filters |= QDir::Hidden;
  QStringList out;
  const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Name);
  for (const QFileInfo& info : entries) {
    if (nameMatches(pattern, info.fileName()) && keep(info)) out << info.filePath();
  }
  return out;
}

// The files that path names: the matches of its last part when that holds wildcards, else
// the one file. Raises "file not found" when there is none.
QStringList filesNamed(const QString& path, const std::function<bool(const QFileInfo&)>& keep) {
  const QString name = namePart(path);
  if (!hasWildcard(name)) {
    const QString found = os::findExisting(path);
    if (found.isEmpty() || !keep(QFileInfo(found))) fail(kErrFileNotFound, path);
    return {found};
  }
  const QString folder = os::findExisting(folderPart(path));
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) fail(kErrPathNotFound, path);
  QStringList files = matching(folder, name, true, keep);
  if (files.isEmpty()) fail(kErrFileNotFound, path);
  return files;
}

// The existing file (not a folder, not a pattern) that path names.
QFileInfo existingFile(const QString& path) {
  if (path.isEmpty()) throw text::RuntimeError(text::kErrInvalidCall);
  const QString found = os::findExisting(path);
  if (found.isEmpty() || !QFileInfo(found).isFile()) fail(kErrFileNotFound, path);
  return QFileInfo(found);
}

// --- the operations ----------------------------------------------------------------------

// A write into target that the system stopped: a full disk, else a failing one, never a
// refused access (the file was made).
[[noreturn]] void writeFailed(const os::FileResult& r, const QString& target) {
  fail(r.failure == os::FileFailure::DiskFull ? kErrDiskFull : text::kErrDeviceIo, target);
}

// Streams into a temporary file beside the target and renames it into place, so that a full
// disk leaves the old file whole. Unbuffered, so that a short write shows at once. The copy
// takes the source's permissions and modification time, as the old copy did.
void copyOne(const QString& source, const QString& target) {
  // A database is copied as last committed, or not at all.
  QString refused;
  if (const int err = os::playBackJournal(source, &refused); err != 0) {
    if (!refused.isEmpty()) text::raiseRefusal(refused);
    throw text::RuntimeError(kErrPermission, os::journalFailureText(source, err));
  }
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) fail(kErrPermission, source);
  if (!QFileInfo(folderPart(target)).isDir()) fail(kErrPathNotFound, target);
  os::AtomicFile out(target);
  if (const os::FileResult r = out.open(); !r.ok()) {
    if (!r.refusedLink.isEmpty()) text::raiseRefusal(r.refusedLink);
    fail(kErrPermission, target);
  }
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 got = in.read(buffer.data(), buffer.size());
    if (got < 0) fail(kErrFileAccess, source);
    if (got == 0) break;
    if (const os::FileResult r = out.write(buffer.constData(), got); !r.ok()) {
      writeFailed(r, target);
    }
  }
  struct stat st {};
  if (::fstat(in.handle(), &st) == 0) {
    ::fchmod(out.handle(), st.st_mode & 0777);
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::futimens(out.handle(), times);
  }
  os::settleOwnership(out.handle(), target, os::Sharing::Kept);
  if (const os::FileResult r = out.commit(); !r.ok()) writeFailed(r, target);
}

// A pattern, or a target ending in "/", copies into the folder b; otherwise b is the file.
void copyFile(const QString& a, const QString& b) {
  const QStringList sources = filesNamed(a, isPlainFile);
  if (hasWildcard(namePart(a)) || b.endsWith(QLatin1Char('/'))) {
    const QString folder = os::findExisting(b);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) fail(kErrPathNotFound, b);
    for (const QString& s : sources) copyOne(s, os::resolvePath(joinPath(folder, namePart(s))));
    return;
  }
  const QString target = os::resolvePath(b);
  if (QFileInfo(target).isDir()) fail(kErrPermission, b);
  copyOne(sources.front(), target);
}

void moveOne(const QString& source, const QString& target) {
  if (os::exists(target)) fail(kErrFileExists, target);
  if (!QFileInfo(folderPart(target)).isDir()) fail(kErrPathNotFound, target);
  if (!os::renameWithJournal(source, target, os::Existing::Kept)) fail(kErrPermission, source);
}

// Never replaces: a target that exists is an error, as it was.
void moveFile(const QString& a, const QString& b) {
  const QStringList sources = filesNamed(a, isFileEntry);
  if (hasWildcard(namePart(a)) || b.endsWith(QLatin1Char('/'))) {
    const QString folder = os::findExisting(b);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) fail(kErrPathNotFound, b);
    for (const QString& s : sources) moveOne(s, os::resolvePath(joinPath(folder, namePart(s))));
    return;
  }
  moveOne(sources.front(), os::resolvePath(b));
}

// Read-only files go too; a link goes as a link. A database's journal goes with it.
void deleteFile(const QString& a) {
  for (const QString& file : filesNamed(a, isFileEntry)) {
    if (!os::removeWithJournal(file)) fail(kErrPermission, file);
  }
}

void createFolder(const QString& a) {
  if (a.isEmpty()) throw text::RuntimeError(text::kErrInvalidCall);
  if (os::exists(a)) fail(kErrFileExists, a);
  const QString target = os::resolvePath(a);
  if (!QFileInfo(folderPart(target)).isDir()) fail(kErrPathNotFound, a);
  if (os::exists(target) || !os::makeFolder(target)) fail(kErrPermission, a);
}

// The answer of one mode; raises the error of a failed operation. False: no such mode.
bool runMode(const QString& mode, QString& a, QString& b, int& result) {
  result = 0;
  if (mode == QLatin1String("CopyFile")) {
    copyFile(a, b);
  } else if (mode == QLatin1String("CreateFolder")) {
    createFolder(a);
  } else if (mode == QLatin1String("DeleteFile")) {
    deleteFile(a);
  } else if (mode == QLatin1String("FileExists")) {
    result = fsofileexist(a);
  } else if (mode == QLatin1String("FolderExists")) {
    result = fsofolderexist(a);
  } else if (mode == QLatin1String("MoveFile")) {
    moveFile(a, b);
  } else if (mode == QLatin1String("Name")) {
    b = existingFile(a).fileName();
  } else if (mode == QLatin1String("ParentFolder")) {
    b = existingFile(a).absolutePath();
  } else if (mode == QLatin1String("Path")) {
    const QFileInfo file = existingFile(a);
    a = file.absolutePath();
    b = file.fileName();
  } else {
    return false;
  }
  return true;
}

// The first four and the last four characters of the name before its first ".", when both
// are digits (a shorter stem stands whole for both).
bool updateNumbers(const QString& name, int& first, int& last) {
  const QString stem = name.left(name.indexOf(QLatin1Char('.')));
  const QString head = stem.left(4);
  const QString tail = stem.right(4);
  const auto digits = [](const QString& s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  };
  if (!digits(head) || !digits(tail)) return false;
  first = head.toInt();
  last = tail.toInt();
  return true;
}

}  // namespace

int direxist(const QString& path) {
  const QString found = os::findExisting(path);
  return !found.isEmpty() && QFileInfo(found).isDir() ? -1 : 0;
}

int filexist(const QString& path) { return Dir(path).isEmpty() ? 0 : -1; }

QString Dir(const QString& path) {
  if (path.isEmpty()) return QString();
  QString name = namePart(path);
  if (name.isEmpty()) name = QStringLiteral("*");
  if (!hasWildcard(name)) {
    const QString found = os::findExisting(path);
    return !found.isEmpty() && QFileInfo(found).isFile() ? namePart(found) : QString();
  }
  const QString folder = os::findExisting(folderPart(path));
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return QString();
  const QStringList files = matching(folder, name, false, isPlainFile);
  return files.isEmpty() ? QString() : namePart(files.first());
}

int fsofileexist(const QString& path) {
  const QString found = os::findExisting(path);
  return !found.isEmpty() && QFileInfo(found).isFile() ? -1 : 0;
}

int fsofolderexist(const QString& path) { return direxist(path); }

qint64 diskfree(const QString& path) {
  if (const auto& replaced = g().callees.diskfree) return replaced(path);
  if (path.isEmpty()) return 0;
  // A folder still to be made lies on the volume of its nearest existing parent.
  QString probe = path;
  QString found = os::findExisting(probe);
  while (found.isEmpty()) {
    const QString parent = QFileInfo(probe).path();
    if (parent == probe) return 0;
    probe = parent;
    found = os::findExisting(probe);
  }
  const QStorageInfo volume(found);
  if (!volume.isValid() || !volume.isReady()) return 0;
  return std::max<qint64>(0, volume.bytesAvailable());
}

bool lzhinfo(const QString& archive, int& first, int& last) {
  lha::Library library;
  if (library.UnlhaCheckArchive(archive, 1) == 0) return false;
  const uint32_t handle = library.UnlhaOpenArchive(archive, 0);
  if (handle == 0) return false;
  bool found = false;
  lha::Entry entry;
  for (int r = library.UnlhaFindFirst(handle, QStringLiteral("*.*"), entry); r == 0;
       r = library.UnlhaFindNext(handle, entry)) {
    if (!entry.name.contains(QLatin1String(".txt"))) continue;
    if (updateNumbers(entry.name, first, last)) found = true;
  }
  library.UnlhaCloseArchive(handle);
  return found;
}

int hvFileSystemObject(const QString& mode, QString& a, QString& b) {
  try {
    int result = 0;
    if (runMode(mode, a, b, result)) return result;
  } catch (const text::RuntimeError& e) {
    g().boxes.beep();
    g().boxes.show(e.description(), kFailureBox, QStringLiteral("確認"));
    return e.number();
  }
  // The routine's name keeps its case in this one text.
  msgwarn(QStringLiteral("予期しない select 文です。[vqmmodu] 37 (hvFileSystemObject) strmode = ") +
          mode);
  return 0;
}

int hvFileSystemObject(const QString& mode, const QString& a, const QString& b) {
  QString first = a;
  QString second = b;
  return hvFileSystemObject(mode, first, second);
}

QString filesfolder(QString& path, QString& name) {
  QString folder = path;
  QString file;
  if (hvFileSystemObject(QStringLiteral("Path"), folder, file) != 0) return QString();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const qsizetype dot = file.indexOf(QLatin1Char('.'));
  path = folder;
  name = dot < 0 ? file : file.left(dot);
  return path + name + QStringLiteral("files/");
}

QString SHGetFolderPath(int csidl) {
  QString folder;
  if (csidl == CSIDL_COMMON_APPDATA) folder = os::commonAppDataFolder();
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  if (folder.isEmpty()) {
    g().boxes.show(QStringLiteral("フォルダパス取得に失敗しました。"), kWarningBox,
                   QStringLiteral("SHGetFolderPath"));
  }
  return folder;
}

int CreateFullPathFolder(const QString& path) {
  if (path.isEmpty()) return 0;
  if (direxist(path) != 0) return -1;
  if (SHCreateDirectoryEx(path) != 0 || direxist(path) == 0) {
    g().boxes.show(QStringLiteral("フォルダ作成に失敗しました。"), kWarningBox,
                   QStringLiteral("CreateFullPathFolder"));
    return 0;
  }
  return -1;
}

int SHCreateDirectoryEx(const QString& path) {
  if (direxist(path) != 0) return 0;
  try {
    mkdirall(path);
    if (direxist(path) == 0) fail(kErrPathNotFound, path);
    return 0;
  } catch (const text::RuntimeError& e) {
    g().boxes.show(e.description(), kWarningBox, QStringLiteral("SHCreateDirectoryEx"));
    return -1;
  }
}

void mkdirall(const QString& path) {
  const auto makeLevel = [](const QString& level) {
    if (direxist(level) != 0) return;
    // A new level keeps the tool's spelling, inside its parent as that exists on disk.
    const QString made = os::resolvePath(level);
    if (os::exists(made) || !os::makeFolder(made)) fail(kErrFileAccess, level);
  };
  // The root, before the first "/", is there already.
  for (qsizetype i = 1; i < path.size(); ++i) {
    if (path[i] == u'/') makeLevel(path.left(i));
  }
  if (!path.isEmpty()) makeLevel(path);
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
  const os::FileResult r = os::writeFileAtomic(path, bytes);
  if (r.ok()) return;
  if (r.error != 0) text::raiseWriteFailure(path, r.error);
  throw text::RuntimeError(kErrFileAccess, r.message);
}

}  // namespace vqm
