#include "ui/grid.h"

#include "os/files.h"

#include "ui/gridfile.h"

#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace ui {

// Gives the user's editor the sheet's edit length.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(const Grid& grid) : grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(grid_.typeEditLen());
    return editor;
  }

 private:
  const Grid& grid_;
};

namespace {

constexpr int kCellTypeRole = Qt::UserRole + 1;
constexpr int kDateMinRole = Qt::UserRole + 2;
constexpr int kDateMaxRole = Qt::UserRole + 3;

const QAbstractItemView::EditTriggers kEditTriggers = QAbstractItemView::DoubleClicked |
                                                      QAbstractItemView::EditKeyPressed |
                                                      QAbstractItemView::AnyKeyPressed;

// The table takes ownership of every item it is given.
QTableWidgetItem* newItem(const QString& text = QString()) { return new QTableWidgetItem(text); }

int toPixels(int twips) { return (std::max(twips, 0) + kTwipsPerPixel / 2) / kTwipsPerPixel; }

// ASCII letters compare without case, everything else by code unit, as the database keys do.
int compareText(const QString& a, const QString& b) {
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

}  // namespace

Grid::Grid(QWidget* parent)
    : QTableWidget(parent), delegate_(std::make_unique<GridDelegate>(*this)) {
  setItemDelegate(delegate_.get());
  setSortingEnabled(false);
  shadow_ = horizontalHeader()->palette().color(QPalette::Button);
  setOperationMode(OperationNormal);
}

Grid::~Grid() { setItemDelegate(nullptr); }

void Grid::setMaxRows(int rows) {
  const int old = rowCount();
  setRowCount(std::max(rows, 0));
  if (rowCount() > old) fillStaticCells(old + 1, rowCount());
}

void Grid::setMaxCols(int cols) {
  setColumnCount(std::max(cols, 0));
  static_.resize(static_cast<std::size_t>(columnCount()) + 1);
}

QString Grid::GetText(int col, int row) const {
  if (col < 0 || row < 0 || col > MaxCols() || row > MaxRows()) return QString();
  const QTableWidgetItem* it = nullptr;
  if (row == 0 && col > 0) {
    it = horizontalHeaderItem(col - 1);
  } else if (col == 0 && row > 0) {
    it = verticalHeaderItem(row - 1);
  } else if (row > 0) {
    it = item(row - 1, col - 1);
  }
  return it != nullptr ? it->text() : QString();
}

bool Grid::SetText(int col, int row, const QString& text) {
  if (col < 0 || row < 0 || col > MaxCols() || row > MaxRows() || (col == 0 && row == 0))
    return false;
  if (row == 0) {
    if (QTableWidgetItem* it = horizontalHeaderItem(col - 1)) {
      it->setText(text);
    } else {
      setHorizontalHeaderItem(col - 1, newItem(text));
    }
  } else if (col == 0) {
    if (QTableWidgetItem* it = verticalHeaderItem(row - 1)) {
      it->setText(text);
    } else {
      setVerticalHeaderItem(row - 1, newItem(text));
    }
  } else if (QTableWidgetItem* it = item(row - 1, col - 1)) {
    it->setText(text);
  } else {
    setItem(row - 1, col - 1, newItem(text));
  }
  return true;
}

int Grid::DataRowCnt() const {
  for (int row = MaxRows(); row >= 1; --row) {
    for (int col = 1; col <= MaxCols(); ++col) {
      const QTableWidgetItem* it = item(row - 1, col - 1);
      if (it != nullptr && !it->text().isEmpty() && cellType(col, row) != CellTypeStaticText)
        return row;
    }
  }
  return 0;
}

void Grid::insertRows(int row, int count) {
  const int rows = MaxRows();
  if (row < 1 || row > rows || count < 1) return;
  count = std::min(count, rows - row + 1);
  for (int i = 0; i < count; ++i) insertRow(row - 1);
  setRowCount(rows);
  fillStaticCells(row, row + count - 1);
}

void Grid::deleteRows(int row, int count) {
  const int rows = MaxRows();
  if (row < 1 || row > rows || count < 1) return;
  count = std::min(count, rows - row + 1);
  for (int i = 0; i < count; ++i) removeRow(row - 1);
  setRowCount(rows);
  fillStaticCells(rows - count + 1, rows);
}

bool Grid::isStaticColumn(int col) const {
  return col >= 1 && col < static_cast<int>(static_.size()) && static_[col].on;
}

void Grid::fillStaticCells(int firstRow, int lastRow) {
  for (int col = 1; col <= MaxCols(); ++col) {
    if (!isStaticColumn(col)) continue;
    const ColumnStatic& s = static_[col];
    for (int row = std::max(firstRow, 1); row <= std::min(lastRow, MaxRows()); ++row) {
      QTableWidgetItem* it = item(row - 1, col - 1);
      if (it == nullptr) {
        it = newItem();
        setItem(row - 1, col - 1, it);
      }
      it->setText(s.text);
      it->setTextAlignment(s.alignment);
      it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      it->setData(kCellTypeRole, CellTypeStaticText);
    }
  }
}

void Grid::setColumnStatic(int col, const QString& text, Qt::Alignment alignment) {
  if (col < 1 || col > MaxCols()) return;
  static_[col] = ColumnStatic{true, text, alignment};
  fillStaticCells(1, MaxRows());
}

void Grid::setDateCell(int col, int row, const QDate& earliest, const QDate& latest) {
  if (col < 1 || row < 1 || col > MaxCols() || row > MaxRows()) return;
  QTableWidgetItem* it = item(row - 1, col - 1);
  if (it == nullptr) {
    it = newItem();
    setItem(row - 1, col - 1, it);
  }
  it->setData(kCellTypeRole, CellTypeDate);
  it->setData(kDateMinRole, earliest);
  it->setData(kDateMaxRole, latest);
}

int Grid::cellType(int col, int row) const {
  if (col >= 1 && row >= 1 && col <= MaxCols() && row <= MaxRows()) {
    if (const QTableWidgetItem* it = item(row - 1, col - 1)) {
      const QVariant type = it->data(kCellTypeRole);
      if (type.isValid()) return type.toInt();
    }
  }
  return isStaticColumn(col) ? CellTypeStaticText : CellTypeEdit;
}

QDate Grid::dateMin(int col, int row) const {
  const QTableWidgetItem* it = col >= 1 && row >= 1 ? item(row - 1, col - 1) : nullptr;
  return it != nullptr ? it->data(kDateMinRole).toDate() : QDate();
}

QDate Grid::dateMax(int col, int row) const {
  const QTableWidgetItem* it = col >= 1 && row >= 1 ? item(row - 1, col - 1) : nullptr;
  return it != nullptr ? it->data(kDateMaxRole).toDate() : QDate();
}

int Grid::colWidthTwips(int col) const {
  if (col == 0) return verticalHeader()->width() * kTwipsPerPixel;
  return col <= MaxCols() && col > 0 ? columnWidth(col - 1) * kTwipsPerPixel : 0;
}

void Grid::setColWidthTwips(int col, int twips) {
  if (col == 0) {
    verticalHeader()->setFixedWidth(toPixels(twips));
  } else if (col > 0 && col <= MaxCols()) {
    setColumnWidth(col - 1, toPixels(twips));
  }
}

int Grid::rowHeightTwips(int row) const {
  if (row == 0) return horizontalHeader()->height() * kTwipsPerPixel;
  return row <= MaxRows() && row > 0 ? rowHeight(row - 1) * kTwipsPerPixel : 0;
}

void Grid::setRowHeightTwips(int row, int twips) {
  if (row == 0) {
    horizontalHeader()->setFixedHeight(toPixels(twips));
  } else if (row > 0 && row <= MaxRows()) {
    setRowHeight(row - 1, toPixels(twips));
  }
}

void Grid::setShadowColor(const QColor& color) {
  shadow_ = color;
  for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
    QPalette p = header->palette();
    p.setColor(QPalette::Button, color);
    p.setColor(QPalette::Window, color);
    header->setPalette(p);
  }
}

