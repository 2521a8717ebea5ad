// The standard revision's version check: a new standard set on the CD is installed, every
// other data file of the grid compared with the installed data; archives are unpacked into
// the work folder first.

#include "update/maintestd.h"

#include "common/logs.h"
#include "common/pathutil.h"
#include "common/state.h"
#include "update/maintedat.h"
#include "update/maintediff.h"
#include "update/maintephases.h"
#include "update/mainterun.h"
#include "update/maintestdset.h"

#include "os/dbfiles.h"
#include "os/paths.h"

#include <array>

namespace vqm {
namespace stdrev {

QString cell(int col, int row) { return g().panel.SS(1).GetText(col, row).trimmed(); }

bool copying() { return g().panel.Check5(1).value() != 0; }

QString setFolder(const MainteRun& run) {
  if (!copying()) return run.strWorkDir;
  QString folder = copyToFolder(1);
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

QString menteFolder() { return g().strAppPath + QStringLiteral("/Mente/"); }

}  // namespace stdrev

namespace {

using namespace stdrev;
using diff::fileNameOf;
using diff::stopped;

// The names the version check compares (a "単価地区対応表" file is applied unchecked).
bool compared(const QString& lowerName) {
  static const std::array<const char*, 9> kPatterns = {
      "基礎単価",       "単価表",       "ﾕｰｻﾞｰ基礎単価",      "ﾕｰｻﾞｰ単価表", "対応ｺｰﾄﾞ基礎単価",
      "対応ｺｰﾄﾞ単価表", "帳票パターン", "コード付け替え定義", "発注者"};
  for (const char* p : kPatterns) {
    if (lowerName.startsWith(QString::fromUtf8(p))) return true;
  }
  return false;
}

// An installed file of the set is kept as "bak_" + its name until the new set stands; the
// installation gives it back after any failure. A backup still there is never replaced: it
// may be the only copy of the installed file (takeBackUnfinishedSet).
void keepBackup(const QString& target) {
  const QString found = os::findExisting(target);
  if (found.isEmpty()) return;
  QString folder;
  QString name;
  M000SplitPath(found, folder, name);
  const QString backup = folder + (QStringLiteral("BAK_") + name).toLower();
  if (os::findExisting(backup).isEmpty()) os::renameWithJournal(found, backup, os::Existing::Kept);
}

void newStandardSet(MainteRun& run, const QString& archive) {
  const QString folder = setFolder(run);
  const QString first = folder + QStringLiteral("vq標準.mdb");
  takeBackUnfinishedSet(first);
  keepBackup(first);
  keepBackup(folder + QStringLiteral("vq標準2.mdb"));
  QString path = archive;
  maintestdset(run, path, first);
}

// Unpacks an archive of the CD into the work folder; false after a failure, which fails the
// run: a revision that left a file of its CD out would end as if it were complete.
bool unpacked(MainteRun& run, const QString& archive, const QString& database) {
  int result = 0;
  const bool ok = diff::unlhaIntoWork(run, archive, result);
  M000LogAdd(1, run.strWorkDir + fileNameOf(archive), QString(), QString(),
             ok ? QStringLiteral("圧縮ファイル解凍") : QStringLiteral("圧縮ファイル解凍エラー"),
             QString(), ok ? 0 : 1);
  if (ok) {
    if (!run.workFiles.contains(database, Qt::CaseInsensitive)) run.workFiles << database;
    return true;
  }
  diff::unpackFailed(run, archive, result);
  return false;
}

// Compares one data file of the CD; false when the check is to end.
bool compare(MainteRun& run, int row) {
  ProcessState& s = g();
  const QString listed = cell(1, row);
  const QString name = fileNameOf(listed);
  QString database = listed;
  int kind = 1;
  if (name.endsWith(QLatin1String(".lzh"))) {
    database = diff::workDatabase(run, name);
    kind += 100;
    if (!unpacked(run, listed, database)) return false;
    if (stopped()) return false;
  } else if (!name.endsWith(QLatin1String(".mdb"))) {
    return true;
  }
  QString message;
  const qint32 err = compareData(run, kind, database, cell(3, row), cell(4, row), message);
  if (s.intSkipFile == -1) {
    // Refused as newer than the installed data: neither applied nor registered, and the log
    // says why.
    run.subject1 = listed;
    run.action = QStringLiteral("ﾊﾞｰｼﾞｮﾝ比較");
    run.message = message;
    run.writeRecord(1);
    run.status = 0;
    run.refused << listed;
    return true;
  }
  if (err != 0) {
    run.subject1 = listed;
    run.message = message;
    run.status = err;
    run.statusRecord();
  }
  return true;
}

void checkRows(MainteRun& run) {
  run.versionUp = false;
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    if (!run.checkRowBegin()) break;
    QString folder;
    QString name;
    M000SplitPath(cell(1, row), folder, name);
    // A later CD brings its standard data as a database beside the first row's file.
    if (run.cdc > 2 && row == 1) name = QStringLiteral("vq標準.mdb");
    const QString path = os::findExisting(folder + name);
    if (path.isEmpty()) continue;
    const QString lower = fileNameOf(path);
    if (lower == QStringLiteral("vq標準.lzh")) {
      newStandardSet(run, path);
    } else if (compared(lower) && !compare(run, row)) {
      break;
    }
  }
}

}  // namespace

void mainteStdCheck(MainteRun& run) {
  diff::failing(run, [&] { checkRows(run); });
}

}  // namespace vqm
