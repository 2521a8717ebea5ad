#include "common/pathutil.h"

#include "common/files.h"
#include "common/logs.h"
#include "common/state.h"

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

}  // namespace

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
