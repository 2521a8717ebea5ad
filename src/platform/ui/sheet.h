#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QItemSelectionModel>
#include <QString>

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

class Sheet;

// A sheet as item views see it: rows and columns from 0, the headings as header data. What
// a view edits or selects lands in the sheet; what the sheet changes the views show.
class SheetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit SheetModel(Sheet& sheet) : sheet_(sheet) {}
  Sheet& sheet() const { return sheet_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void operationModeChanged();
  void colWidthChanged(int col);
  void fitColumnRequested(int col);
  void rowHeightChanged(int row);
  void reDrawChanged();
  // The sheet is about to go; the model and the selection still stand.
  void sheetGoing();

 private:
  friend class Sheet;
  Sheet& sheet_;
};

// The tool's sheet, the data of one grid: rows and columns count from 1; row 0 holds the
// column headings and column 0 the row headings. Widths and heights are in twips. Needs no
// window: the grid widget (ui/grid.h) shows one and edits it.
class Sheet {
 public:
  // Every cell of the tool's grids takes up to this many characters from the user.
  static constexpr int kEditLen = 200;
  // Sizes of columns and rows never set: one line of the windows' fonts, and the views'
  // usual column.
  static constexpr int kColWidth = 1500;
  static constexpr int kHeadingWidth = 600;
  static constexpr int kRowHeight = 300;

  Sheet();
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  int MaxRows() const { return static_cast<int>(rows_.size()); }
  void setMaxRows(int rows);  // 0 empties the sheet
  int MaxCols() const { return static_cast<int>(cols_.size()); }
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

  // Column 0 is the row headings' column, row 0 the headings' row.
  int colWidthTwips(int col) const;
  void setColWidthTwips(int col, int twips);
  // Widens the column to its heading and texts as the views that show it draw them (their font);
  // never narrower. Without a view nothing changes.
  void fitColWidth(int col);
  int rowHeightTwips(int row) const;
  void setRowHeightTwips(int row, int twips);
  // A multi-line column wraps its texts at the column's width.
  void setColMultiLine(int col, bool on);
  bool colMultiLine(int col) const;
  // The height (twips) the row's texts need in the application's font, each text of a
  // multi-line column wrapped at its column's width; never below the default row height.
  int maxTextRowHeightTwips(int row) const;
  bool reDraw() const { return reDraw_; }
  void setReDraw(bool on);

  // The tool's own mark on the grid (the log grid keeps the run it shows).
  QString Tag() const { return tag_; }
  void setTag(const QString& tag) { tag_ = tag; }

  int operationMode() const { return operationMode_; }
  void setOperationMode(int mode);
  int ActiveCol() const;
  int ActiveRow() const;
  void setActiveCell(int col, int row);
  bool isRowSelected(int row) const;
  void setRowSelected(int row, bool selected);
  void clearSelection();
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

  // What the views show and edit: the cells and the selection with the active cell.
  SheetModel& model() { return *model_; }
  QItemSelectionModel& selection() { return *selection_; }

 private:
  friend class SheetModel;

  struct Cell {
    QString text;
    int type = -1;  // -1: the column's
    QDate earliest;
    QDate latest;
  };
  // A heading never set is null: the views number it.
  struct Row {
    QString heading;
    int height = -1;  // twips; -1 not set
    std::vector<Cell> cells;
  };
  struct Column {
    QString heading;
    int width = -1;  // twips; -1 not set
    bool isStatic = false;
    bool multiLine = false;
    QString staticText;
    Qt::Alignment alignment;
  };

  bool inside(int col, int row) const;
  const Cell* cell(int col, int row) const;
  bool isStaticColumn(int col) const;
  Row blankRow() const;
  void cellsChanged(int col, int row, int col2, int row2);
  void removeRowsAt(int first, int count);
  void insertBlankRows(int first, int count);
  void sortRows(const GridBlock& b, const std::vector<GridSortKey>& keys);
  void sortCols(const GridBlock& b, const std::vector<GridSortKey>& keys);

  std::vector<Row> rows_;     // from row 1
  std::vector<Column> cols_;  // from column 1
  int headingWidth_ = -1;     // column 0; -1 not set
  int headingHeight_ = -1;    // row 0; -1 not set
  int operationMode_ = OperationNormal;
  int editLen_ = kEditLen;
  bool reDraw_ = true;
  QString tag_;
  // Declared in this order, the selection goes before the model it selects in.
  std::unique_ptr<SheetModel> model_;
  std::unique_ptr<QItemSelectionModel> selection_;
};

}  // namespace ui
