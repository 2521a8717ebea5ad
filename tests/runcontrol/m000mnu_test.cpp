// The grid popup menu: cut, copy, paste and clear on the active cell, inserting and deleting
// rows with and without a multi-row selection, printing, and the pages and commands it
// refuses.

#include "runcontrol/m000mnu.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "screens/p900f.h"

#include "ui/grid.h"
#include "ui/sheet.h"

#include "window_fixture.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>

using namespace vqm;
using namespace vqmtest;

namespace {

// Text of the refusal box that a write into a cell taking no input shows. Tests compare box texts
// against it.
const QString kRefused = QStringLiteral("このｾﾙは変更できません。");

class GridMenuTest : public WindowTest {
 protected:
  // Every test starts on page index 1 of VSIT(0), where file grids take commands. Index 0 takes
  // none and index 2 sends commands to SS(99), as the tests below show. The clipboard gets known
  // text so a result cannot come from what the session left there.
  void SetUp() override {
    WindowTest::SetUp();
    f = &loadM000F();
    f->blnUnlock = true;
    f->VSIT(0).setCurrentIndex(1);
    clipboard().setText("clip");
  }

  static QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

  // A file grid of `rows` data rows ("r1", "r2", ...) in column 1 and its empty last row.
  ui::Sheet& fileGrid(int ind, int rows, int cols = 2) {
    // An existing grid for the index is reused rather than loaded again, so the helper can be
    // called on a grid that is already there.
    ui::Sheet& ss = f->hasSS(ind) ? f->SS(ind).sheet() : f->loadSS(ind).sheet();
    ss.setMaxCols(cols);
    // One row more than the data leaves the trailing empty row; for example, rows 3 gives MaxRows
    // 4 with row 4 empty.
    ss.setMaxRows(rows + 1);
    for (int row = 1; row <= rows; ++row) ss.SetText(1, row, QString("r%1").arg(row));
    return ss;
  }

  // Reads rows 1 to MaxRows, skipping header row 0 and including the empty last row, which is why
  // expected lists end in an empty string.
  static QStringList column1(const ui::Sheet& ss) {
    QStringList out;
    for (int row = 1; row <= ss.MaxRows(); ++row) out << ss.GetText(1, row);
    return out;
  }

  // Multi-row mode is set before any row is marked, because the insert and delete tests depend on
  // a multi-row selection.
  static void selectRows(ui::Sheet& ss, std::initializer_list<int> rows) {
    ss.setOperationMode(ui::OperationMulti);
    for (int row : rows) ss.setRowSelected(row, true);
  }

  QStringList boxTexts() const {
    QStringList out;
    for (const ui::Box& b : boxes) out << b.text;
    return out;
  }

  M000F* f = nullptr;
};

TEST_F(GridMenuTest, CutCopyPasteAndClearWorkOnTheActiveCellThroughTheClipboard) {
  ui::Sheet& ss = fileGrid(0, 3);
  ss.setActiveCell(1, 2);

  // Command 30 puts the active cell's text on the clipboard and leaves the cell as it was.
  m000mnu(30, 0);
  EXPECT_EQ(clipboard().text(), "r2");
  EXPECT_EQ(ss.GetText(1, 2), "r2");

  ss.setActiveCell(1, 1);
  // Command 20 copies the cell and then empties it.
  m000mnu(20, 0);
  EXPECT_EQ(clipboard().text(), "r1");
  EXPECT_EQ(ss.GetText(1, 1), "");

  ss.setActiveCell(1, 3);
  // Command 50 empties the cell without touching the clipboard, which still holds "r1" from the
  // cut.
  m000mnu(50, 0);
  EXPECT_EQ(ss.GetText(1, 3), "");
  EXPECT_EQ(clipboard().text(), "r1");

  // The clipboard's text goes in whole, line breaks and all.
  clipboard().setText("a\r\nb");
  ss.setActiveCell(2, 2);
  m000mnu(40, 0);
  EXPECT_EQ(ss.GetText(2, 2), "a\r\nb");
  // Row 2 is not the last row of the 4, so the paste adds no row.
  EXPECT_EQ(ss.MaxRows(), 4);
  EXPECT_TRUE(boxes.empty());

  // The tool's name reaches the same command.
  ss.setActiveCell(2, 2);
  // The tool name goes through ActiveBar_ToolClick and empties the cell just as the menu command
  // did.
  f->ActiveBar_ToolClick("p001050");
  EXPECT_EQ(ss.GetText(2, 2), "");
}

TEST_F(GridMenuTest, PastingIntoTheLastRowKeepsAnEmptyLastRowAndTakesALongPathWhole) {
  ui::Sheet& ss = fileGrid(0, 1);
  clipboard().setText(QString(300, QChar('x')));
  ss.setActiveCell(1, 2);
  m000mnu(40, 0);
  EXPECT_EQ(ss.GetText(1, 2), QString(300, QChar('x')));
  // One data row gives MaxRows 2; pasting into row 2, the empty last row, fills it and appends row
  // 3, so MaxRows becomes 3.
  EXPECT_EQ(ss.MaxRows(), 3);
  EXPECT_EQ(ss.GetText(1, 3), "");
}

TEST_F(GridMenuTest, ACellThatTakesNoInputRefusesTheWriteButCutStillCopiesAndPasteRefills) {
  ui::Sheet& ss = fileGrid(0, 2, 3);
  // Column 3 shows a fixed arrow and takes no input.
  ss.setColumnStatic(3, "→", Qt::AlignCenter);
  ss.setActiveCell(3, 1);

  m000mnu(20, 0);
  EXPECT_EQ(clipboard().text(), "→");
  EXPECT_EQ(ss.GetText(3, 1), "→");
  // The cut copies the arrow first, then the write back is refused with one OK-only box and one
  // beep.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kRefused);
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, ui::vbOKOnly);
  EXPECT_EQ(beeps(), 1);

