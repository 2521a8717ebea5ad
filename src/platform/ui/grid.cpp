/*
 * Shows a Sheet in a QTableView. Grid binds to one sheet at a time, takes its model and selection,
 * and follows its signals for operation mode, sizes and redraw. The sheet keeps sizes in twips,
 * with index 0 for the headers and 1 up for cells. Grid converts them to pixels and writes only
 * the user's own resizing back. The grid keeps a sheet of its own, binds it at construction and
 * returns to it when the bound sheet is going.
 */
#include "ui/grid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>

namespace ui {

// Gives the user's editor the sheet's edit length.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(const Grid& grid) : grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      // Only line-edit editors are limited this way; other editors keep their own limits.
      line->setMaxLength(grid_.sheet().typeEditLen());
    }
    return editor;
  }

 protected:
  // Only a column of several lines wraps its text; the others elide it as the view says.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Sheet columns count from 1, view columns from 0.
    if (!grid_.sheet().colMultiLine(index.column() + 1)) {
      option->features &= ~QStyleOptionViewItem::WrapText;
    }
  }

 private:
  const Grid& grid_;
};

namespace {

const QAbstractItemView::EditTriggers kEditTriggers = QAbstractItemView::DoubleClicked |
                                                      QAbstractItemView::EditKeyPressed |
                                                      QAbstractItemView::AnyKeyPressed;

// Rounds to the nearest pixel, with half a pixel going up, and treats negative twips as 0.
int toPixels(int twips) { return (std::max(twips, 0) + kTwipsPerPixel / 2) / kTwipsPerPixel; }

}  // namespace

Grid::Grid(QWidget* parent)
    : QTableView(parent),
      delegate_(std::make_unique<GridDelegate>(*this)),
      own_(std::make_unique<Sheet>()) {
  setItemDelegate(delegate_.get());
  setSortingEnabled(false);
  // A long path keeps its file name in sight.
  setTextElideMode(Qt::ElideMiddle);
  shadow_ = horizontalHeader()->palette().color(QPalette::Button);
  horizontalHeader()->setDefaultSectionSize(toPixels(Sheet::kColWidth));
  verticalHeader()->setDefaultSectionSize(toPixels(Sheet::kRowHeight));
  // Only the user's resizing goes back into the sheet.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    // showing_ is set while the grid itself applies a sheet size. Without it, a width rounded to
    // pixels would be written back over the sheet's exact twips.
    if (!showing_) sheet_->setColWidthTwips(col + 1, size * kTwipsPerPixel);
  });
  connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
    if (!showing_) sheet_->setRowHeightTwips(row + 1, size * kTwipsPerPixel);
  });
  // Binding comes last, so the default section sizes are already set when showSizes runs.
  bind(*own_);
}

Grid::~Grid() {
  // These lambdas capture this, so the sheet's signals are cut before the view is taken apart.
  for (const QMetaObject::Connection& c : bound_) disconnect(c);
  // The view lets go of the sheet before its own sheet goes.
  setModel(nullptr);
  setItemDelegate(nullptr);
}

void Grid::bind(Sheet& sheet) {
  // Connections to the previous sheet go first, so its signals no longer drive this view.
  for (const QMetaObject::Connection& c : bound_) disconnect(c);
  bound_.clear();
  sheet_ = &sheet;
  setModel(&sheet.model());
  // The view made a selection of its own for the model; the sheet's replaces it.
  QItemSelectionModel* made = selectionModel();
  setSelectionModel(&sheet.selection());
  // Only a selection model this view made and owns is deleted; the sheet's own model is left
  // alone.
  if (made != nullptr && made != &sheet.selection() && made->parent() == this) delete made;

  SheetModel* model = &sheet.model();
  bound_.push_back(
      connect(model, &SheetModel::operationModeChanged, this, [this] { showOperationMode(); }));
  bound_.push_back(
      connect(model, &SheetModel::colWidthChanged, this, [this](int col) { showColWidth(col); }));
  bound_.push_back(
      connect(model, &SheetModel::fitColumnRequested, this, [this](int col) { fitColumn(col); }));
  bound_.push_back(
      connect(model, &SheetModel::rowHeightChanged, this, [this](int row) { showRowHeight(row); }));
  bound_.push_back(connect(model, &SheetModel::reDrawChanged, this,
                           [this] { setUpdatesEnabled(sheet_->reDraw()); }));
  // When the bound sheet is about to go, the grid falls back to its own sheet, so the view never
  // keeps a model that is gone.
  bound_.push_back(connect(model, &SheetModel::sheetGoing, this, [this] { bind(*own_); }));
  showOperationMode();
  showSizes();
  setUpdatesEnabled(sheet.reDraw());
}

void Grid::showOperationMode() {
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
  // operationMode() indexes the table directly, so it must lie from 0 to 5, in the order of the
  // rows above.
  const Behaviour& b = kModes[sheet_->operationMode()];
  setSelectionBehavior(b.rows);
  setSelectionMode(b.selection);
  setEditTriggers(b.editable ? kEditTriggers : NoEditTriggers);
}

void Grid::showColWidth(int col) {
  // The flag returns to its earlier value when the method leaves.
  const QScopedValueRollback<bool> showing(showing_, true);
  const int pixels = toPixels(sheet_->colWidthTwips(col));
  // Column 0 is the band of row headers on the left.
  if (col == 0) {
    verticalHeader()->setFixedWidth(pixels);
  } else {
    setColumnWidth(col - 1, pixels);
  }
}

void Grid::fitColumn(int col) {
  // Takes the wider of the cells' hint and the header's hint, in twips. The sheet changes only
  // when that is wider than its current width, so fitting never narrows a column.
  const int pixels =
      std::max(sizeHintForColumn(col - 1), horizontalHeader()->sectionSizeHint(col - 1));
  const int twips = pixels * kTwipsPerPixel;
  if (twips > sheet_->colWidthTwips(col)) sheet_->setColWidthTwips(col, twips);
}

void Grid::showRowHeight(int row) {
  const QScopedValueRollback<bool> showing(showing_, true);
  const int pixels = toPixels(sheet_->rowHeightTwips(row));
  // Row 0 is the band of column headers at the top.
  if (row == 0) {
    horizontalHeader()->setFixedHeight(pixels);
  } else {
    setRowHeight(row - 1, pixels);
  }
}

void Grid::showSizes() {
  // A new model gives every section the default size; only the others need setting.
  showColWidth(0);
  showRowHeight(0);
  for (int col = 1; col <= sheet_->MaxCols(); ++col) {
    if (sheet_->colWidthTwips(col) != Sheet::kColWidth) showColWidth(col);
  }
  for (int row = 1; row <= sheet_->MaxRows(); ++row) {
    if (sheet_->rowHeightTwips(row) != Sheet::kRowHeight) showRowHeight(row);
  }
}

void Grid::setShadowColor(const QColor& color) {
  shadow_ = color;
  // The Button and Window roles are both set on each header, and shadow_ keeps the colour.
  for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
    QPalette p = header->palette();
    p.setColor(QPalette::Button, color);
    p.setColor(QPalette::Window, color);
    header->setPalette(p);
  }
}

}  // namespace ui
