#include "common/pathutil.h"

#include "common/files.h"
#include "common/logs.h"
#include "common/state.h"
#include "db/db.h"

#include "lha/lha.h"
#include "os/dbfiles.h"
#include "os/files.h"
#include "os/folder.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <optional>

namespace vqm {
namespace {

// A slip in a work-folder path ("" becomes "/") must not cost the user's own files.
bool isProtectedFolder(const QString& here) {
  if (here.isEmpty()) return false;
  for (const QString& kept : {QStringLiteral("/"), QDir::homePath(), g().strAppPath}) {
    if (!kept.isEmpty() && QFileInfo(kept).canonicalFilePath() == here) return true;
  }
  return false;
}

// Where folder really is when no link below base leads it elsewhere; "" for base itself and
// for what lies outside it.
QString ownPlace(const QString& folder, const QString& base) {
  const QString realBase = QFileInfo(base).canonicalFilePath();
  if (base.isEmpty() || realBase.isEmpty()) return {};
  const QString inside = QDir(QDir::cleanPath(base)).relativeFilePath(QDir::cleanPath(folder));
  if (inside.isEmpty() || inside == u'.' || inside == QLatin1String("..") ||
      inside.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(inside)) {
    return {};
  }
  return realBase == u'/' ? realBase + inside : realBase + u'/' + inside;
}

void logLine(const QString& line) {
  try {
    logput(0, line);
  } catch (const text::RuntimeError&) {
    qWarning("%s", qUtf8Printable(line));
  }
}

void logRefusal(const QString& folder) {
  logLine(QStringLiteral("ﾌｫﾙﾀﾞ[") + folder +
          QStringLiteral("]はﾙｰﾄ、ﾎｰﾑまたはﾌﾟﾛｸﾞﾗﾑのﾌｫﾙﾀﾞなので空にしません。"));
}

void logElsewhere(const QString& folder, const QString& here) {
  logLine(QStringLiteral("ﾌｫﾙﾀﾞ[") + folder + QStringLiteral("]はﾘﾝｸで[") + here +
          QStringLiteral("]を指すため、ﾂｰﾙが作成したﾌｧｲﾙだけを削除します。"));
}

// Makes each missing level of folder (which ends in "/"); true when one was missing.
bool makeMissingLevels(const QString& folder) {
  bool created = false;
  for (qsizetype i = 0; i < folder.size(); ++i) {
    if (folder[i] != u'/') continue;
    const QString level = folder.left(i + 1);
    if (direxist(level) != 0) continue;
    os::makeFolder(os::resolvePath(level.chopped(1)));
    created = true;
  }
  return created;
}

// A file the tool wrote into a work folder, under its folder's real path, as it was once
// written: a folder replaced by a link leads elsewhere, and a file made anew under the name,
// or written over, is no longer the tool's.
struct NotedFile {
  QString path;
  os::FileIdentity identity;
  bool operator==(const NotedFile&) const = default;
};

// "device inode size time path", the path last with "%", CR and LF escaped; a line of
// another form notes nothing.
QByteArray noteLine(const NotedFile& file) {
  const os::FileIdentity& id = file.identity;
  return QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) + ' ' +
         QByteArray::number(id.size) + ' ' + QByteArray::number(id.modifiedNs) + ' ' +
         file.path.toUtf8().replace('%', "%25").replace('\n', "%0A").replace('\r', "%0D");
}

std::optional<NotedFile> notedFile(const QByteArray& line) {
  const QList<QByteArray> parts = line.split(' ');
  if (parts.size() < 5) return std::nullopt;
  bool ok[4] = {};
  NotedFile file{QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(
                     parts[0].size() + parts[1].size() + parts[2].size() + parts[3].size() + 4))),
                 {parts[0].toULongLong(&ok[0]), parts[1].toULongLong(&ok[1]),
                  parts[2].toLongLong(&ok[2]), parts[3].toLongLong(&ok[3])}};
  if (!(ok[0] && ok[1] && ok[2] && ok[3]) || !QDir::isAbsolutePath(file.path)) {
    return std::nullopt;
  }
  return file;
}

QList<NotedFile> notedWorkFiles() {
  QByteArray bytes;
  const QString list = workFileList();
  if (list.isEmpty() || !QFileInfo::exists(list) || !os::readWholeFile(list, &bytes).ok()) {
    return {};
  }
  QList<NotedFile> noted;
  for (const QByteArray& line : bytes.split('\n')) {
    if (const std::optional<NotedFile> file = notedFile(line)) noted << *file;
  }
  return noted;
}

// A list that cannot be written costs no more than a file left in the work folder.
void keepWorkFileList(const QList<NotedFile>& files) {
  const QString list = workFileList();
  if (files.isEmpty()) {
    QFile::remove(list);
    return;
  }
  QByteArray bytes;
  for (const NotedFile& file : files) bytes += noteLine(file) + '\n';
  const os::FileResult kept = os::writeFileAtomic(list, bytes);
  if (!kept.ok()) traceput(QStringLiteral(",[M000Work]　") + kept.message);
}

std::optional<NotedFile> writtenFile(const QString& file) {
  const QString found = os::findExisting(file);
  if (found.isEmpty()) return std::nullopt;
  const QFileInfo info(found);
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  const std::optional<os::FileIdentity> identity = os::fileIdentity(found);
  if (folder.isEmpty() || !identity) return std::nullopt;
  return NotedFile{QDir(folder).filePath(info.fileName()), *identity};
}

