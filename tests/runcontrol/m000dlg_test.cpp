// The browse dialogs, scripted: folder fields, archive names, and "ﾌｧｲﾙ選択" writing the
// chosen files into the details grid; the table names spread over rows.

#include "runcontrol/m000dlg.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000fil.h"

#include "ui/commondialog.h"
#include "ui/grid.h"
#include "ui/sheet.h"

#include "support/param_names.h"
#include "window_fixture.h"

#include <QDir>

using namespace vqm;
using namespace vqmtest;

namespace {

// Each test creates the log first, so routines that open it find a file.
class M000DlgTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    createLog();
  }

  // The window of the operation; every dialog answers with `chosen` and is recorded.
  M000F& setUp(int lab0) {
    M000F& f = loadM000F();
    f.blnUnlock = true;
    f.Lab0 = lab0;
    M000Fil(QString());
    // The responder stands in for the dialog: it records each request and returns `chosen`, and an
    // empty list acts as a cancel.
    f.CommonDialog().setResponder([this](const ui::BrowseRequest& r) {
      requests.push_back(r);
      return chosen;
    });
    return f;
  }

  // Reads rows 1 to MaxRows, so the grid's empty last row appears as "".
  static QStringList column(const ui::Sheet& grid, int col) {
    QStringList out;
    for (int row = 1; row <= grid.MaxRows(); ++row) out << grid.GetText(col, row);
    return out;
  }

  std::vector<ui::BrowseRequest> requests;
  QStringList chosen;
};

TEST_F(M000DlgTest, AFolderFieldStartsAtItsFolderOrTheRootAndTakesTheChoice) {
  M000F& f = setUp(0);
  // A folder that does not exist makes the dialog start at "/".
  f.ImText0(0).setText("/no/such/folder");
  chosen = {"/chosen/back"};
  m000dlg(0);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, ui::BrowseRequest::Folder);
  EXPECT_EQ(requests[0].title, "ﾌｫﾙﾀﾞの指定");
  EXPECT_EQ(requests[0].folder, "/");
  EXPECT_EQ(f.ImText0(0).text(), "/chosen/back");

  // The spaces around the path are trimmed before it is offered, so the request holds appPath()
  // alone.
  f.ImText2(0).setText(" " + appPath() + " ");
  chosen = {"/"};
  m000dlg(2);
  EXPECT_EQ(requests[1].folder, appPath());
  EXPECT_EQ(f.ImText2(0).text(), "/");

  chosen.clear();  // cancelled
  m000dlg(2);
  EXPECT_EQ(f.ImText2(0).text(), "/");
}

TEST_F(M000DlgTest, AnArchiveNameIsOfferedWithItsExtensionAndCutAtItsFirstDot) {
  M000F& f = setUp(0);
  f.ImText0(0).setText("/back");
  // A name with no extension is offered with ".lzh" added. The choice "/other/abc.old.lzh" is
  // split into folder "/other" and name "abc", cut at the first dot and not the last.
  f.ImText1(0).setText("VqEscape02");
  chosen = {"/other/abc.old.lzh"};
  m000dlg(1);
  ASSERT_EQ(requests.size(), 1u);
  const ui::BrowseRequest& r = requests[0];
  EXPECT_EQ(r.kind, ui::BrowseRequest::OpenFile);
  EXPECT_EQ(r.folder, "/back");
  EXPECT_EQ(r.fileName, "VqEscape02.lzh");
  EXPECT_EQ(r.filter, "圧縮ﾌｧｲﾙ (*.lzh)|*.lzh|ﾃﾞｰﾀﾌｧｲﾙ (*.mdb)|*.mdb|全てのﾌｧｲﾙ (*.*)|*.*");
  EXPECT_EQ(r.filterIndex, 1);
  EXPECT_FALSE(r.mustExist);
  EXPECT_EQ(f.ImText0(0).text(), "/other");
  EXPECT_EQ(f.ImText1(0).text(), "abc");

  // A name that already has an extension is offered as it is.
  f.ImText1(0).setText("named.lzh");
  m000dlg(1);
  EXPECT_EQ(requests[1].fileName, "named.lzh");
}

TEST_F(M000DlgTest, AnUnknownFieldWarnsAndOpensNothing) {
  setUp(0);
  // Index 4 is none of the fields, which the warning reports as "index mod 10 = 4".
  m000dlg(4);
  EXPECT_TRUE(requests.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm000] 23 (m000dlg) index mod 10 = 4");
}

TEST_F(M000DlgTest, ChosenFilesGoIntoTheGridFromTheActiveRowInsertingWhereRowsHoldFiles) {
  M000F& f = setUp(4);
  ui::Sheet& grid = f.SS(4).sheet();
  // Rows 1 to 6 hold texts and row 7 is empty. Row 5 holds a file path, so choosing there inserts
  // rows.
  grid.setMaxRows(7);
  for (int row = 1; row <= 6; ++row) grid.SetText(1, row, QString("old%1").arg(row));
  grid.SetText(1, 5, "/x/old5.mdb");
  grid.setActiveCell(1, 5);
  chosen = {"/d/a b.mdb", "/d/c.mdb", "/d/e.mdb"};
  // The first choice replaces row 5. The other two are inserted after it, which pushes old6 to row
  // 8 and the empty row to row 9.
  m000dlg(-1);
  ASSERT_EQ(requests.size(), 1u);
  const ui::BrowseRequest& r = requests[0];
  // The active cell's file gives the folder and the preset name.
  EXPECT_EQ(r.folder, "/x");
  EXPECT_EQ(r.fileName, "old5.mdb");
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_TRUE(r.mustExist);
  EXPECT_TRUE(r.multiSelect);
  EXPECT_EQ(column(grid, 1), QStringList({"old1", "old2", "old3", "old4", "/d/a b.mdb", "/d/c.mdb",
                                          "/d/e.mdb", "old6", ""}));
}