void Grid::setOperationMode(int mode) {
  struct Behaviour {
    SelectionBehavior rows;
    SelectionMode selection;
    bool editable;
  };
  static constexpr Behaviour kModes[] = {
      {SelectItems, ExtendedSelection, true},   // normal
      {SelectItems, ExtendedSelection, false},  // read-only
      {SelectRows, SingleSelection, true},      // row
      {SelectRows, SingleSelection, false},     // single selection
      {SelectRows, MultiSelection, false},      // multiple selection
      {SelectRows, ExtendedSelection, false},   // extended selection
  };
  if (mode < OperationNormal || mode > OperationExtended) return;
  operationMode_ = mode;
  const Behaviour& b = kModes[mode];
  setSelectionBehavior(b.rows);
  setSelectionMode(b.selection);
  setEditTriggers(b.editable ? kEditTriggers : NoEditTriggers);
}

int Grid::ActiveCol() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.column() + 1 : 0;
}

int Grid::ActiveRow() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

void Grid::setActiveCell(int col, int row) {
  if (col < 1 || row < 1 || col > MaxCols() || row > MaxRows()) return;
  selectionModel()->setCurrentIndex(model()->index(row - 1, col - 1),
                                    QItemSelectionModel::NoUpdate);
}

bool Grid::isRowSelected(int row) const {
  return row >= 1 && row <= MaxRows() && MaxCols() > 0 &&
         selectionModel()->isRowSelected(row - 1, QModelIndex());
}

