#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <QTableWidget>

#include <memory>
#include <vector>

namespace ui {

// Operation modes as the tool sets and tests them.
enum GridOperationMode : int {
  OperationNormal = 0,
  OperationReadOnly = 1,
  OperationRow = 2,
  OperationSingle = 3,
  OperationMulti = 4,
  OperationExtended = 5,
};

// Cell types, numbered as the tool reports them in its warnings.
enum GridCellType : int {
  CellTypeDate = 0,
  CellTypeEdit = 1,
  CellTypeStaticText = 5,
};

enum GridSortBy : int { SortByRow = 0, SortByCol = 1 };
enum GridSortOrder : int { SortNone = 0, SortAscending = 1, SortDescending = 2 };

// key: the column that orders the rows (SortByRow), or the row that orders the columns.
struct GridSortKey {
  int key = 0;
  int order = SortNone;
};

struct GridBlock {
  int col = 0;
  int row = 0;
  int col2 = 0;
  int row2 = 0;
};

class GridDelegate;

// The tool's sheet: rows and columns count from 1; row 0 holds the column headings and
// column 0 the row headings. Widths and heights are in twips.
class Grid : public QTableWidget {
 public:
  // Every cell of the tool's grids takes up to this many characters from the user.
  static constexpr int kEditLen = 200;

  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;

  int MaxRows() const { return rowCount(); }
  void setMaxRows(int rows);  // 0 empties the sheet
  int MaxCols() const { return columnCount(); }
  void setMaxCols(int cols);

  // Out of range reads give "" and writes change nothing (false).
  QString GetText(int col, int row) const;
  bool SetText(int col, int row, const QString& text);
  // The last row that holds data in any cell (static texts are not data); 0 when none.
  int DataRowCnt() const;

  // Like the old control, insert and delete keep MaxRows: rows pushed past the end are
  // lost, and rows pulled up leave blank rows at the end. Callers change MaxRows first.
  void insertRows(int row, int count = 1);
  void deleteRows(int row, int count = 1);

  // A column whose every cell shows text and cannot be edited (the arrow columns).
  void setColumnStatic(int col, const QString& text, Qt::Alignment alignment);
  void setDateCell(int col, int row, const QDate& earliest, const QDate& latest);
  int cellType(int col, int row) const;
  QDate dateMin(int col, int row) const;
  QDate dateMax(int col, int row) const;
  void setTypeEditLen(int length) { editLen_ = length; }
  int typeEditLen() const { return editLen_; }

  int colWidthTwips(int col) const;
  void setColWidthTwips(int col, int twips);
  int rowHeightTwips(int row) const;
  void setRowHeightTwips(int row, int twips);
  void setReDraw(bool on) { setUpdatesEnabled(on); }

  // The colour of the heading cells (the focus helpers change it).
  QColor shadowColor() const { return shadow_; }
  void setShadowColor(const QColor& color);

  int operationMode() const { return operationMode_; }
  void setOperationMode(int mode);
  int ActiveCol() const;
  int ActiveRow() const;
  void setActiveCell(int col, int row);
  bool isRowSelected(int row) const;
  void setRowSelected(int row, bool selected);
  // The first selected row after `row`; -1 when there is none.
  int nextSelectedRow(int row) const;
  // The bounding block of the selection, or the active cell when nothing is selected.
  GridBlock selectionBlock() const;

  // Sorts the cells of a block (-1 for a first column or row means all of them); only the
  // block's cells move. Keys with order SortNone or outside the sheet are left out.
  void sortBlock(GridBlock block, int sortBy, const std::vector<GridSortKey>& keys);

  // The one grid-file format of the tool: counts, headings and cell texts. Saving replaces
  // the file atomically; loading a damaged file fails with a message and leaves the sheet
  // as it was.
  bool SaveToFile(const QString& path, QString* error = nullptr) const;
  bool LoadFromFile(const QString& path, QString* error = nullptr);

 private:
  struct ColumnStatic {
    bool on = false;
    QString text;
    Qt::Alignment alignment;
  };

  bool isStaticColumn(int col) const;
  void fillStaticCells(int firstRow, int lastRow);
  void sortRows(const GridBlock& b, const std::vector<GridSortKey>& keys);
  void sortCols(const GridBlock& b, const std::vector<GridSortKey>& keys);

  std::unique_ptr<GridDelegate> delegate_;
  std::vector<ColumnStatic> static_;  // by column, from 1
  QColor shadow_;
  int operationMode_ = OperationNormal;
  int editLen_ = kEditLen;
};

// Twips per pixel of the screen, as the tool's sizes assume.
inline constexpr int kTwipsPerPixel = 15;

}  // namespace ui