// Notes files as they are now; with onlyNoted, only those noted already.
void noteWorkFiles(const QStringList& files, bool onlyNoted) {
  if (files.isEmpty() || workFileList().isEmpty()) return;
  QList<NotedFile> noted = notedWorkFiles();
  const QList<NotedFile> before = noted;
  for (const QString& file : files) {
    const std::optional<NotedFile> written = writtenFile(file);
    if (!written) continue;
    if (noted.removeIf([&](const NotedFile& n) { return n.path == written->path; }) > 0 ||
        !onlyNoted) {
      noted << *written;
    }
  }
  if (noted != before) keepWorkFileList(noted);
}

}  // namespace

// In the program folder itself: no work folder may hold it or lie above it, and the start and
// the normal end empty only its Temp and Mente, so the list outlives the run that wrote it.
QString workFileList() {
  const QString app = g().strAppPath;
  return app.isEmpty() ? QString() : app + QStringLiteral("/VqmWork.txt");
}

bool writeWorkFiles(const QStringList& files, const std::function<bool()>& write) {
  QStringList fresh;
  for (const QString& file : files) {
    if (os::findExisting(file).isEmpty()) fresh << file;
  }
  const bool written = write();
  // What a failed write left over another file may still be the user's.
  noteWorkFiles(written ? files : fresh, false);
  return written;
}

void renoteWorkFiles(const QStringList& files) { noteWorkFiles(files, true); }

QStringList unpackedFiles(const QString& archive, const QString& folder) {
  QStringList files;
  try {
    for (const lha::Entry& entry : lha::list(os::resolvePath(archive))) {
      if (entry.kind != lha::EntryKind::File) continue;
      files << os::resolvePath(QDir(folder).filePath(entry.fileName()));
    }
  } catch (const lha::Error&) {
    return {};  // it unpacks nothing either
  }
  return files;
}

namespace {

// A database that a live program has open stays; the journal and the lock marker that a killed
// run left beside one go with it.
bool removeWorkFile(const QString& path) {
  const bool database = path.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive);
  if (database && db::lockFileInUse(path)) return false;
  if (!os::removeWithJournal(path)) return false;
  if (database) {
    const QString marker = os::findExisting(path.left(path.size() - 4) + QStringLiteral(".ldb"));
    if (!marker.isEmpty()) QFile::remove(marker);
  }
  return true;
}

}  // namespace

void removeWorkFiles(const QString& folder) {
  const QList<NotedFile> noted = notedWorkFiles();
  if (noted.isEmpty()) return;
  const QString here = QFileInfo(os::findExisting(folder)).canonicalFilePath();
  QList<NotedFile> kept;
  for (const NotedFile& file : noted) {
    const QFileInfo info(file.path);
    const QString in = info.absolutePath();
    if (QFileInfo(in).canonicalFilePath() != in || os::fileIdentity(file.path) != file.identity) {
      continue;  // not the file the tool wrote, nor will it be again
    }
    if (in == here && info.permissions().testFlag(QFileDevice::WriteOwner) &&
        removeWorkFile(file.path)) {
      continue;
    }
    kept << file;
  }
  if (kept != noted) keepWorkFileList(kept);
}

void M000SplitPath(const QString& full, QString& folder, QString& file) {
  const qsizetype p = full.lastIndexOf(QLatin1Char('/')) + 1;
  folder = full.left(p);
  file = full.mid(p);
}

QString programParentFolder() {
  QString folder;
  QString file;
  M000SplitPath(g().strAppPath, folder, file);
  return folder;
}

QString commandSourceFolder(const QString& command) {
  const qsizetype blank = command.indexOf(u' ');
  return (blank < 0 ? command : command.mid(blank + 1)).trimmed();
}

QString typedFolder(const QString& text) {
  QString folder = text.trimmed();
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

QString copyToFolder(int ind) { return typedFolder(g().panel.ImText6(ind).text()); }

QString M000FsoFileName(const QString& path) {
  QString trimmed = path;
  while (trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
  return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

void M000MkDirs(const QString& path, qint32& err, QString& msg) {
  if (path.isEmpty()) {  // no folder can be made of it
    err = 1;
    msg += QStringLiteral("パス名が無効です。");
    return;
  }
  try {
    mkdirall(path);
  } catch (const text::RuntimeError& e) {
    err = 1;
    msg += e.description();
  }
}

void emptyFolder(const QString& folder, const QString& base, os::OpenFolder::Files which) {
  const QString found = os::findExisting(folder);
  if (found.isEmpty()) return;
  // Checked and emptied through one open folder, so that a link put in its place meanwhile
  // leads nowhere.
  const os::OpenFolder open(found);
  const QString here = open.realPath();
  if (here.isEmpty()) return;
  if (isProtectedFolder(here)) {
    logRefusal(folder);
    return;
  }
  // A link may have put another disk or a folder of the user's in the folder's place: all that
  // is the tool's there is what it noted.
  if (here != ownPlace(found, base)) {
    logElsewhere(folder, here);
    removeWorkFiles(found);
    return;
  }
  open.removeFiles(which);
}

void M000ClrDir(QString& folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  if (makeMissingLevels(folder)) return;  // new, so empty
  emptyFolder(folder, g().strAppPath, os::OpenFolder::Files::Plain);
}

}  // namespace vqm
