// The sheet as the routines use it: 1-based cells, data rows, selection, sort and grid files.

#include "ui/sheet.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Rows of column texts, from row 1 and column 1.
void fill(ui::Sheet& sheet, const std::vector<QStringList>& rows) {
  // Both vector indexes count from 0, so each gets 1 added, and rows may have different numbers of
  // columns.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < rows[r].size(); ++c)
      sheet.SetText(c + 1, static_cast<int>(r) + 1, rows[r][c]);
  }
}

// Reads from row 1 to MaxRows, so the heading in row 0 is not included.
QStringList column(const ui::Sheet& sheet, int col) {
  QStringList out;
  for (int row = 1; row <= sheet.MaxRows(); ++row) out << sheet.GetText(col, row);
  return out;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty, the same as an empty file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Returns true only if the file opened and all the bytes were written.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// SetText and GetText take the column first, then the row; row 0 holds column headings and column
// 0 holds row headings.
TEST(Sheet, CellsCountFromOneWithHeadingsInRowZeroAndColumnZero) {
  ui::Sheet sheet;
  sheet.setMaxCols(3);
  sheet.setMaxRows(2);
  EXPECT_TRUE(sheet.SetText(1, 0, "ﾃﾞｰﾀ"));
  EXPECT_TRUE(sheet.SetText(0, 2, "二"));
  EXPECT_TRUE(sheet.SetText(3, 2, "C:/VQ/vq標準.mdb"));
  EXPECT_EQ(sheet.GetText(1, 0), "ﾃﾞｰﾀ");
  EXPECT_EQ(sheet.GetText(0, 2), "二");
  EXPECT_EQ(sheet.GetText(3, 2), "C:/VQ/vq標準.mdb");
  EXPECT_EQ(sheet.GetText(2, 2), "");
  // What the views see: from 0, headings as header data; a heading never set is numbered.
  const ui::SheetModel& model = sheet.model();
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), "ﾃﾞｰﾀ");
  // A column heading that was never set reads as its 1-based column number, since model section 1
  // is sheet column 2.
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole), 2);
  EXPECT_EQ(model.headerData(1, Qt::Vertical, Qt::DisplayRole), "二");
  EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole), "C:/VQ/vq標準.mdb");
  // Clearing a heading gives an empty heading, not the number back.
  sheet.SetText(1, 0, "");
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), "");

  // Outside the sheet: reads are empty and writes change nothing.
  EXPECT_FALSE(sheet.SetText(4, 1, "x"));
  EXPECT_FALSE(sheet.SetText(1, 3, "x"));
  // Cell (0, 0), where the two heading lines meet, is refused as well.
  EXPECT_FALSE(sheet.SetText(0, 0, "x"));
  EXPECT_EQ(sheet.GetText(4, 1), "");
  EXPECT_EQ(sheet.GetText(1, 3), "");
  EXPECT_EQ(sheet.MaxRows(), 2);

  // Setting zero rows drops the cell texts, so growing the sheet again brings back empty cells.
  sheet.setMaxRows(0);  // empties the sheet
  EXPECT_EQ(sheet.MaxRows(), 0);
  sheet.setMaxRows(2);
  EXPECT_EQ(sheet.GetText(3, 2), "");
}

// DataRowCnt is the highest row holding any text that is not static, and 0 if there is none. Rows
// with gaps below it count: texts in rows 3 and 1 give 3, and clearing row 3 gives 1.
TEST(Sheet, DataRowCntIsTheLastRowHoldingDataNotCountingStaticTexts) {
  ui::Sheet sheet;
  sheet.setMaxCols(3);
  sheet.setMaxRows(5);
  sheet.setColumnStatic(2, "→", Qt::AlignCenter);
  EXPECT_EQ(sheet.DataRowCnt(), 0);
  // A static column shows its text in every row, down to the last.
  EXPECT_EQ(sheet.GetText(2, 5), "→");
  sheet.SetText(3, 3, "a");
  sheet.SetText(1, 1, "b");
  EXPECT_EQ(sheet.DataRowCnt(), 3);
  sheet.SetText(3, 3, "");
  EXPECT_EQ(sheet.DataRowCnt(), 1);
}

