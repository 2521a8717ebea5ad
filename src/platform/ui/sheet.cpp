/*
 * Holds a grid's columns, rows, headings, cells, sizes and selection, with one-based coordinates
 * where row 0 and column 0 are the headings. SheetModel shows this data to Qt views through
 * zero-based indexes. Each change to the sheet is announced through the model: data, header and
 * row or column insert and remove signals for content, and the model's own signals for sizes,
 * redraw, operation mode, column fitting and the sheet's destruction, so bound views stay current.
 * The selection lives in a selection model built on the sheet's model. Save and load go through
 * the grid-file format.
 */
#include "ui/sheet.h"

#include "os/files.h"

#include "ui/gridfile.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <limits>
#include <numeric>

namespace ui {
namespace {

// ASCII letters compare without case, everything else by code unit, as the database keys do.
int compareText(const QString& a, const QString& b) {
  // Only ASCII letters are folded: "abc" vs "ABD" gives -1 at the third character, "ab" sorts
  // before "abc", and other letters such as accented ones compare by code unit.
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a[i].unicode();
    char16_t y = b[i].unicode();
    if (x >= u'A' && x <= u'Z') x = x - u'A' + u'a';
    if (y >= u'A' && y <= u'Z') y = y - u'A' + u'a';
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The order of `count` lines, each compared by the texts `textOf(line, key)` of the keys.
template <typename TextOf>
std::vector<int> sortedOrder(int first, int count, const std::vector<GridSortKey>& keys,
                             TextOf textOf) {
  // The result lists line numbers first..first+count-1 in sorted order. The stable sort keeps
  // equal lines in their old order, and later keys are used only to break ties on earlier ones.
  std::vector<int> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    for (const GridSortKey& k : keys) {
      const int c = compareText(textOf(a, k.key), textOf(b, k.key));
      if (c != 0) return k.order == SortAscending ? c < 0 : c > 0;
    }
    return false;
  });
  return order;
}

// Puts the moved-out lines back in `order` (numbers from `first`).
template <typename Line, typename Put>
void putInOrder(std::vector<Line>& lines, const std::vector<int>& order, int first, Put put) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Slot i goes to position first + i: with first 3 and order {5, 3, 4}, row 3 receives the old
    // row 5 (lines[2]).
    put(first + static_cast<int>(i), lines[static_cast<std::size_t>(order[i] - first)]);
  }
}

// A heading set by code, even to "", is shown as it is; only one never set is numbered.
QString heading(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// The caller must pass a value of at least 1; 0 would wrap to the largest size_t.
std::size_t at(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }

// A size as kept (-1: never set) or the sheet's default.
int sizeOr(int twips, int fallback) { return twips >= 0 ? twips : fallback; }

// Keeps a size; false when it was that already.
bool store(int& kept, int twips) {
  // Negative sizes are stored as 0, so a setter can never bring back the -1 that means "use the
  // default".
  twips = std::max(twips, 0);
  if (kept == twips) return false;
  kept = twips;
  return true;
}

}  // namespace

int SheetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : sheet_.MaxRows();
}

int SheetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : sheet_.MaxCols();
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
  const int col = index.column() + 1;
  const int row = index.row() + 1;
  // The model's indexes are zero-based, so the column and row are shifted by one before every
  // sheet call.
  if (!index.isValid() || !sheet_.inside(col, row)) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return sheet_.GetText(col, row);
  // Alignment applies only to cells that still have the static type; a cell in a static column
  // that was later given another type, such as a date, gets the view's default alignment.
  if (role == Qt::TextAlignmentRole && sheet_.cellType(col, row) == CellTypeStaticText &&
      sheet_.isStaticColumn(col)) {
    return static_cast<int>(sheet_.cols_[at(col)].alignment);
  }
  return {};
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  // Static cells are not refused here; flags() is what keeps the view from editing them.
  return sheet_.SetText(index.column() + 1, index.row() + 1, value.toString());
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const bool across = orientation == Qt::Horizontal;
  const int count = across ? sheet_.MaxCols() : sheet_.MaxRows();
  if (role == Qt::DisplayRole && section >= 0 && section < count) {
    // Sections map directly to the vectors: section 0 is sheet column or row 1.
    const QString& text = across ? sheet_.cols_[static_cast<std::size_t>(section)].heading
                                 : sheet_.rows_[static_cast<std::size_t>(section)].heading;
    // A null heading means it was never set, so Qt's default numbering is shown instead.
    if (!text.isNull()) return text;
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Qt::ItemFlags shown = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (sheet_.cellType(index.column() + 1, index.row() + 1) == CellTypeStaticText) return shown;
  return shown | Qt::ItemIsEditable;
}

