// The sheet as the windows use it: 1-based cells, data rows, selection, sort and grid files.

#include "ui/grid.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace {

// Rows of column texts, from row 1 and column 1.
void fill(ui::Grid& grid, const std::vector<QStringList>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < rows[r].size(); ++c)
      grid.SetText(c + 1, static_cast<int>(r) + 1, rows[r][c]);
  }
}

QStringList column(const ui::Grid& grid, int col) {
  QStringList out;
  for (int row = 1; row <= grid.MaxRows(); ++row) out << grid.GetText(col, row);
  return out;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(Grid, CellsCountFromOneWithHeadingsInRowZeroAndColumnZero) {
  ui::Grid grid;
  grid.setMaxCols(3);
  grid.setMaxRows(2);
  EXPECT_TRUE(grid.SetText(1, 0, "ﾃﾞｰﾀ"));
  EXPECT_TRUE(grid.SetText(0, 2, "二"));
  EXPECT_TRUE(grid.SetText(3, 2, "C:/VQ/vq標準.mdb"));
  EXPECT_EQ(grid.GetText(1, 0), "ﾃﾞｰﾀ");
  EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "ﾃﾞｰﾀ");
  EXPECT_EQ(grid.GetText(0, 2), "二");
  EXPECT_EQ(grid.GetText(3, 2), "C:/VQ/vq標準.mdb");
  EXPECT_EQ(grid.item(1, 2)->text(), "C:/VQ/vq標準.mdb");
  EXPECT_EQ(grid.GetText(2, 2), "");

  // Outside the sheet: reads are empty and writes change nothing.
  EXPECT_FALSE(grid.SetText(4, 1, "x"));
  EXPECT_FALSE(grid.SetText(1, 3, "x"));
  EXPECT_FALSE(grid.SetText(0, 0, "x"));
  EXPECT_EQ(grid.GetText(4, 1), "");
  EXPECT_EQ(grid.GetText(1, 3), "");
  EXPECT_EQ(grid.MaxRows(), 2);

  grid.setMaxRows(0);  // empties the sheet
  EXPECT_EQ(grid.MaxRows(), 0);
  grid.setMaxRows(2);
  EXPECT_EQ(grid.GetText(3, 2), "");
}

TEST(Grid, DataRowCntIsTheLastRowHoldingDataNotCountingStaticTexts) {
  ui::Grid grid;
  grid.setMaxCols(3);
  grid.setMaxRows(5);
  grid.setColumnStatic(2, "→", Qt::AlignCenter);
  EXPECT_EQ(grid.DataRowCnt(), 0);
  EXPECT_EQ(grid.GetText(2, 5), "→");
  grid.SetText(3, 3, "a");
  grid.SetText(1, 1, "b");
  EXPECT_EQ(grid.DataRowCnt(), 3);
  grid.SetText(3, 3, "");
  EXPECT_EQ(grid.DataRowCnt(), 1);
}

TEST(Grid, StaticColumnRefusesEditingAndFollowsNewRows) {
  ui::Grid grid;
  grid.setMaxCols(2);
  grid.setMaxRows(1);
  grid.setColumnStatic(2, "→", Qt::AlignCenter);
  grid.setMaxRows(3);
  EXPECT_EQ(column(grid, 2), (QStringList{"→", "→", "→"}));
  EXPECT_EQ(grid.cellType(2, 3), ui::CellTypeStaticText);
  EXPECT_EQ(grid.cellType(1, 3), ui::CellTypeEdit);
  EXPECT_FALSE(grid.item(2, 1)->flags() & Qt::ItemIsEditable);
}

TEST(Grid, InsertAndDeleteKeepTheRowCountAsTheOldControlDid) {
  ui::Grid grid;
  grid.setMaxCols(2);
  grid.setMaxRows(4);
  grid.setColumnStatic(2, "→", Qt::AlignCenter);
  fill(grid, {{"a"}, {"b"}, {"c"}, {"d"}});

  grid.insertRows(2);
  EXPECT_EQ(grid.MaxRows(), 4);
  EXPECT_EQ(column(grid, 1), (QStringList{"a", "", "b", "c"}));  // "d" pushed past the end
  EXPECT_EQ(grid.GetText(2, 2), "→");

  grid.deleteRows(1, 2);
  EXPECT_EQ(grid.MaxRows(), 4);
  EXPECT_EQ(column(grid, 1), (QStringList{"b", "c", "", ""}));
  EXPECT_EQ(column(grid, 2), (QStringList{"→", "→", "→", "→"}));
}

TEST(Grid, SortsOnlyTheBlockByItsKeys) {
  struct Case {
    const char* name;
    ui::GridBlock block;
    std::vector<ui::GridSortKey> keys;
    QStringList col1;
    QStringList col2;
  };
  // Rows: (col 1, col 2); the last row is the empty entry row of a file list.
  const std::vector<QStringList> rows = {{"b", "2"}, {"A", "9"}, {"c", "1"}, {"a", "1"}, {"", ""}};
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
    ui::Grid grid;
    grid.setMaxCols(2);
    grid.setMaxRows(5);
    fill(grid, rows);
    grid.sortBlock(c.block, ui::SortByRow, c.keys);
    EXPECT_EQ(column(grid, 1), c.col1);
    EXPECT_EQ(column(grid, 2), c.col2);
  }
}

TEST(Grid, SortsColumnsByARow) {
  ui::Grid grid;
  grid.setMaxCols(3);
  grid.setMaxRows(2);
  fill(grid, {{"3", "1", "2"}, {"c", "a", "b"}});
  grid.sortBlock({1, 1, 3, 2}, ui::SortByCol, {{1, ui::SortAscending}});
  EXPECT_EQ(grid.GetText(1, 2) + grid.GetText(2, 2) + grid.GetText(3, 2), "abc");
}

