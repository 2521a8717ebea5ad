#include "common/pathutil.h"

#include "common/files.h"
#include "common/logs.h"
#include "common/state.h"

#include "lha/lha.h"
#include "os/files.h"
#include "os/paths.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace vqm {
namespace {

// A slip in a work-folder path ("" becomes "/") must not cost the user's own files.
bool isProtectedFolder(const QString& folder) {
  const QString here = QFileInfo(folder).canonicalFilePath();
  if (here.isEmpty()) return false;
  for (const QString& kept : {QStringLiteral("/"), QDir::homePath(), g().strAppPath}) {
    if (!kept.isEmpty() && QFileInfo(kept).canonicalFilePath() == here) return true;
  }
  return false;
}

void logRefusal(const QString& folder) {
  const QString line = QStringLiteral("ﾌｫﾙﾀﾞ[") + folder +
                       QStringLiteral("]はﾙｰﾄ、ﾎｰﾑまたはﾌﾟﾛｸﾞﾗﾑのﾌｫﾙﾀﾞなので空にしません。");
  try {
    logput(0, line);
  } catch (const text::RuntimeError&) {
    qWarning("%s", qUtf8Printable(line));
  }
}

// Makes each missing level of folder (which ends in "/"); true when one was missing.
bool makeMissingLevels(const QString& folder) {
  bool created = false;
  for (qsizetype i = 0; i < folder.size(); ++i) {
    if (folder[i] != u'/') continue;
    const QString level = folder.left(i + 1);
    if (direxist(level) != 0) continue;
    QDir().mkdir(os::resolvePath(level.chopped(1)));
    created = true;
  }
  return created;
}

// Files, and links that do not lead to a folder; hidden files are not listed, and a file
// without its owner's write permission (the old read-only mark) stays.
void deletePlainFiles(const QString& folder) {
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& info : entries) {
    if (info.isSymLink()) {
      if (!info.isDir()) QFile::remove(info.filePath());
    } else if (info.isFile() && info.permissions().testFlag(QFileDevice::WriteOwner)) {
      QFile::remove(info.filePath());
    }
  }
}

QStringList notedWorkFiles() {
  QByteArray bytes;
  const QString list = workFileList();
  if (list.isEmpty() || !QFileInfo::exists(list) || !os::readWholeFile(list, &bytes).ok()) {
    return {};
  }
  return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A list that cannot be written costs no more than a file left in the work folder.
void keepWorkFileList(const QStringList& files) {
  const QString list = workFileList();
  if (files.isEmpty()) {
    QFile::remove(list);
    return;
  }
  const os::FileResult kept =
      os::writeFileAtomic(list, (files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  if (!kept.ok()) traceput(QStringLiteral(",[M000Work]　") + kept.message);
}

void noteWorkFiles(const QStringList& files) {
  if (files.isEmpty() || workFileList().isEmpty()) return;
  QStringList noted = notedWorkFiles();
  const qsizetype before = noted.size();
  for (const QString& file : files) {
    if (!noted.contains(file)) noted << file;
  }
  if (noted.size() != before) keepWorkFileList(noted);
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
  QStringList replaced;
  for (const QString& file : files) {
    const QString found = os::findExisting(file);
    if (found.isEmpty()) {
      fresh << QFileInfo(file).absoluteFilePath();
    } else {
      replaced << QFileInfo(found).absoluteFilePath();
    }
  }
  noteWorkFiles(fresh);
  const bool written = write();
  if (written) {
    noteWorkFiles(replaced);
  } else {
    // A name the failed write never made may later be given to a file of the user's.
    QStringList made = notedWorkFiles();
    const qsizetype before = made.size();
    for (const QString& file : fresh) {
      if (!QFileInfo::exists(file)) made.removeOne(file);
    }
    if (made.size() != before) keepWorkFileList(made);
  }
  return written;
}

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

void removeWorkFiles(const QString& folder) {
  const QStringList noted = notedWorkFiles();
  if (noted.isEmpty()) return;
  const QString here = QFileInfo(os::findExisting(folder)).canonicalFilePath();
  QStringList kept;
  for (const QString& file : noted) {
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink()) continue;
    const bool inHere =
        !here.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == here;
    const bool removable =
        info.isSymLink() ? !info.isDir()
                         : info.isFile() && info.permissions().testFlag(QFileDevice::WriteOwner);
    if (inHere && removable && QFile::remove(file)) continue;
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

void M000ClrDir(QString& folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  if (makeMissingLevels(folder)) return;  // new, so empty
  const QString found = os::findExisting(folder);
  if (found.isEmpty() || !QFileInfo(found).isDir()) return;
  if (isProtectedFolder(found)) {
    logRefusal(folder);
    return;
  }
  deletePlainFiles(found);
}

}  // namespace vqm
