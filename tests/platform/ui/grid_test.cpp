// The grid widget over a sheet, offscreen: what the user does lands in the sheet, what code
// sets in the sheet shows.

#include "ui/grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a sheet of 2 columns and 3 rows, bound to a grid that is shown and made the
// active window, so that key and mouse input reaches the grid and its editor.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet.setMaxCols(2);
    sheet.setMaxRows(3);
    grid.bind(sheet);
    grid.resize(400, 300);
    grid.show();
    QApplication::setActiveWindow(&grid);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
  }

  QPoint cell(int col, int row) const {
    // Sheet cells count from 1 and model indexes from 0, so both are lowered by one, and mouse
    // clicks land at the centre of the cell's rectangle.
    return grid.visualRect(grid.model()->index(row - 1, col - 1)).center();
  }

  // Types the text into the active cell and commits it with Enter.
  void type(const QString& text) {
    // The text must not be empty, because its first character is read without a check, and it is
    // sent as a Latin-1 key.
    grid.setFocus();
    // The first key opens the editor, which takes the rest.
    QTest::keyClick(&grid, text.at(0).toLatin1());
    // After the first key the focus widget is the editor that key opened, so the rest of the text
    // and Enter go to the editor, not to the grid.
    QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The editor hands its text over through the event queue.
    QCoreApplication::processEvents();
  }

  ui::Sheet sheet;
  ui::Grid grid;
};

TEST_F(GridTest, WhatTheUserTypesLandsInTheSheet) {
  // Column 2 becomes static text, which later in this test must refuse the user's typing.
  sheet.setColumnStatic(2, "→", Qt::AlignCenter);
  sheet.setActiveCell(1, 2);
  type("abc");
  EXPECT_EQ(sheet.GetText(1, 2), "abc");

  // Static texts and a read-only sheet refuse the user.
  sheet.setActiveCell(2, 1);
  type("x");
  // The static cell opened no editor for the key, so the arrow stays.
  EXPECT_EQ(sheet.GetText(2, 1), "→");
  sheet.setOperationMode(ui::OperationReadOnly);
  sheet.setActiveCell(1, 1);
  type("y");
  // Read-only mode refuses even an editable cell, so the cell stays empty.
  EXPECT_EQ(sheet.GetText(1, 1), "");
}

TEST_F(GridTest, WhatCodeSetsInTheSheetShows) {
  // Row 0 holds the column headings, and the grid shows them in its horizontal header, where sheet
  // column 1 is section 0.
  sheet.SetText(1, 0, "ﾌｧｲﾙ");
  sheet.SetText(2, 3, "vq標準.mdb");
  // Growing the sheet after binding grows the model the grid shows; sheet column 2, row 3 is model
  // index (2, 1).
  sheet.setMaxRows(5);
  EXPECT_EQ(grid.model()->rowCount(), 5);
  EXPECT_EQ(grid.model()->index(2, 1).data().toString(), "vq標準.mdb");
  EXPECT_EQ(grid.horizontalHeader()->model()->headerData(0, Qt::Horizontal), "ﾌｧｲﾙ");

  // Multi mode selects whole rows, several at a time, and turns editing off.
  sheet.setOperationMode(ui::OperationMulti);
  EXPECT_EQ(grid.selectionMode(), QAbstractItemView::MultiSelection);
  EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
  // Sheet row 4 is model row 3.
  sheet.setRowSelected(4, true);
  EXPECT_TRUE(grid.selectionModel()->isRowSelected(3, QModelIndex()));

  // Twips divided by kTwipsPerPixel give pixels: 4380 twips give 292 pixels and 450 give 30, a
  // factor of 15, while row 1, which was never set, keeps kRowHeight.
  sheet.setColWidthTwips(1, 4380);
  sheet.setRowHeightTwips(2, 450);
  EXPECT_EQ(grid.columnWidth(0), 292);
  EXPECT_EQ(grid.rowHeight(1), 30);
  EXPECT_EQ(grid.rowHeight(0), ui::Sheet::kRowHeight / ui::kTwipsPerPixel);

  // setReDraw switches the grid's updatesEnabled directly, in both directions.
  sheet.setReDraw(false);
  EXPECT_FALSE(grid.updatesEnabled());
  sheet.setReDraw(true);
  EXPECT_TRUE(grid.updatesEnabled());
}