  // A refused paste into the last row still refills it, which adds the next empty row.
  ss.setActiveCell(3, 3);
  // With 2 data rows, row 3 is the last row; the paste is refused a second time, yet MaxRows still
  // goes from 3 to 4.
  m000mnu(40, 0);
  EXPECT_EQ(boxTexts(), QStringList({kRefused, kRefused}));
  EXPECT_EQ(ss.MaxRows(), 4);
}

TEST_F(GridMenuTest, PasteRefillsTheRowsInformationClearDoesNot) {
  // With Lab0 set to 1, a paste into grid 1 fills columns 3 and 4 of the row from strStdFile and
  // strUserFile.
  g().strStdFile = "/data/vq標準.mdb";
  g().strUserFile = "/data/vqﾕｰｻﾞｰ.mdb";
  g().panel.Lab0 = 1;
  ui::Sheet& ss = fileGrid(1, 2, 4);
  ss.setActiveCell(1, 1);
  m000mnu(40, 0);
  EXPECT_EQ(ss.GetText(3, 1), "/data/vq標準.mdb");
  EXPECT_EQ(ss.GetText(4, 1), "/data/vqﾕｰｻﾞｰ.mdb");

  ss.SetText(3, 2, "kept");
  ss.setActiveCell(1, 2);
  // Clearing column 1 of row 2 leaves the text already in column 3 of that row.
  m000mnu(50, 0);
  EXPECT_EQ(ss.GetText(1, 2), "");
  EXPECT_EQ(ss.GetText(3, 2), "kept");
}

