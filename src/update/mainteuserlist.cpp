// The list of user rows that differ from the standard rows (UpDate.Txt), made before the
// standard data changes so that make10 can carry them over afterwards.

#include "appliers/maintehyokailist.h"
#include "common/files.h"
#include "common/logs.h"
#include "common/registry.h"
#include "common/state.h"
#include "update/maintediff.h"
#include "update/maintephases.h"
#include "update/mainterun.h"

#include <QFileInfo>

namespace vqm {
namespace {

using diff::stopped;

// The grid columns of the standard and the user data file.
struct Columns {
  int standard;
  int user;
};

Columns columnsOf(int mode) { return mode == 1 ? Columns{3, 4} : Columns{4, 6}; }

void listTables(MainteRun& run, const QString& folder) {
  for (const QString& name : g().dbSlot[11].tableNames()) {
    if (stopped()) break;
    const QString code = name.mid(2, 2);
    if (!diff::among(code, {"14", "24", "44", "54", "64", "84", "74"})) continue;
    run.strTable = QStringLiteral("T1") + code;
    run.openTable(1);
    run.strTable = QStringLiteral("T2") + code;
    run.openTable(2);
    // In a standard revision a missing user twin is no failure: the list gets an empty block.
    if (run.status == 0 && run.rsSlots[1] > 0) MainteHyoKaiList(folder);
    run.closeTable(1);
    run.closeTable(2);
  }
}

// The standard and user file of the row; a differential update lists the installed files.
std::pair<QString, QString> filesOf(const MainteRun& run, int row) {
  if (run.mode == 0) {
    const auto files = diff::installedFiles();
    if (!files.first.isEmpty() && !files.second.isEmpty()) return files;
  }
  const Columns cols = columnsOf(run.mode);
  const ui::Sheet& grid = g().panel.SS(run.mode);
  return {grid.GetText(cols.standard, row).trimmed(), grid.GetText(cols.user, row).trimmed()};
}

// The list is made from the start row's files.
void listRows(MainteRun& run, const QString& folder) {
  const QString list = folder + QStringLiteral("UpDate.Txt");
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    writeWholeFile(list, QByteArray());
    if (stopped()) break;
    const auto [standard, user] = filesOf(run, row);
    run.strPath = standard;
    run.openDatabase(1);
    run.strPath = user;
    run.openDatabase(2);
    if (run.status == 0) listTables(run, folder);
    run.closeDatabase(1);
    run.closeDatabase(2);
    if (QFileInfo::exists(list)) break;
  }
}

// A revision spread over several calls goes on from the saved grid and list.
void keepForTheRevision(const QString& folder) {
  ProcessState& s = g();
  if (!s.panel.SS(1).SaveToFile(folder + QStringLiteral("SS1.DAT"))) {
    s.intMainteErr = -1;
    return;
  }
  s.strMainte[13] = QStringLiteral("1");
  int err = 0;
  QString key = QStringLiteral("13");
  QString msg;
  registry(nullptr, QStringLiteral("Mainte"), key, kRegWrite, err, false, msg);
}

}  // namespace

void mainteUserList(MainteRun& run) {
  run.action = QStringLiteral("ﾕｰｻﾞﾃﾞｰﾀﾘｽﾄ作成");
  run.writeRecord(0);
  const QString folder = g().strAppPath + QStringLiteral("/Mente/");
  diff::failing(run, [&] {
    listRows(run, folder);
    if (run.mode == 1 && !stopped()) keepForTheRevision(folder);
  });
}

}  // namespace vqm