TEST_F(GridTest, TheUsersSelectionAndResizingAreTheSheets) {
  sheet.setOperationMode(ui::OperationMulti);
  // In multi mode each click adds its row to the selection and moves the active cell, so rows 2
  // and 3 end up selected with the active cell at column 2, row 3.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(1, 2));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(2, 3));
  EXPECT_EQ(sheet.nextSelectedRow(0), 2);
  EXPECT_EQ(sheet.nextSelectedRow(2), 3);
  EXPECT_EQ(sheet.ActiveCol(), 2);
  EXPECT_EQ(sheet.ActiveRow(), 3);

  // Header section 1 is sheet column 2, and its 50 pixels are written back as 750 twips, 50 times
  // 15.
  grid.horizontalHeader()->resizeSection(1, 50);  // as the user drags the edge
  EXPECT_EQ(sheet.colWidthTwips(2), 750);
}

TEST_F(GridTest, TheEditorTakesTheSheetsEditLength) {
  // The sheet's edit length becomes the maxLength of the line edit the delegate creates, while a
  // new sheet's default is 200; the unique_ptr deletes the editor, which also removes it from the
  // viewport.
  sheet.setTypeEditLen(12);
  QStyleOptionViewItem option;
  std::unique_ptr<QWidget> editor(
      grid.itemDelegate()->createEditor(grid.viewport(), option, grid.model()->index(0, 0)));
  auto* line = qobject_cast<QLineEdit*>(editor.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->maxLength(), 12);
  EXPECT_EQ(ui::Sheet().typeEditLen(), 200);
}

// After the bound sheet is destroyed, the grid falls back to a sheet of its own, not the
// fixture's, and both its model and its selection model come from that sheet.
TEST_F(GridTest, WhenItsSheetGoesTheGridShowsItsOwn) {
  auto other = std::make_unique<ui::Sheet>();
  other->setMaxCols(1);
  other->setMaxRows(1);
  other->SetText(1, 1, "gone");
  grid.bind(*other);
  EXPECT_EQ(&grid.sheet(), other.get());
  other.reset();
  EXPECT_NE(&grid.sheet(), &sheet);
  EXPECT_EQ(grid.model(), &grid.sheet().model());
  EXPECT_EQ(grid.selectionModel(), &grid.sheet().selection());
  // The fallback sheet is given one cell so that typing into it can be checked like typing into a
  // bound sheet.
  grid.sheet().setMaxCols(1);
  grid.sheet().setMaxRows(1);
  grid.sheet().setActiveCell(1, 1);
  type("own");
  EXPECT_EQ(grid.sheet().GetText(1, 1), "own");
}

TEST_F(GridTest, AFittedColumnShowsItsLongestTextWholeAndNeverNarrows) {
  // Column 1 starts too narrow for its text and column 2 far wider than its text, so only the
  // width of column 1 may change.
  sheet.setColWidthTwips(1, 300);
  sheet.setColWidthTwips(2, 6000);
  sheet.SetText(1, 2, "2026/12/15 10:46:46");
  sheet.SetText(2, 1, "x");
  sheet.fitColWidth(1);
  sheet.fitColWidth(2);
  const QFontMetrics metrics(grid.font());
  EXPECT_GE(grid.columnWidth(0), metrics.horizontalAdvance("2026/12/15 10:46:46"));
  // The fitted width is stored back in twips, as the grid's pixel width times kTwipsPerPixel.
  EXPECT_EQ(sheet.colWidthTwips(1), grid.columnWidth(0) * ui::kTwipsPerPixel);
  EXPECT_EQ(sheet.colWidthTwips(2), 6000);
  // Beyond the sheet's columns: nothing.
  sheet.fitColWidth(3);
  // Column 3 is past MaxCols, so fitting it does nothing and adds no column.
  EXPECT_EQ(sheet.MaxCols(), 2);
}

}  // namespace