// The model holds a reference to this sheet, and the selection model works on that model's
// indexes.
Sheet::Sheet()
    : model_(std::make_unique<SheetModel>(*this)),
      selection_(std::make_unique<QItemSelectionModel>(model_.get())) {}

// Emitted while the model still exists, so views bound to this sheet can switch back before its
// signals and indexes disappear.
Sheet::~Sheet() { emit model_->sheetGoing(); }

bool Sheet::inside(int col, int row) const {
  return col >= 1 && row >= 1 && col <= MaxCols() && row <= MaxRows();
}

const Sheet::Cell* Sheet::cell(int col, int row) const {
  // Headings and out-of-range positions have no Cell, so any caller that dereferences the result
  // must first check inside().
  return inside(col, row) ? &rows_[at(row)].cells[at(col)] : nullptr;
}

bool Sheet::isStaticColumn(int col) const {
  return col >= 1 && col <= MaxCols() && cols_[at(col)].isStatic;
}

Sheet::Row Sheet::blankRow() const {
  Row row;
  // New rows get the current column count, with each static column already holding its text and
  // type.
  row.cells.resize(cols_.size());
  for (std::size_t c = 0; c < cols_.size(); ++c) {
    if (!cols_[c].isStatic) continue;
    row.cells[c].text = cols_[c].staticText;
    row.cells[c].type = CellTypeStaticText;
  }
  return row;
}

void Sheet::cellsChanged(int col, int row, int col2, int row2) {
  // An empty range sends nothing; otherwise the one-based corners are converted to the model's
  // indexes.
  if (col > col2 || row > row2) return;
  emit model_->dataChanged(model_->index(row - 1, col - 1), model_->index(row2 - 1, col2 - 1));
}

void Sheet::removeRowsAt(int first, int count) {
  if (count < 1) return;
  // The begin/end pair around the vector change is what lets views adjust; count < 1 returns early
  // because an empty range is not valid there. first is zero-based.
  model_->beginRemoveRows(QModelIndex(), first, first + count - 1);
  rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
  model_->endRemoveRows();
}

void Sheet::insertBlankRows(int first, int count) {
  if (count < 1) return;
  model_->beginInsertRows(QModelIndex(), first, first + count - 1);
  rows_.insert(rows_.begin() + first, static_cast<std::size_t>(count), blankRow());
  model_->endInsertRows();
}

void Sheet::setMaxRows(int rows) {
  rows = std::max(rows, 0);
  const int old = MaxRows();
  // Rows are cut from the bottom and added at the bottom; a negative size counts as 0.
  if (rows < old) removeRowsAt(rows, old - rows);
  if (rows > old) insertBlankRows(old, rows - old);
}

void Sheet::setMaxCols(int cols) {
  cols = std::max(cols, 0);
  const int old = MaxCols();
  if (cols == old) return;
  if (cols < old) {
    // The Qt model rules need the column range announced before cols_ and every row are resized
    // and closed after. Removed columns lose their data, and new columns start out non-static.
    model_->beginRemoveColumns(QModelIndex(), cols, old - 1);
  } else {
    model_->beginInsertColumns(QModelIndex(), old, cols - 1);
  }
  cols_.resize(static_cast<std::size_t>(cols));
  for (Row& row : rows_) row.cells.resize(static_cast<std::size_t>(cols));
  if (cols < old) {
    model_->endRemoveColumns();
  } else {
    model_->endInsertColumns();
  }
}