struct StartCase {
  int lab0;
  int col;
  QString folder;  // "<parent>" stands for the program's parent folder; "-" for no dialog
  int filter;
};

class StartTest : public M000DlgTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, TheFileDialogStartsWhereTheColumnsFilesLie) {
  const StartCase& c = GetParam();
  SaveSetting(regApp(), "Mainte", "Mainte.Dir", "/mainte");
  SaveSetting(regApp(), "Mainte", "NewB.Dir", "/new");
  SaveSetting(regApp(), "Mainte", "Mainte.BackDir", "/escape");
  M000F& f = setUp(c.lab0);
  // Operation 3 keeps its grids under option 31, so clicking that option makes grid 31 the active
  // one.
  const int ind = c.lab0 == 3 ? 31 : c.lab0;
  if (c.lab0 == 3) {
    f.Option(31).setChecked(true);
    f.Option_Click(31);
  }
  // An empty cell: the restore grid already lists the previous backup archive.
  f.SS(ind).sheet().SetText(c.col, 1, QString());
  f.SS(ind).sheet().setActiveCell(c.col, 1);
  m000dlg(-1);
  // These columns open no dialog at all.
  if (c.folder == "-") {
    EXPECT_TRUE(requests.empty());
    return;
  }
  ASSERT_EQ(requests.size(), 1u);
  QString folder = c.folder;
  folder.replace("<parent>", programParent());
  EXPECT_EQ(requests[0].folder, folder);
  EXPECT_EQ(requests[0].filterIndex, c.filter);
}

std::string columnName(const ::testing::TestParamInfo<StartCase>& info) {
  return "Operation" + namePart(info.param.lab0) + "_Column" + namePart(info.param.col);
}
// Columns 1 start at the folders saved in the registry, and operation 6 always starts at "/". The
// standard and user columns start in folders under the program's parent, and columns 3 of
// operations 0 and 2 and column 2 of operation 1 ask nothing.
INSTANTIATE_TEST_SUITE_P(Columns, StartTest,
                         ::testing::Values(StartCase{0, 1, "/mainte", 1}, StartCase{0, 3, "-", 0},
                                           StartCase{0, 4, "<parent>標準", 2},
                                           StartCase{0, 6, "<parent>ﾕｰｻﾞｰ", 2},
                                           StartCase{1, 1, "/new", 1}, StartCase{1, 2, "-", 0},
                                           StartCase{2, 1, "/new", 2}, StartCase{2, 3, "-", 0},
                                           StartCase{2, 5, "<parent>ﾕｰｻﾞｰ", 2},
                                           StartCase{4, 1, "<parent>設計書", 2},
                                           StartCase{6, 1, "/", 1}, StartCase{6, 3, "/", 1},
                                           StartCase{3, 1, "/escape", 1}),
                         columnName);

TEST_F(M000DlgTest, AChoiceForTheStandardRevisionClearsTheSavedGridMark) {
  M000F& f = setUp(1);
  // The mark is set both in memory and in the registry, and one choice clears both.
  SaveSetting(regApp(), "Mainte", "Hyojyn.User", "1");
  g().strMainte[13] = "1";
  f.SS(1).sheet().setActiveCell(1, 1);
  chosen = {"/new/vq標準.mdb"};
  m000dlg(-1);
  EXPECT_EQ(f.SS(1).sheet().GetText(1, 1), "/new/vq標準.mdb");
  EXPECT_EQ(g().strMainte[13], "");
  EXPECT_EQ(GetSetting(regApp(), "Mainte", "Hyojyn.User", "unset"), "");
  // The empty entry row stays at the end.
  EXPECT_EQ(f.SS(1).sheet().MaxRows(), 2);
}

// Choosing a new file in column 4 empties the table name in column 5 of that row.
TEST_F(M000DlgTest, ADataFileForTheDifferentialUpdateEmptiesItsTableAndAsksForTables) {
  M000F& f = setUp(0);
  ui::Sheet& grid = f.SS(0).sheet();
  grid.setMaxRows(2);
  grid.SetText(4, 1, "/old/std.mdb");
  grid.SetText(5, 1, "T114");
  grid.setActiveCell(4, 1);
  chosen = {"/new/std.mdb"};
  m000dlg(-1);
  EXPECT_EQ(grid.GetText(4, 1), "/new/std.mdb");
  EXPECT_EQ(grid.GetText(5, 1), "");
  // The information viewer's table selection runs on the chosen file (missing here).
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [/new/std.mdb] はありません。");
}

TEST_F(M000DlgTest, TableNamesSpreadOverRowsBesideTheirFile) {
  M000F& f = setUp(0);
  ui::Sheet& grid = f.SS(0).sheet();
  grid.setMaxRows(3);
  grid.SetText(1, 1, "/d/1234.mdb");
  grid.SetText(1, 2, "/d/other.mdb");
  grid.SetText(2, 2, "T200");
  // The row holding "/d/1234.mdb" takes "T110" in column 2. A row with the same file and "T120" is
  // inserted below it, which pushes the other row down. A file found in no row changes nothing.
  M000SsWords("/d/1234.mdb", "T110 T120", 0, 1, 2, 1);
  EXPECT_EQ(column(grid, 1), QStringList({"/d/1234.mdb", "/d/1234.mdb", "/d/other.mdb", ""}));
  EXPECT_EQ(column(grid, 2), QStringList({"T110", "T120", "T200", ""}));
  M000SsWords("/d/x.mdb", "", 0, 1, 2, 1);
  EXPECT_EQ(grid.GetText(1, 1), "/d/1234.mdb");
}

}  // namespace