TEST(Grid, RowSelectionAndOperationModes) {
  ui::Grid grid;
  grid.setMaxCols(2);
  grid.setMaxRows(6);
  EXPECT_EQ(grid.operationMode(), ui::OperationNormal);
  EXPECT_NE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);

  grid.setOperationMode(ui::OperationMulti);
  EXPECT_EQ(grid.selectionMode(), QAbstractItemView::MultiSelection);
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
  grid.setOperationMode(9);  // not a mode: ignored
  EXPECT_EQ(grid.operationMode(), ui::OperationMulti);

  grid.setRowSelected(2, true);
  grid.setRowSelected(5, true);
  grid.setRowSelected(7, true);  // past the end: ignored
  EXPECT_TRUE(grid.isRowSelected(2));
  EXPECT_FALSE(grid.isRowSelected(3));
  EXPECT_EQ(grid.nextSelectedRow(0), 2);
  EXPECT_EQ(grid.nextSelectedRow(2), 5);
  EXPECT_EQ(grid.nextSelectedRow(5), -1);
  const ui::GridBlock block = grid.selectionBlock();
  EXPECT_EQ(block.col, 1);
  EXPECT_EQ(block.row, 2);
  EXPECT_EQ(block.col2, 2);
  EXPECT_EQ(block.row2, 5);

  grid.setRowSelected(2, false);
  EXPECT_EQ(grid.nextSelectedRow(0), 5);

  EXPECT_EQ(grid.ActiveRow(), 0);
  grid.setActiveCell(2, 4);
  EXPECT_EQ(grid.ActiveCol(), 2);
  EXPECT_EQ(grid.ActiveRow(), 4);
  EXPECT_FALSE(grid.isRowSelected(4));  // moving the active cell selects nothing
}

TEST(Grid, UserEditorTakesAtMostTwoHundredCharacters) {
  ui::Grid grid;
  grid.setMaxCols(1);
  grid.setMaxRows(1);
  QStyleOptionViewItem option;
  std::unique_ptr<QWidget> editor(
      grid.itemDelegate()->createEditor(grid.viewport(), option, grid.model()->index(0, 0)));
  auto* line = qobject_cast<QLineEdit*>(editor.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->maxLength(), 200);
}

TEST(Grid, WidthsAndHeightsAreInTwips) {
  ui::Grid grid;
  grid.setMaxCols(2);
  grid.setMaxRows(2);
  grid.setColWidthTwips(1, 4380);
  grid.setRowHeightTwips(2, 300);
  EXPECT_EQ(grid.columnWidth(0), 292);
  EXPECT_EQ(grid.colWidthTwips(1), 4380);
  EXPECT_EQ(grid.rowHeightTwips(2), 300);
}

class GridFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    grid.setMaxCols(3);
    grid.setMaxRows(4);
    grid.setColumnStatic(2, "→", Qt::AlignCenter);
    grid.SetText(1, 0, "新標準ﾃﾞｰﾀ");
    grid.SetText(3, 0, "標準ﾃﾞｰﾀ");
    grid.SetText(1, 1, "D:/Mente/vq標準2024.lzh");
    grid.SetText(3, 1, "C:/VQ/Data/vq標準.mdb");
    grid.SetText(1, 2, "  前後の空白  ");
    grid.SetText(3, 2, "a\\b\r\nc");
    grid.SetText(3, 3, "～〜");
  }

  QString path(const QString& name) const { return dir_.filePath(name); }

  ui::Grid grid;

 private:
  QTemporaryDir dir_;
};

TEST_F(GridFile, SaveAndLoadGiveBackTheWholeSheet) {
  QString error;
  ASSERT_TRUE(grid.SaveToFile(path("Ss1Shosai.DAT"), &error)) << error.toStdString();

  ui::Grid other;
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
      EXPECT_EQ(other.GetText(col, row), grid.GetText(col, row)) << col << "," << row;
    }
  }
  EXPECT_EQ(other.GetText(2, 4), "→");  // the layout stays the loading sheet's
  EXPECT_EQ(other.DataRowCnt(), 3);
}

TEST_F(GridFile, DamagedFileFailsWithAMessageAndLeavesTheSheet) {
  ASSERT_TRUE(grid.SaveToFile(path("good.DAT")));
  const QByteArray good = readAll(path("good.DAT"));
  ASSERT_TRUE(good.endsWith("end\n"));

  struct Case {
    const char* name;
    QByteArray bytes;
  };
  QByteArray badText = good;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeAll(path("bad.DAT"), c.bytes));
    ui::Grid other;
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
  EXPECT_FALSE(grid.LoadFromFile(path("missing.DAT"), &error));
  EXPECT_TRUE(error.contains("グリッドファイルを開けません")) << error.toStdString();
}

// Lets the process write files of at most `bytes` while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(GridFile, FailedSaveLeavesTheOldFileWhole) {
  ASSERT_TRUE(grid.SaveToFile(path("SS0.DAT")));
  const QByteArray old = readAll(path("SS0.DAT"));

  ui::Grid big;
  big.setMaxCols(1);
  big.setMaxRows(2000);
  for (int row = 1; row <= 2000; ++row) big.SetText(1, row, QString(100, QChar(u'あ')));
  QString error;
  {
    FileSizeLimit limit(4096);  // the disk "fills" after 4 KiB
    EXPECT_FALSE(big.SaveToFile(path("SS0.DAT"), &error));
  }
  EXPECT_TRUE(error.contains("グリッドファイルを保存できません")) << error.toStdString();
  EXPECT_EQ(readAll(path("SS0.DAT")), old);
  EXPECT_EQ(QDir(path("")).entryList(QDir::Files), QStringList{"SS0.DAT"});  // no leftovers
}

}  // namespace