QString Sheet::GetText(int col, int row) const {
  // The corner (0, 0) has no cell, so it returns a null string, as out-of-range positions do.
  if (col < 0 || row < 0 || col > MaxCols() || row > MaxRows()) return QString();
  if (row == 0 && col > 0) return cols_[at(col)].heading;
  if (col == 0 && row > 0) return rows_[at(row)].heading;
  const Cell* c = cell(col, row);
  return c != nullptr ? c->text : QString();
}

bool Sheet::SetText(int col, int row, const QString& text) {
  if (col < 0 || row < 0 || col > MaxCols() || row > MaxRows() || (col == 0 && row == 0))
    return false;
  if (row == 0) {
    // heading() turns a null text into "", so clearing a heading shows it empty rather than
    // numbered again.
    cols_[at(col)].heading = heading(text);
    emit model_->headerDataChanged(Qt::Horizontal, col - 1, col - 1);
  } else if (col == 0) {
    rows_[at(row)].heading = heading(text);
    emit model_->headerDataChanged(Qt::Vertical, row - 1, row - 1);
  } else {
    // Static cells are overwritten like any other cell; their type stays static.
    rows_[at(row)].cells[at(col)].text = text;
    cellsChanged(col, row, col, row);
  }
  return true;
}

int Sheet::DataRowCnt() const {
  for (int row = MaxRows(); row >= 1; --row) {
    for (int col = 1; col <= MaxCols(); ++col) {
      // The count is the last row, seen from the bottom, that holds a non-empty non-static text:
      // with data in rows 2 and 5, the result is 5; a sheet with only static columns gives 0.
      if (!cell(col, row)->text.isEmpty() && cellType(col, row) != CellTypeStaticText) return row;
    }
  }
  return 0;
}

void Sheet::insertRows(int row, int count) {
  const int rows = MaxRows();
  if (row < 1 || row > rows || count < 1) return;
  // The row count stays the same: with 10 rows, insertRows(9, 5) clips the count to 2, drops rows
  // 9 and 10, then puts two blank rows at index 8.
  count = std::min(count, rows - row + 1);
  removeRowsAt(rows - count, count);
  insertBlankRows(row - 1, count);
}

void Sheet::deleteRows(int row, int count) {
  const int rows = MaxRows();
  if (row < 1 || row > rows || count < 1) return;
  count = std::min(count, rows - row + 1);
  removeRowsAt(row - 1, count);
  // After removing count rows, rows - count is the new end, so the blank rows are added at the
  // bottom: with 10 rows, deleteRows(3, 2) removes indexes 2 and 3 and adds two blank rows at
  // index 8.
  insertBlankRows(rows - count, count);
}

void Sheet::setColumnStatic(int col, const QString& text, Qt::Alignment alignment) {
  if (col < 1 || col > MaxCols()) return;
  Column& c = cols_[at(col)];
  c.isStatic = true;
  c.staticText = text;
  c.alignment = alignment;
  // Every existing row is overwritten, and rows added later get the same text from blankRow().
  for (Row& row : rows_) {
    row.cells[at(col)].text = text;
    row.cells[at(col)].type = CellTypeStaticText;
  }
  cellsChanged(col, 1, col, MaxRows());
}

void Sheet::setDateCell(int col, int row, const QDate& earliest, const QDate& latest) {
  if (!inside(col, row)) return;
  Cell& c = rows_[at(row)].cells[at(col)];
  // Only the type and the range change; the cell's text is kept.
  c.type = CellTypeDate;
  c.earliest = earliest;
  c.latest = latest;
  cellsChanged(col, row, col, row);
}

int Sheet::cellType(int col, int row) const {
  const Cell* c = cell(col, row);
  // A type set on the cell wins; -1 means none was set, so the column decides. For headings, which
  // have no cell, the column's static flag still gives the static type.
  if (c != nullptr && c->type != -1) return c->type;
  return isStaticColumn(col) ? CellTypeStaticText : CellTypeEdit;
}