TEST_F(GridMenuTest, TheOperationPageAndAGridWithoutActiveCellTakeNoCommand) {
  ui::Sheet& ss = fileGrid(0, 2);
  const QStringList before = column1(ss);
  const auto everyCommand = [] {
    // Command 999 would show a warning on the file page (see the last test), so an empty box list
    // proves the commands were never dispatched.
    for (const auto& [mn0, mn1] : {std::pair{20, 0}, std::pair{40, 0}, std::pair{50, 0},
                                   std::pair{200, 0}, std::pair{210, 0}, std::pair{999, 0}}) {
      m000mnu(mn0, mn1);
    }
  };
  f->VSIT(0).setCurrentIndex(0);
  ss.setActiveCell(1, 1);
  everyCommand();
  f->VSIT(0).setCurrentIndex(1);
  // Clearing the current index with NoUpdate leaves the grid with no active cell.
  ss.selection().setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  everyCommand();
  EXPECT_EQ(column1(ss), before);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(GridMenuTest, TheDetailsPageWorksOnTheChosenOperationsGridTheLogPageOnTheLog) {
  ui::Sheet& restore = fileGrid(31, 2);
  ui::Sheet& log = f->SS(99).sheet();
  log.setMaxCols(1);
  log.setMaxRows(2);
  log.SetText(1, 1, "log1");
  // Lab0 3 with Option(31) checked sends the clear to grid 31.
  g().panel.Lab0 = 3;
  f->Option(31).setChecked(true);
  restore.setActiveCell(1, 1);
  m000mnu(50, 0);
  EXPECT_EQ(restore.GetText(1, 1), "");

  f->VSIT(0).setCurrentIndex(2);
  log.setActiveCell(1, 1);
  m000mnu(20, 0);
  EXPECT_EQ(log.GetText(1, 1), "");
  EXPECT_EQ(clipboard().text(), "log1");
}

TEST_F(GridMenuTest, InsertingAddsABlankRowAtTheActiveRow) {
  ui::Sheet& ss = fileGrid(0, 3);
  ss.setActiveCell(1, 2);
  m000mnu(200, 0);
  // A blank row goes in before the active row 2, and MaxRows goes from 4 to 5.
  EXPECT_EQ(column1(ss), QStringList({"r1", "", "r2", "r3", ""}));

  // Selecting rows without a row selected is the same.
  ss.setOperationMode(ui::OperationMulti);
  ss.setActiveCell(1, 1);
  m000mnu(200, 0);
  EXPECT_EQ(column1(ss), QStringList({"", "r1", "", "r2", "r3", ""}));
}

TEST_F(GridMenuTest, InsertingPutsBlankRowsAboveEveryRunOfSelectedRowsAndEndsTheSelection) {
  ui::Sheet& ss = fileGrid(0, 8);
  ss.setRowHeightTwips(1, 600);
  ss.setActiveCell(1, 1);
  selectRows(ss, {3, 4, 7});
  m000mnu(200, 0);
  // Each selected row gets its own blank row above its run: runs {3,4} and {7} give two blank rows
  // before r3 and one before r7.
  EXPECT_EQ(column1(ss),
            QStringList({"r1", "r2", "", "", "r3", "r4", "r5", "r6", "", "r7", "r8", ""}));
  EXPECT_EQ(ss.nextSelectedRow(0), -1);
  // The blank rows at 3, 4 and 9 have the 600 twips that were set on row 1.
  for (int row : {3, 4, 9}) EXPECT_EQ(ss.rowHeightTwips(row), 600) << row;
}

TEST_F(GridMenuTest, DeletingInNormalModeKeepsTheEmptyLastRowOfAFileGridButNotOfTheLog) {
  ui::Sheet& ss = fileGrid(0, 2);
  ss.setActiveCell(1, 1);
  m000mnu(210, 0);
  EXPECT_EQ(column1(ss), QStringList({"r2", ""}));
  ss.setActiveCell(1, 2);
  // Deleting the empty last row of a file grid changes nothing.
  m000mnu(210, 0);
  EXPECT_EQ(column1(ss), QStringList({"r2", ""}));

  ui::Sheet& log = f->SS(99).sheet();
  log.setMaxCols(1);
  log.setMaxRows(2);
  log.SetText(1, 1, "a");
  log.SetText(1, 2, "b");
  f->VSIT(0).setCurrentIndex(2);
  log.setActiveCell(1, 2);
  m000mnu(210, 0);
  // In the log grid, deleting the last row removes it, so only one row remains.
  EXPECT_EQ(column1(log), QStringList({"a"}));
}

TEST_F(GridMenuTest, DeletingSelectedRowsEmptiesTheLastRowOfAFileGridInsteadOfRemovingIt) {
  ui::Sheet& ss = fileGrid(0, 4);
  ss.SetText(1, 5, "typed");
  ss.setActiveCell(1, 1);
  selectRows(ss, {2, 4, 5});
  m000mnu(210, 0);
  // Rows 2 and 4 are removed, while the typed last row 5 is emptied and kept; the selection ends.
  EXPECT_EQ(column1(ss), QStringList({"r1", "r3", ""}));
  EXPECT_EQ(ss.nextSelectedRow(0), -1);

  // Without a selected row the active row goes.
  ss.setOperationMode(ui::OperationMulti);
  ss.setActiveCell(1, 1);
  m000mnu(210, 0);
  EXPECT_EQ(column1(ss), QStringList({"r3", ""}));
}

TEST_F(GridMenuTest, DeletingSelectedRowsOfTheLogRemovesItsLastRowToo) {
  ui::Sheet& log = f->SS(99).sheet();
  log.setMaxCols(1);
  log.setMaxRows(3);
  for (int row = 1; row <= 3; ++row) log.SetText(1, row, QString("l%1").arg(row));
  f->VSIT(0).setCurrentIndex(2);
  log.setActiveCell(1, 1);
  selectRows(log, {1, 3});
  m000mnu(210, 0);
  // Rows 1 and 3 of the log both go, including its last row.
  EXPECT_EQ(column1(log), QStringList({"l2"}));
}

TEST_F(GridMenuTest, PrintHandsTheGridToTheSheetPrintWindow) {
  ui::Sheet& ss = fileGrid(0, 1);
  ss.setActiveCell(1, 1);
  const P900F* printed = nullptr;
  QString header;
  // The responder records the P900F dialog that holds this grid, then rejects it so no print runs.
  g().boxes.setDialogResponder([&](QDialog& d) {
    auto* window = dynamic_cast<P900F*>(&d);
    if (window != nullptr && window->SS == &ss) {
      printed = window;
      header = window->PrintHeader.text();
    }
    return int(QDialog::Rejected);
  });
  // Command 300 with mode 10 prints; the print header is the window title.
  m000mnu(300, 10);
  EXPECT_NE(printed, nullptr);
  EXPECT_EQ(header, f->windowTitle());
}

TEST_F(GridMenuTest, UnknownCommandsAndModesAreWarnedAboutAndChangeNothing) {
  ui::Sheet& ss = fileGrid(0, 2);
  ss.setActiveCell(1, 1);
  m000mnu(999, 0);
  m000mnu(300, 20);
  // In extended operation mode, insert and delete warn instead of acting, as the last two expected
  // texts show.
  ss.setOperationMode(ui::OperationExtended);
  m000mnu(200, 0);
  m000mnu(210, 0);
  EXPECT_EQ(column1(ss), QStringList({"r1", "r2", ""}));
  EXPECT_EQ(boxTexts(), QStringList({
                            "予期しない select 文です。[vqmm000] 40 (m000mnu) mn0 = 999",
                            "予期しない select 文です。[vqmm000] 39 (m000mnu) mn1 = 20",
                            "予期しない select 文です。[vqmm000] 37 (m000mnu) .operationmode = 5",
                            "予期しない select 文です。[vqmm000] 38 (m000mnu) ss.operationmode = 5",
                        }));
}

}  // namespace