void Grid::setRowSelected(int row, bool selected) {
  if (row < 1 || row > MaxRows() || MaxCols() < 1) return;
  const QItemSelection range(model()->index(row - 1, 0), model()->index(row - 1, MaxCols() - 1));
  selectionModel()->select(range,
                           selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int Grid::nextSelectedRow(int row) const {
  for (int r = std::max(row + 1, 1); r <= MaxRows(); ++r) {
    if (isRowSelected(r)) return r;
  }
  return -1;
}

GridBlock Grid::selectionBlock() const {
  const QItemSelection selection = selectionModel()->selection();
  if (selection.isEmpty()) return {ActiveCol(), ActiveRow(), ActiveCol(), ActiveRow()};
  GridBlock b{MaxCols(), MaxRows(), 0, 0};
  for (const QItemSelectionRange& r : selection) {
    b.col = std::min(b.col, r.left() + 1);
    b.row = std::min(b.row, r.top() + 1);
    b.col2 = std::max(b.col2, r.right() + 1);
    b.row2 = std::max(b.row2, r.bottom() + 1);
  }
  return b;
}

void Grid::sortBlock(GridBlock b, int sortBy, const std::vector<GridSortKey>& keys) {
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
  const int limit = sortBy == SortByCol ? MaxRows() : MaxCols();
  std::vector<GridSortKey> used;
  for (const GridSortKey& k : keys) {
    if ((k.order == SortAscending || k.order == SortDescending) && k.key >= 1 && k.key <= limit)
      used.push_back(k);
  }
  if (used.empty()) return;
  if (sortBy == SortByCol) {
    sortCols(b, used);
  } else {
    sortRows(b, used);
  }
}

void Grid::sortRows(const GridBlock& b, const std::vector<GridSortKey>& keys) {
  const std::vector<int> order = sortedOrder(
      b.row, b.row2 - b.row + 1, keys, [this](int row, int col) { return GetText(col, row); });
  std::vector<std::vector<QTableWidgetItem*>> cells;
  for (int row = b.row; row <= b.row2; ++row) {
    auto& line = cells.emplace_back();
    for (int col = b.col; col <= b.col2; ++col) line.push_back(takeItem(row - 1, col - 1));
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto& line = cells[static_cast<std::size_t>(order[i] - b.row)];
    for (int col = b.col; col <= b.col2; ++col) {
      QTableWidgetItem* it = line[static_cast<std::size_t>(col - b.col)];
      if (it != nullptr) setItem(b.row + static_cast<int>(i) - 1, col - 1, it);
    }
  }
}

void Grid::sortCols(const GridBlock& b, const std::vector<GridSortKey>& keys) {
  const std::vector<int> order = sortedOrder(
      b.col, b.col2 - b.col + 1, keys, [this](int col, int row) { return GetText(col, row); });
  std::vector<std::vector<QTableWidgetItem*>> cells;
  for (int col = b.col; col <= b.col2; ++col) {
    auto& line = cells.emplace_back();
    for (int row = b.row; row <= b.row2; ++row) line.push_back(takeItem(row - 1, col - 1));
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto& line = cells[static_cast<std::size_t>(order[i] - b.col)];
    for (int row = b.row; row <= b.row2; ++row) {
      QTableWidgetItem* it = line[static_cast<std::size_t>(row - b.row)];
      if (it != nullptr) setItem(row - 1, b.col + static_cast<int>(i) - 1, it);
    }
  }
}

bool Grid::SaveToFile(const QString& path, QString* error) const {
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
  if (!r.ok() && error != nullptr) {
    *error = QStringLiteral("グリッドファイルを保存できません: %1").arg(r.message);
  }
  return r.ok();
}

bool Grid::LoadFromFile(const QString& path, QString* error) {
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
  if (!gridfile::decode(file.readAll(), contents, faultLine)) {
    if (error != nullptr) {
      *error = QStringLiteral("グリッドファイルが壊れています: %1 (%2 行目)")
                   .arg(path, QString::number(faultLine));
    }
    return false;
  }
  setMaxCols(contents.cols);
  setMaxRows(contents.rows);
  for (int row = 0; row <= MaxRows(); ++row) {
    for (int col = 0; col <= MaxCols(); ++col) {
      if ((row == 0 && col == 0) || (row > 0 && cellType(col, row) == CellTypeStaticText)) continue;
      if (!GetText(col, row).isEmpty()) SetText(col, row, QString());
    }
  }
  for (const gridfile::Cell& cell : contents.cells) SetText(cell.col, cell.row, cell.text);
  return true;
}

}  // namespace ui