QDate Sheet::dateMin(int col, int row) const {
  const Cell* c = cell(col, row);
  return c != nullptr ? c->earliest : QDate();
}

QDate Sheet::dateMax(int col, int row) const {
  const Cell* c = cell(col, row);
  return c != nullptr ? c->latest : QDate();
}

int Sheet::colWidthTwips(int col) const {
  if (col < 0 || col > MaxCols()) return 0;
  // Column 0 is the row-heading column; a stored -1 falls back to the sheet's default width.
  return col == 0 ? sizeOr(headingWidth_, kHeadingWidth) : sizeOr(cols_[at(col)].width, kColWidth);
}

void Sheet::setColWidthTwips(int col, int twips) {
  if (col < 0 || col > MaxCols()) return;
  // The signal is sent only on a real change: setting 1200 twips twice sends it once.
  if (store(col == 0 ? headingWidth_ : cols_[at(col)].width, twips)) {
    emit model_->colWidthChanged(col);
  }
}

void Sheet::setColMultiLine(int col, bool on) {
  if (col < 1 || col > MaxCols()) return;
  // No signal is sent; the flag is read by maxTextRowHeightTwips.
  cols_[at(col)].multiLine = on;
}

bool Sheet::colMultiLine(int col) const {
  return col >= 1 && col <= MaxCols() && cols_[at(col)].multiLine;
}

int Sheet::maxTextRowHeightTwips(int row) const {
  constexpr int kTwipsPerPixel = 15;
  constexpr int kMargin = 2;  // pixels above and below the text, as the view draws it
  const QFontMetrics metrics(QGuiApplication::font());
  int pixels = 0;
  for (int col = 1; col <= MaxCols(); ++col) {
    const QString text = GetText(col, row);
    if (text.isEmpty()) continue;
    // Multi-line columns wrap at their width minus the margins, so 1500 twips gives 100 - 4 = 96
    // pixels. Other columns get an unbounded width, so only explicit line breaks add height. Width
    // is kept at least 1 for very narrow columns.
    const int width = colMultiLine(col) ? colWidthTwips(col) / kTwipsPerPixel - 2 * kMargin
                                        : std::numeric_limits<int>::max() / 2;
    const QRect r =
        metrics.boundingRect(QRect(0, 0, std::max(width, 1), std::numeric_limits<int>::max() / 2),
                             Qt::TextWordWrap, text);
    // With two 16-pixel lines the cell needs 32 + 4 = 36 pixels, which is 540 twips; the row's
    // result is its tallest cell, never less than kRowHeight.
    pixels = std::max(pixels, r.height() + 2 * kMargin);
  }
  return std::max(kRowHeight, pixels * kTwipsPerPixel);
}

void Sheet::fitColWidth(int col) {
  // The sheet does not measure anything itself; whichever view listens to this signal does the
  // fitting.
  if (col >= 1 && col <= MaxCols()) emit model_->fitColumnRequested(col);
}

int Sheet::rowHeightTwips(int row) const {
  if (row < 0 || row > MaxRows()) return 0;
  return sizeOr(row == 0 ? headingHeight_ : rows_[at(row)].height, kRowHeight);
}

void Sheet::setRowHeightTwips(int row, int twips) {
  if (row < 0 || row > MaxRows()) return;
  if (store(row == 0 ? headingHeight_ : rows_[at(row)].height, twips)) {
    emit model_->rowHeightChanged(row);
  }
}

void Sheet::setReDraw(bool on) {
  if (reDraw_ == on) return;
  reDraw_ = on;
  // The signal is sent only when the switch changes, unlike setOperationMode, which sends it on
  // every valid call.
  emit model_->reDrawChanged();
}

void Sheet::setOperationMode(int mode) {
  if (mode < OperationNormal || mode > OperationExtended) return;
  operationMode_ = mode;
  emit model_->operationModeChanged();
}

