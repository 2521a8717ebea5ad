// The differential update's apply phase: each grid row's incoming table goes to the applier of
// its table code, unit-price files to the hierarchy maintenance; the code conversion of the
// user tables is the second call's (cdc -1).

#include "appliers/make00.h"
#include "appliers/make02.h"
#include "appliers/make06.h"
#include "appliers/make10.h"
#include "appliers/makedeladd.h"
#include "appliers/makeupddate.h"
#include "common/logs.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "hierarchy_core/m200mnt.h"
#include "update/maintediff.h"
#include "update/maintehyokaihen.h"
#include "update/maintephases.h"
#include "update/mainterun.h"
#include "update/maintesys.h"
#include "update/maintetblcopy.h"

#include "text/format.h"

namespace vqm {
namespace {

using namespace diff;

QString cell(int col, int row) { return g().panel.SS(0).GetText(col, row).trimmed(); }

QString tableIn(int rsSlot) {
  const db::Recordset& rs = g().rsSlot[static_cast<std::size_t>(rsSlot)];
  return rs.isSet() && rs.isOpen() ? rs.name() : QString();
}

// A slot of the row that could not be opened leaves its tables unapplied: the run fails
// rather than end as if the update had been applied.
void failOpen() {
  if (g().intMainteErr == 0) g().intMainteErr = kStatusOpen;
}

void closeAll(MainteRun& run) {
  for (int i = 0; i < 3; ++i) run.closeTable(i);
  for (int i = 0; i < 3; ++i) run.closeDatabase(i);
}

// Opens a table of the database in slot i again, in place of the one open there.
bool reopenTable(MainteRun& run, int i, const QString& table) {
  run.closeTable(i);
  run.strTable = table;
  run.openTable(i);
  return run.rsSlots[static_cast<std::size_t>(i)] > 0;
}

bool dbOpen(const MainteRun& run, int i) { return run.dbSlots[static_cast<std::size_t>(i)] > 0; }

// Codes 54 and 64 also need the standard side's table of their sub-rows in slot 13.
void withSideTable(MainteRun& run, const QString& table, int code) {
  QString file;
  QString name;
  QString userFile;
  QString userTable;
  m000filmntsys(table, file, name, userFile, userTable);
  run.status = 0;
  dbopen(file, 13, false, run.status, run.show, run.boxMsg);
  if (run.status == 0) rsopen(name, 13, 13, run.status, run.show, run.boxMsg);
  if (run.status == 0) make00(run.mode, code, run.strWorkDir, 0);
  if (run.status != 0) {
    run.stepFailed(kStatusOpen, file, name);
    failOpen();
  }
  int err = 0;
  QString ignored;
  rsclose(13, err, false, ignored);
  dbclose(13, err, false, ignored);
}

// T180 carries its sub-table T181 along.
void dateGroups80(MainteRun& run) {
  make02(run.mode, 80);
  if (stopped()) return;
  const bool incoming = reopenTable(run, 0, QStringLiteral("T181"));
  const bool user = !dbOpen(run, 2) || reopenTable(run, 2, QStringLiteral("T281"));
  const bool standard = reopenTable(run, 1, QStringLiteral("T181"));
  if (!(incoming && user && standard)) {
    failOpen();
    return;
  }
  make02(run.mode, 81);
}

void dispatch(MainteRun& run, const QString& code, const QString& rowDatabase) {
  const int mode = run.mode;
  const int ind = code.toInt();
  if (among(code, {"10", "20"})) {
    makeupddate(mode, ind);
  } else if (among(code, {"14", "24", "44", "84", "27"})) {
    make00(mode, ind, run.strWorkDir, 0);
  } else if (among(code, {"54", "64"})) {
    withSideTable(
        run, code == QLatin1String("54") ? QStringLiteral("T352") : QStringLiteral("T362"), ind);
  } else if (among(code, {"21", "22", "28"})) {
    make02(mode, ind);
  } else if (code == QLatin1String("80")) {
    dateGroups80(run);
  } else if (among(code, {"16", "26", "46", "56", "66", "76", "86"})) {
    makedeladd(mode, ind);
  } else if (among(code, {"30", "31"})) {
    make06(mode, ind);
  } else if (among(code, {"70", "71", "72", "73", "74"})) {
    maintetblcopy(mode, ind, rowDatabase);
  }
  // Every other code (50 to 53, 60 to 63, 78, 81, 82, ...) carries nothing to apply here.
}

struct Apply {
  QString archiveNo;  // the update archive whose rows are being applied
  int kindPos = 0;    // the hierarchy maintenance's kind position, across the call's rows
};

// Opens the row's three slots and tables; false when one of them failed (the run fails).
bool openRow(MainteRun& run, int row, const QString& rowDatabase) {
  for (int i = 0; i < 3; ++i) {
    run.strPath = i == 0 ? rowDatabase : run.fileCell(i, row).trimmed();
    if (run.strPath.isEmpty()) continue;
    run.openDatabase(i);
    if (!dbOpen(run, i)) failOpen();
  }
  if (stopped()) return false;
  for (int i = 0; i < 3; ++i) {
    if (!dbOpen(run, i)) continue;
    run.strTable = run.tableCell(i, row).trimmed();
    if (run.strTable.isEmpty()) continue;
    run.openTable(i);
    if (run.rsSlots[static_cast<std::size_t>(i)] <= 0) failOpen();
  }
  return !stopped();
}

// One table of an update archive; false when the row loop is to end.
bool updateRow(MainteRun& run, Apply& a, int row, const QString& rowDatabase, const QString& no) {
  ProcessState& s = g();
  if (no != a.archiveNo) {
    // A system update that belongs in front of this archive goes first.
    if (maintesys(run.mode, no, s.strMainte[3], row, run.strWorkDir)) {
      run.selfUpdated = true;
      return false;
    }
    if (stopped()) return false;
    a.archiveNo = no;
  }
  if (openRow(run, row, rowDatabase)) {
    run.subject1 = s.dbSlot[slotDiff].name();
    run.subject2 = tableIn(slotDiff);
    run.status = kStatusStart;
    run.statusRecord();
    dispatch(run, tableIn(slotDiff).mid(2, 2), rowDatabase);
  }
  closeAll(run);
  return !stopped();
}

// After the last unit-price row: the user rows listed before carried into the new data.
void make10Pass(MainteRun& run) {
  const QString list = g().strAppPath + QStringLiteral("/Mente/");
  for (const QString& name : g().dbSlot[slotStd].tableNames()) {
    if (stopped()) break;
    const QString code = name.mid(2, 2);
    if (!name.startsWith(QLatin1String("T1"), Qt::CaseInsensitive) ||
        !among(code, {"14", "24", "44", "54", "64", "84", "74"})) {
      continue;
    }
    const bool standard = reopenTable(run, 1, QStringLiteral("T1") + name.mid(2));
    const bool user = reopenTable(run, 2, QStringLiteral("T2") + name.mid(2));
    if (standard && user) {
      run.subject1 = run.strPath;
      run.subject2 = tableIn(slotUser);
      run.status = kStatusStart;
      run.statusRecord();
      make10(code.toInt(), list);
    }
    for (int i = 0; i < 3; ++i) run.closeTable(i);
  }
}

// Opens the row's user file (slot 12), then its standard file (slot 11).
void openSides(MainteRun& run, int row) {
  for (const int i : {2, 1}) {
    run.strPath = run.fileCell(i, row).trimmed();
    if (!run.strPath.isEmpty()) run.openDatabase(i);
  }
}

void openDirect(MainteRun& run, const QString& table, int slot, QString& file) {
  QString name;
  QString userFile;
  QString userTable;
  m000filmntsys(table, file, name, userFile, userTable);
  if (file.isEmpty()) return;
  run.status = 0;
  dbopen(file, slot, false, run.status, run.show, run.boxMsg);
  if (run.status != 0) run.stepFailed(kStatusOpen, file);
}

void unitPriceRow(MainteRun& run, Apply& a, int row, const QString& rowDatabase, int kind) {
  ProcessState& s = g();
  openSides(run, row);
  QString learnFile;
  QString linkFile;
  openDirect(run, QStringLiteral("T330"), slotLearn, learnFile);
  openDirect(run, QStringLiteral("LINK"), slotLink, linkFile);
  QString userFile = run.fileCell(2, row).trimmed();
  QString stdFile = run.fileCell(1, row).trimmed();
  if (s.callees.M200Mnt) {
    s.callees.M200Mnt(rowDatabase, userFile, stdFile, linkFile, a.kindPos, 0, kind);
  } else {
    M200Mnt(rowDatabase, userFile, stdFile, linkFile, a.kindPos, 0, kind);
  }
  closeAll(run);
  int err = 0;
  QString ignored;
  dbclose(slotLearn, err, false, ignored);
  dbclose(slotLink, err, false, ignored);
  openSides(run, row);
  // make10 reads the revised rows from slot 11.
  s.panel.Check5(1).setValue(1);
  if (dbOpen(run, 1) && dbOpen(run, 2) && row == run.lastRow()) make10Pass(run);
  closeAll(run);
}

// The last row of a file: an update archive applied whole becomes the applied number, and the
// file is noted for the download list.
void fileDone(MainteRun& run, int row, const QString& path, const QString& lowerName) {
  ProcessState& s = g();
  if (stopped() || cell(1, row + 1) == path) return;
  if (isUpdateFile(lowerName) && isDueUpdate(lowerName)) {
    s.strMainte[3] = lowerName.left(4);
  }
  run.processedFile(path);
}

// The database a row applies: the one this call put into the work folder for its file, or the
// file itself.
QString rowDatabaseOf(MainteRun& run, const QString& path) {
  QString folder;
  QString file;
  M000SplitPath(path, folder, file);
  traceput(QStringLiteral(",[Mainte]　　") + file);
  const QString work = workDatabase(run, file);
  if (run.workFiles.contains(work, Qt::CaseInsensitive)) return work;
  const QString name = fileNameOf(path);
  // An archive the check did not unpack.
  if (isUpdateFile(name) && name.endsWith(QLatin1String(".lzh"))) {
    const QString database = run.strWorkDir + name.left(4) + QStringLiteral(".mdb");
    return unpack(run, path, database) ? database : QString();
  }
  return path;
}

// The applied number is stored, with the data it stands for on disk, before the archives are
// registered in the download list: a run killed between the steps would otherwise leave
// them registered (never offered again) under the old number for ever. The run controller
// puts the number back when the run fails afterwards and its data are written back.
bool storeAppliedNumber(MainteRun& run) {
  ProcessState& s = g();
  if (s.workspace && !s.workspace->isClosed()) s.workspace->commitAll();
  int err = 0;
  QString key = QStringLiteral("3");
  QString msg;
  registry(nullptr, QStringLiteral("Mainte"), key, kRegWrite, err, false, msg);
  if (err == 0) return true;
  run.subject1 = QStringLiteral("Mainte.LastNo");
  run.errorRecord(err, msg);
  s.intMainteErr = err;
  return false;
}

void applyRows(MainteRun& run) {
  ProcessState& s = g();
  Apply a;
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    if (stopped()) return;
    const QString path = cell(1, row);
    if (run.refused.contains(path)) continue;
    if (Progress* p = progress()) {
      p->setStatusRowCount(statusRowOf(run.mode),
                           text::format(QString::number(row), QStringLiteral("@@@@@")));
    }
    const QString rowDatabase = rowDatabaseOf(run, path);
    if (stopped()) return;
    const QString name = fileNameOf(path);
    const QString applied = fileNameOf(rowDatabase);
    if (isUpdateFile(name)) {
      if (!updateRow(run, a, row, rowDatabase, name.left(4))) return;
    } else if (unitPriceKind(applied) != 0 && applied.endsWith(QLatin1String(".mdb"))) {
      unitPriceRow(run, a, row, rowDatabase, unitPriceKind(applied));
    } else {
      continue;  // nothing of it is applied, so nothing is registered either
    }
    fileDone(run, row, path, name);
  }
  if (stopped() || !storeAppliedNumber(run)) return;
  run.registerProcessed();
  // The next system update that waits after the last differential update.
  const QString next =
      QStringLiteral("%1").arg(s.strMainte[3].toInt() + 1, 4, 10, QLatin1Char('0'));
  if (maintesys(run.mode, next, s.strMainte[3], run.lastRow() + 1, run.strWorkDir)) {
    run.selfUpdated = true;
  }
}

// The second call: user rows taken over under "@" codes get their own codes.
void convertUserRows(MainteRun& run) {
  if (run.lastRow() < 1) return;
  const QString installed = installedFiles().second;
  run.strPath = installed.isEmpty() ? cell(6, 1) : installed;
  run.openDatabase(2);
  if (!dbOpen(run, 2)) return;
  const QString userFile = run.strPath;
  for (const QString& name : g().dbSlot[slotUser].tableNames()) {
    if (stopped()) break;
    if (!name.startsWith(QLatin1String("T2"), Qt::CaseInsensitive)) continue;
    const QString code = name.mid(2, 2);
    run.strTable = QStringLiteral("T2") + code;
    run.openTable(2);
    if (run.rsSlots[2] > 0 && among(code, {"14", "24", "44", "53", "54", "64", "74", "84"})) {
      run.subject1 = userFile;
      run.subject2 = run.strTable;
      run.status = kStatusConvertStart;
      run.statusRecord();
      int found = 0;
      maintehyokaihen(code.toInt(), run.cdc, found);
    }
    run.closeTable(2);
  }
  run.closeDatabase(2);
}

}  // namespace

void mainteDiffApply(MainteRun& run) {
  if (run.cdc == -1) {
    failing(run, [&] { convertUserRows(run); });
    return;
  }
  traceput(QStringLiteral(",[Mainte]　差分ﾒﾝﾃﾅﾝｽ実行"));
  run.guard([] { logput(0, QStringLiteral("[Mainte]　差分ﾒﾝﾃﾅﾝｽ実行")); });
  run.pwdKind = 2;
  failing(run, [&] { applyRows(run); });
}

}  // namespace vqm