TEST(Sheet, StaticColumnRefusesEditingAndFollowsNewRows) {
  ui::Sheet sheet;
  sheet.setMaxCols(2);
  sheet.setMaxRows(1);
  sheet.setColumnStatic(2, "→", Qt::AlignCenter);
  // Rows added after setColumnStatic take the static text and the static cell type too.
  sheet.setMaxRows(3);
  EXPECT_EQ(column(sheet, 2), (QStringList{"→", "→", "→"}));
  EXPECT_EQ(sheet.cellType(2, 3), ui::CellTypeStaticText);
  EXPECT_EQ(sheet.cellType(1, 3), ui::CellTypeEdit);
  const ui::SheetModel& model = sheet.model();
  // Model index (2, 1) is sheet column 2, row 3, which is static and so not editable, while column
  // 1 of the same row is editable.
  EXPECT_FALSE(model.flags(model.index(2, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(2, 0)) & Qt::ItemIsEditable);
  EXPECT_EQ(model.data(model.index(2, 1), Qt::TextAlignmentRole), int(Qt::AlignCenter));
}

// insertRows(2) puts an empty row at 2 and shifts the rows below it down while MaxRows stays 4, so
// the last row's text is lost. deleteRows(1, 2) removes rows 1 and 2 and adds empty rows at the
// bottom, and the static column fills every new row.
TEST(Sheet, InsertAndDeleteKeepTheRowCountAsTheOldControlDid) {
  ui::Sheet sheet;
  sheet.setMaxCols(2);
  sheet.setMaxRows(4);
  sheet.setColumnStatic(2, "→", Qt::AlignCenter);
  fill(sheet, {{"a"}, {"b"}, {"c"}, {"d"}});

  sheet.insertRows(2);
  EXPECT_EQ(sheet.MaxRows(), 4);
  EXPECT_EQ(column(sheet, 1), (QStringList{"a", "", "b", "c"}));  // "d" pushed past the end
  EXPECT_EQ(sheet.GetText(2, 2), "→");

  sheet.deleteRows(1, 2);
  EXPECT_EQ(sheet.MaxRows(), 4);
  EXPECT_EQ(column(sheet, 1), (QStringList{"b", "c", "", ""}));
  EXPECT_EQ(column(sheet, 2), (QStringList{"→", "→", "→", "→"}));
}

TEST(Sheet, SortsOnlyTheBlockByItsKeys) {
  struct Case {
    const char* name;
    ui::GridBlock block;
    std::vector<ui::GridSortKey> keys;
    QStringList col1;
    QStringList col2;
  };
  // Rows: (col 1, col 2); the last row is the empty entry row of a file list.
  const std::vector<QStringList> rows = {{"b", "2"}, {"A", "9"}, {"c", "1"}, {"a", "1"}, {"", ""}};
  // Block values are col, row, col2, row2, so {1, 1, 2, 4} sorts rows 1 to 4 of columns 1 and 2
  // and leaves row 5 in place. Case one: keys compare without case, so A and a tie and keep their
  // order, giving A9, a1, b2, c1. With two keys, the rows with 1 in column 2 come first, c before
  // a, then b2 and A9.
  const std::vector<Case> cases = {
      {"column 1 ascending, letters without case, ties keep their order",
       {1, 1, 2, 4},
       {{1, ui::SortAscending}},
       {"A", "a", "b", "c", ""},
       {"9", "1", "2", "1", ""}},
      {"column 1 descending",
       {1, 1, 2, 4},
       {{1, ui::SortDescending}},
       {"c", "b", "A", "a", ""},
       {"1", "2", "9", "1", ""}},
      {"two keys",
       {1, 1, 2, 4},
       {{2, ui::SortAscending}, {1, ui::SortDescending}},
       {"c", "a", "b", "A", ""},
       {"1", "1", "2", "9", ""}},
      {"all rows (-1) moves the empty row too",
       {-1, -1, 0, 0},
       {{1, ui::SortAscending}},
       {"", "A", "a", "b", "c"},
       {"", "9", "1", "2", "1"}},
      {"only column 1 is in the block",
       {1, 1, 1, 4},
       {{1, ui::SortAscending}},
       {"A", "a", "b", "c", ""},
       {"2", "9", "1", "1", ""}},
      {"a key with no order is left out",
       {1, 1, 2, 4},
       {{1, ui::SortNone}},
       {"b", "A", "c", "a", ""},
       {"2", "9", "1", "1", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Sheet sheet;
    sheet.setMaxCols(2);
    sheet.setMaxRows(5);
    fill(sheet, rows);
    // SortByRow reorders rows, and each key names a column.
    sheet.sortBlock(c.block, ui::SortByRow, c.keys);
    EXPECT_EQ(column(sheet, 1), c.col1);
    EXPECT_EQ(column(sheet, 2), c.col2);
  }
}

TEST(Sheet, SortsColumnsByARow) {
  ui::Sheet sheet;
  sheet.setMaxCols(3);
  sheet.setMaxRows(2);
  fill(sheet, {{"3", "1", "2"}, {"c", "a", "b"}});
  // With SortByCol the columns move and the key names a row: row 1 holds 3, 1, 2, so sorting it
  // ascending reorders row 2 from c, a, b to a, b, c.
  sheet.sortBlock({1, 1, 3, 2}, ui::SortByCol, {{1, ui::SortAscending}});
  EXPECT_EQ(sheet.GetText(1, 2) + sheet.GetText(2, 2) + sheet.GetText(3, 2), "abc");
}

TEST(Sheet, RowSelectionAndOperationModes) {
  ui::Sheet sheet;
  sheet.setMaxCols(2);
  sheet.setMaxRows(6);
  EXPECT_EQ(sheet.operationMode(), ui::OperationNormal);
  sheet.setOperationMode(ui::OperationMulti);
  sheet.setOperationMode(9);  // not a mode: ignored
  EXPECT_EQ(sheet.operationMode(), ui::OperationMulti);

  sheet.setRowSelected(2, true);
  sheet.setRowSelected(5, true);
  sheet.setRowSelected(7, true);  // past the end: ignored
  EXPECT_TRUE(sheet.isRowSelected(2));
  EXPECT_FALSE(sheet.isRowSelected(3));
  EXPECT_EQ(sheet.nextSelectedRow(0), 2);
  EXPECT_EQ(sheet.nextSelectedRow(2), 5);
  // nextSelectedRow looks after the given row, with 0 starting at the top, and returns -1 when no
  // selected row follows.
  EXPECT_EQ(sheet.nextSelectedRow(5), -1);
  // The block spans all columns and runs from the first to the last selected row, 2 to 5, so it
  // takes in rows 3 and 4 even though they are not selected.
  const ui::GridBlock block = sheet.selectionBlock();
  EXPECT_EQ(block.col, 1);
  EXPECT_EQ(block.row, 2);
  EXPECT_EQ(block.col2, 2);
  EXPECT_EQ(block.row2, 5);

  sheet.setRowSelected(2, false);
  EXPECT_EQ(sheet.nextSelectedRow(0), 5);
  // Rows inserted above a selected row move its selection along.
  sheet.insertRows(1);
  EXPECT_EQ(sheet.nextSelectedRow(0), 6);
  sheet.clearSelection();
  EXPECT_EQ(sheet.nextSelectedRow(0), -1);

  // No active cell has been set yet, so ActiveRow is 0.
  EXPECT_EQ(sheet.ActiveRow(), 0);
  sheet.setActiveCell(2, 4);
  EXPECT_EQ(sheet.ActiveCol(), 2);
  EXPECT_EQ(sheet.ActiveRow(), 4);
  EXPECT_FALSE(sheet.isRowSelected(4));  // moving the active cell selects nothing
}

TEST(Sheet, WidthsAndHeightsAreInTwips) {
  ui::Sheet sheet;
  sheet.setMaxCols(2);
  sheet.setMaxRows(3);
  // Widths and heights are kept in twips, and the heading row and heading column, index 0, can be
  // sized too.
  EXPECT_EQ(sheet.colWidthTwips(1), ui::Sheet::kColWidth);  // never set
  EXPECT_EQ(sheet.rowHeightTwips(0), ui::Sheet::kRowHeight);
  sheet.setColWidthTwips(1, 4380);
  sheet.setColWidthTwips(2, 0);  // a hidden column
  sheet.setRowHeightTwips(2, 330);
  sheet.setColWidthTwips(0, 450);
  EXPECT_EQ(sheet.colWidthTwips(1), 4380);
  EXPECT_EQ(sheet.colWidthTwips(2), 0);
  EXPECT_EQ(sheet.rowHeightTwips(2), 330);
  EXPECT_EQ(sheet.colWidthTwips(0), 450);
  EXPECT_EQ(sheet.colWidthTwips(3), 0);  // outside the sheet
  // A row's height goes with the row.
  sheet.insertRows(1);
  // The old row 2 is now row 3 with its 330 twips, and the new row 1 has the default kRowHeight.
  EXPECT_EQ(sheet.rowHeightTwips(3), 330);
  EXPECT_EQ(sheet.rowHeightTwips(1), ui::Sheet::kRowHeight);
}

// The fixture sheet holds headings, a static column, leading and trailing spaces, a backslash, a
// CR LF and two tilde-like characters, texts that a grid file must carry unchanged.
class SheetFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    sheet.setMaxCols(3);
    sheet.setMaxRows(4);
    sheet.setColumnStatic(2, "→", Qt::AlignCenter);
    sheet.SetText(1, 0, "新標準ﾃﾞｰﾀ");
    sheet.SetText(3, 0, "標準ﾃﾞｰﾀ");
    sheet.SetText(1, 1, "D:/Mente/vq標準2024.lzh");
    sheet.SetText(3, 1, "C:/VQ/Data/vq標準.mdb");
    sheet.SetText(1, 2, "  前後の空白  ");
    sheet.SetText(3, 2, "a\\b\r\nc");
    sheet.SetText(3, 3, "～〜");
  }

  QString path(const QString& name) const { return dir_.filePath(name); }

  ui::Sheet sheet;

 private:
  // QTemporaryDir deletes the folder and its files when the fixture ends.
  QTemporaryDir dir_;
};

// Loading replaces the loading sheet's rows, texts and headings: its row count becomes the file's
// 4, and its own row 1 text and column 2 heading are gone, the heading compared below as empty.
TEST_F(SheetFile, SaveAndLoadGiveBackTheWholeSheet) {
  QString error;
  ASSERT_TRUE(sheet.SaveToFile(path("Ss1Shosai.DAT"), &error)) << error.toStdString();

  ui::Sheet other;
  other.setMaxCols(3);
  other.setMaxRows(1);
  other.setColumnStatic(2, "→", Qt::AlignCenter);
  other.SetText(1, 1, "消えるはず");
  other.SetText(2, 0, "旧見出し");
  ASSERT_TRUE(other.LoadFromFile(path("Ss1Shosai.DAT"), &error)) << error.toStdString();
  EXPECT_EQ(other.MaxRows(), 4);
  EXPECT_EQ(other.MaxCols(), 3);
  for (int row = 0; row <= 4; ++row) {
    for (int col = 1; col <= 3; ++col) {
      EXPECT_EQ(other.GetText(col, row), sheet.GetText(col, row)) << col << "," << row;
    }
  }
  EXPECT_EQ(other.GetText(2, 4), "→");  // the layout stays the loading sheet's
  // DataRowCnt is 3 because row 3 holds text in column 3, while row 4 holds only the static arrow.
  EXPECT_EQ(other.DataRowCnt(), 3);
}

TEST_F(SheetFile, DamagedFileFailsWithAMessageAndLeavesTheSheet) {
  // A good file ends with the line "end"; the damaged cases are cut from it or built by hand in
  // the same line format.
  ASSERT_TRUE(sheet.SaveToFile(path("good.DAT")));
  const QByteArray good = readAll(path("good.DAT"));
  ASSERT_TRUE(good.endsWith("end\n"));

  struct Case {
    const char* name;
    QByteArray bytes;
  };
  QByteArray badText = good;
  // The bytes 0xFF and 0xFE, placed as a cell text just before the end line, can never be valid
  // UTF-8.
  badText.replace("end\n", "cell 1 1 \xff\xfe\nend\n");
  const std::vector<Case> cases = {
      {"empty", ""},
      {"not a grid file", "rows 1\ncols 1\nend\n"},
      {"cut before its end", good.left(good.size() - 4)},
      {"cut inside a line", good.left(good.size() - 12)},
      {"cell outside the counts", "VQM-GRID 1\nrows 1\ncols 1\ncell 2 1 x\nend\n"},
      {"negative count", "VQM-GRID 1\nrows -1\ncols 1\nend\n"},
      {"unknown escape", "VQM-GRID 1\nrows 1\ncols 1\ncell 1 1 a\\qb\nend\n"},
      {"lines after the end", good + "cell 1 1 x\n"},
      {"not UTF-8", badText},
  };
  // Each case loads into a fresh one-row sheet with its own text. The load must fail with a
  // message that says the file is damaged and names it, and the sheet's row count and text must
  // stay as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeAll(path("bad.DAT"), c.bytes));
    ui::Sheet other;
    other.setMaxCols(1);
    other.setMaxRows(1);
    other.SetText(1, 1, "元のまま");
    QString error;
    EXPECT_FALSE(other.LoadFromFile(path("bad.DAT"), &error));
    EXPECT_TRUE(error.contains("グリッドファイルが壊れています")) << error.toStdString();
    EXPECT_TRUE(error.contains(path("bad.DAT")));
    EXPECT_EQ(other.MaxRows(), 1);
    EXPECT_EQ(other.GetText(1, 1), "元のまま");
  }

  QString error;
  // A file that does not exist gets a different message, that it cannot be opened.
  EXPECT_FALSE(sheet.LoadFromFile(path("missing.DAT"), &error));
  EXPECT_TRUE(error.contains("グリッドファイルを開けません")) << error.toStdString();
}

// 2000 rows of 100 three-byte characters come to far more than the 4096-byte limit, so the save
// fails partway through.
TEST_F(SheetFile, FailedSaveLeavesTheOldFileWhole) {
  ASSERT_TRUE(sheet.SaveToFile(path("SS0.DAT")));
  const QByteArray old = readAll(path("SS0.DAT"));

  ui::Sheet big;
  big.setMaxCols(1);
  big.setMaxRows(2000);
  for (int row = 1; row <= 2000; ++row) big.SetText(1, row, QString(100, QChar(u'あ')));
  QString error;
  {
    vqmtest::FileSizeLimit limit(4096);  // the disk "fills" after 4 KiB
    EXPECT_FALSE(big.SaveToFile(path("SS0.DAT"), &error));
  }
  EXPECT_TRUE(error.contains("グリッドファイルを保存できません")) << error.toStdString();
  // The failed save must leave the existing file byte for byte as it was and leave no partial file
  // next to it.
  EXPECT_EQ(readAll(path("SS0.DAT")), old);
  EXPECT_EQ(QDir(path("")).entryList(QDir::Files), QStringList{"SS0.DAT"});  // no leftovers
}

}  // namespace