int Sheet::ActiveCol() const {
  const QModelIndex i = selection_->currentIndex();
  return i.isValid() ? i.column() + 1 : 0;
}

int Sheet::ActiveRow() const {
  const QModelIndex i = selection_->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

void Sheet::setActiveCell(int col, int row) {
  if (!inside(col, row)) return;
  // NoUpdate moves the current cell without changing which cells are selected.
  selection_->setCurrentIndex(model_->index(row - 1, col - 1), QItemSelectionModel::NoUpdate);
}

bool Sheet::isRowSelected(int row) const {
  // Qt counts a row as selected only when all of its columns are, so a sheet with no columns has
  // no selected rows.
  return row >= 1 && row <= MaxRows() && MaxCols() > 0 &&
         selection_->isRowSelected(row - 1, QModelIndex());
}

void Sheet::setRowSelected(int row, bool selected) {
  if (row < 1 || row > MaxRows() || MaxCols() < 1) return;
  const QItemSelection range(model_->index(row - 1, 0), model_->index(row - 1, MaxCols() - 1));
  selection_->select(range, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void Sheet::clearSelection() { selection_->clearSelection(); }

int Sheet::nextSelectedRow(int row) const {
  // A row of 0 or less starts the search at row 1, so nextSelectedRow(0) gives the first selected
  // row; -1 means there are no more.
  for (int r = std::max(row + 1, 1); r <= MaxRows(); ++r) {
    if (isRowSelected(r)) return r;
  }
  return -1;
}

GridBlock Sheet::selectionBlock() const {
  const QItemSelection selection = selection_->selection();
  // With nothing selected the block is the active cell, which is all zeros when there is none.
  if (selection.isEmpty()) return {ActiveCol(), ActiveRow(), ActiveCol(), ActiveRow()};
  GridBlock b{MaxCols(), MaxRows(), 0, 0};
  // The result is the bounding box of all ranges: rows 2 to 3 and row 7 give rows 2 to 7,
  // including the unselected rows between them.
  for (const QItemSelectionRange& r : selection) {
    b.col = std::min(b.col, r.left() + 1);
    b.row = std::min(b.row, r.top() + 1);
    b.col2 = std::max(b.col2, r.right() + 1);
    b.row2 = std::max(b.row2, r.bottom() + 1);
  }
  return b;
}

void Sheet::sortBlock(GridBlock b, int sortBy, const std::vector<GridSortKey>& keys) {
  // -1 stands for the whole extent on that axis; the block is then clipped to the sheet.
  if (b.col == -1) {
    b.col = 1;
    b.col2 = MaxCols();
  }
  if (b.row == -1) {
    b.row = 1;
    b.row2 = MaxRows();
  }
  b.col = std::max(b.col, 1);
  b.row = std::max(b.row, 1);
  b.col2 = std::min(b.col2, MaxCols());
  b.row2 = std::min(b.row2, MaxRows());
  if (b.col > b.col2 || b.row > b.row2) return;
  // When sorting columns a key names a row, and when sorting rows it names a column. A key may lie
  // outside the block: rows 2 to 5 of columns 1 to 3 can be sorted by column 4, whose cells are
  // compared but not moved.
  const int limit = sortBy == SortByCol ? MaxRows() : MaxCols();
  std::vector<GridSortKey> used;
  for (const GridSortKey& k : keys) {
    if ((k.order == SortAscending || k.order == SortDescending) && k.key >= 1 && k.key <= limit)
      used.push_back(k);
  }
  // Keys with an unknown order or an out-of-range number are dropped; if none are left, nothing
  // moves and no signal is sent.
  if (used.empty()) return;
  if (sortBy == SortByCol) {
    sortCols(b, used);
  } else {
    sortRows(b, used);
  }
  cellsChanged(b.col, b.row, b.col2, b.row2);
}

void Sheet::sortRows(const GridBlock& b, const std::vector<GridSortKey>& keys) {
  // The order is computed before any cell is moved out, because the comparison reads the texts
  // through GetText.
  const std::vector<int> order = sortedOrder(
      b.row, b.row2 - b.row + 1, keys, [this](int row, int col) { return GetText(col, row); });
  std::vector<std::vector<Cell>> lines;
  for (int row = b.row; row <= b.row2; ++row) {
    std::vector<Cell>& cells = rows_[at(row)].cells;
    // Only columns b.col to b.col2 move, so row headings and cells outside the block stay where
    // they are.
    lines.emplace_back(std::make_move_iterator(cells.begin() + b.col - 1),
                       std::make_move_iterator(cells.begin() + b.col2));
  }
  putInOrder(lines, order, b.row, [this, &b](int row, std::vector<Cell>& line) {
    std::move(line.begin(), line.end(), rows_[at(row)].cells.begin() + b.col - 1);
  });
}

void Sheet::sortCols(const GridBlock& b, const std::vector<GridSortKey>& keys) {
  const std::vector<int> order = sortedOrder(
      b.col, b.col2 - b.col + 1, keys, [this](int col, int row) { return GetText(col, row); });
  std::vector<std::vector<Cell>> lines;
  for (int col = b.col; col <= b.col2; ++col) {
    auto& line = lines.emplace_back();
    for (int row = b.row; row <= b.row2; ++row) {
      line.push_back(std::move(rows_[at(row)].cells[at(col)]));
    }
  }
  putInOrder(lines, order, b.col, [this, &b](int col, std::vector<Cell>& line) {
    for (int row = b.row; row <= b.row2; ++row) {
      rows_[at(row)].cells[at(col)] = std::move(line[static_cast<std::size_t>(row - b.row)]);
    }
  });
}

bool Sheet::SaveToFile(const QString& path, QString* error) const {
  gridfile::Contents contents{MaxRows(), MaxCols(), {}};
  for (int row = 0; row <= MaxRows(); ++row) {
    for (int col = 0; col <= MaxCols(); ++col) {
      // Static texts belong to the sheet's layout, not to its data.
      if ((row == 0 && col == 0) || (row > 0 && cellType(col, row) == CellTypeStaticText)) continue;
      const QString text = GetText(col, row);
      if (!text.isEmpty()) contents.cells.push_back({row, col, text});
    }
  }
  const os::FileResult r = os::writeFileAtomic(path, gridfile::encode(contents));
  // The message is set only on failure and only when a place for it was given.
  if (!r.ok() && error != nullptr) {
    *error = QStringLiteral("グリッドファイルを保存できません: %1").arg(r.message);
  }
  return r.ok();
}

bool Sheet::LoadFromFile(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error != nullptr) {
      *error =
          QStringLiteral("グリッドファイルを開けません: %1 (%2)").arg(path, file.errorString());
    }
    return false;
  }
  gridfile::Contents contents;
  int faultLine = 0;
  // decode fills contents only on success, so a failed read leaves the sheet unchanged.
  if (!gridfile::decode(file.readAll(), contents, faultLine)) {
    if (error != nullptr) {
      *error = QStringLiteral("グリッドファイルが壊れています: %1 (%2 行目)")
                   .arg(path, QString::number(faultLine));
    }
    return false;
  }
  // Columns are set first, so rows added by setMaxRows are already built at the file's width.
  setMaxCols(contents.cols);
  setMaxRows(contents.rows);
  for (int row = 0; row <= MaxRows(); ++row) {
    for (int col = 0; col <= MaxCols(); ++col) {
      if ((row == 0 && col == 0) || (row > 0 && cellType(col, row) == CellTypeStaticText)) continue;
      // Static cells are kept as layout. Headings that were never set stay null and numbered, but
      // a set heading missing from the file becomes "" and shows empty.
      if (!GetText(col, row).isEmpty()) SetText(col, row, QString());
    }
  }
  // decode already checked each position against the file's size; if a cell appears twice, the
  // later line wins.
  for (const gridfile::Cell& cell : contents.cells) SetText(cell.col, cell.row, cell.text);
  return true;
}

}  // namespace ui
