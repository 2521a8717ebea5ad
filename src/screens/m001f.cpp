/*
 * Implements the information window: a read-only text box above a three-column table list on the
 * left, and OK, cancel and the applied update number on the right. Lab7 records what the user
 * changed: the spin box sets kChangedApplied, and the list model's dataChanged sets kChangedTables
 * while the user is at the grid or the number editor is committing. OK then either hands over the
 * selected table names (when Txt11 is "*") or asks whether to save through m001put. done() clears
 * Txt11 on any close that is not an accept, and saves the placement.
 */
#include "screens/m001f.h"

#include "common/forms.h"
#include "common/placement.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "text/error.h"
#include "ui/grid.h"
#include "ui/msgbox.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <array>

namespace vqm {
namespace {

// The settings section formu writes the placement to on every close.
QString placementSection() { return QStringLiteral("Mainte.M001"); }

// The list starts with this many rows; m001get then sets the row count to the number of tables it
// lists.
constexpr int kListRows = 500;
// A sheet column, counted from 1 because sheet column 0 holds the row numbers; the grid's view
// columns count from 0, hence kNumberColumn - 1 below.
constexpr int kNumberColumn = 3;

// A locked cell offers the user no editor.
class LockedDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* /*parent*/, const QStyleOptionViewItem& /*option*/,
                        const QModelIndex& /*index*/) const override {
    // With no editor, a double click or key press cannot change the cell.
    return nullptr;
  }
};

// An update number: at most four digits.
class NumberDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                        const QModelIndex& /*index*/) const override {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(4);
    // The empty text also passes; withUpdateNumber pads it to "0000".
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edit));
    return edit;
  }

  // Only a text the user changed is handed over, and it is the user's change while it is.
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    const QString text = static_cast<QLineEdit*>(editor)->text();
    // An unchanged text skips setData, so opening and leaving an editor fires no dataChanged and
    // marks nothing as changed.
    if (text == index.data(Qt::EditRole).toString()) return;
    // The rollback resets the flag when setData returns, so the dataChanged handler sees true only
    // during this commit. This lets an edit that is committed after the grid lost the focus still
    // count.
    const QScopedValueRollback<bool> typed(committing_, true);
    model->setData(index, text, Qt::EditRole);
  }
  bool committing() const { return committing_; }

 private:
  // Mutable because setModelData is const.
  mutable bool committing_ = false;
};

void setUpList(ui::Grid& grid, LockedDelegate* locked, NumberDelegate* number) {
  ui::Sheet& ss = grid.sheet();
  ss.setMaxCols(3);
  ss.setMaxRows(kListRows);
  ss.SetText(1, 0, QStringLiteral("ﾃｰﾌﾞﾙID"));
  ss.SetText(2, 0, QStringLiteral("ﾃｰﾌﾞﾙ名"));
  ss.SetText(3, 0, QStringLiteral("標準 更新番号"));
  ss.setColWidthTwips(1, 2400);
  ss.setColWidthTwips(2, 3480);
  // Narrow row numbers, so that the three columns fit the window as designed.
  ss.setColWidthTwips(0, 375);
  ss.setColWidthTwips(3, 1275);
  // The save finds the tables by their names: names and titles stay as listed.
  grid.setItemDelegateForColumn(0, locked);
  grid.setItemDelegateForColumn(1, locked);
  // The number column's view index, which is its sheet column minus one.
  grid.setItemDelegateForColumn(kNumberColumn - 1, number);
}

// Characters 1 to 4 of a table's Description take the update number; a shorter Description
// keeps its length.
QString withUpdateNumber(QString description, const QString& cell) {
  // Left-pads to four digits: cell "7" gives "00007".right(4) = "0007", and "" gives "0000".
  const QString number = (QStringLiteral("0000") + cell).right(4);
  const int n = std::min<int>(4, static_cast<int>(description.size()));
  // "1234Title" becomes "0007Title"; a two-character Description "AB" takes only "00", the first
  // two characters of the number.
  description.replace(0, n, number.left(n));
  return description;
}

void saveAppliedNumber(M001F& w) {
  ProcessState& s = g();
  // Width 4, base 10, zero fill: 42 becomes "0042". It is stored in strMainte[3], then written by
  // registry under key "3".
  s.strMainte[3] = QStringLiteral("%1").arg(w.ImNumber(0).value(), 4, 10, QLatin1Char('0'));
  int err = 0;
  QString msg;
  QString key = QStringLiteral("3");
  registry(&w, QStringLiteral("Mainte"), key, kRegWrite, err, true, msg);
  if (err != 0) infoFailure(QStringLiteral("更新済み差分番号の保存に失敗しました。"), true);
}

QString tableFailedText(const QString& table) {
  return QStringLiteral("更新情報の保存に失敗しました。 ﾃｰﾌﾞﾙ名=") + table;
}

// Every listed row is written, changed or not, in one transaction of the file. A table whose
// Description is missing, or that another program removed meanwhile, is left out; the texts
// of those rows are returned.
QStringList writeTableNumbers(db::Database& d, const ui::Sheet& ss) {
  QStringList skipped;
  const QString name = QStringLiteral("Description");
  // The loop runs inside the transaction; a RuntimeError leaving it reaches the catch in
  // saveTableNumbers.
  d.transaction([&] {
    // Rows count from 1; row 0 holds the headings.
    for (int row = 1; row <= ss.MaxRows(); ++row) {
      const QString table = ss.GetText(1, row);
      // A Description that exists but is empty is skipped just like a missing one.
      const QString description = d.hasTable(table) && d.hasProperty(table, QString(), name)
                                      ? d.property(table, QString(), name).toString()
                                      : QString();
      if (description.isEmpty()) {
        skipped << tableFailedText(table);
        continue;
      }
      d.setProperty(table, QString(), name,
                    withUpdateNumber(description, ss.GetText(kNumberColumn, row)));
    }
  });
  return skipped;
}

void saveTableNumbers(M001F& w) {
  // The same slot and kind m001get opened the file as; it is reopened non-exclusive so it can be
  // written.
  const int kind = w.Lab10;
  int err = 0;
  QString msg;
  dbopen(w.Txt10, kind, false, err, false, msg);
  if (err != 0) {
    infoFailure(openFailedText(w.Txt10, msg), true);
    return;
  }
  try {
    // The skipped tables are reported only after the transaction has finished.
    for (const QString& text : writeTableNumbers(g().dbSlot.at(kind), w.SS(0).sheet())) {
      infoFailure(text, true);
    }
  } catch (const text::RuntimeError& e) {
    // Nothing of the save was kept: the file is as it was.
    infoFailure(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [") + w.Txt10 +
                    QStringLiteral("] の更新情報の保存に失敗しました。") + QLatin1Char('\r') +
                    e.description(),
                true);
  }
  // The file is closed both after a successful save and after a caught error.
  dbclose(kind, err, false, msg);
  if (err != 0) infoFailure(closeFailedText(kind, msg), true);
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) { setReadOnly(true); }

void TextBox::setText(const QString& text) {
  text_ = text;
  // Only the display is converted; Text() returns text_ as it was passed in.
  setPlainText(ui::forDisplay(text));
}

// Owned by the window through Qt's parent; these are views of them.
struct M001F::Controls {
  std::array<TextBox*, 1> text{};
  std::array<ui::Grid*, 1> grid{};
  std::array<QSpinBox*, 1> number{};
  std::array<VseButton*, 2> buttons{};
  std::array<QLabel*, 2> labels{};
  QFrame* left = nullptr;   // VSE(10)
  QFrame* right = nullptr;  // VSEP
  LockedDelegate* locked = nullptr;
  NumberDelegate* numbers = nullptr;
};

M001F::M001F(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      c_(std::make_unique<Controls>()) {
  setWindowTitle(QStringLiteral("差分情報"));
  c_->left = new QFrame(this);
  c_->right = new QFrame(this);
  c_->text[0] = new TextBox(c_->left);
  c_->grid[0] = new ui::Grid(c_->left);
  c_->locked = new LockedDelegate(this);
  c_->numbers = new NumberDelegate(this);
  auto* left = new QVBoxLayout(c_->left);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(c_->text[0], 1);
  left->addWidget(c_->grid[0], 1);

  c_->buttons[0] = new VseButton(QStringLiteral("OK"), c_->right);
  c_->buttons[1] = new VseButton(QStringLiteral("ｷｬﾝｾﾙ"), c_->right);
  c_->labels[0] = new QLabel(QStringLiteral("更新済差分番号"), c_->right);
  c_->labels[1] = new QLabel(QStringLiteral("0000"), c_->right);
  c_->labels[1]->setAlignment(Qt::AlignCenter);
  c_->number[0] = new QSpinBox(c_->right);
  c_->number[0]->setRange(0, 9999);
  c_->number[0]->setButtonSymbols(QAbstractSpinBox::NoButtons);
  c_->number[0]->setAlignment(Qt::AlignRight);
  c_->labels[0]->setAlignment(Qt::AlignCenter);
  // As wide as its widest caption in the window's font, so that no caption wraps.
  c_->right->setMinimumWidth(64);
  c_->right->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* right = new QVBoxLayout(c_->right);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(c_->buttons[0]);
  right->addWidget(c_->buttons[1]);
  right->addSpacing(12);
  right->addWidget(c_->labels[0]);
  right->addWidget(c_->labels[1]);
  right->addWidget(c_->number[0]);
  right->addStretch();

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);
  layout->addWidget(c_->left, 1);
  layout->addWidget(c_->right);
  // Designed at 8880 x 5595 twips.
  resize(8880 / ui::kTwipsPerPixel, 5595 / ui::kTwipsPerPixel);
  setUpList(*c_->grid[0], c_->locked, c_->numbers);
  captionhide(*this);

  connect(c_->number[0], &QSpinBox::valueChanged, this, [this] {
    // A value set by the opener while the spin box lacks the focus does not count as a change.
    if (userAt(ImNumber(0))) Lab7 |= kChangedApplied;
  });
  // An editor left by a click elsewhere hands its text over after the focus has gone.
  connect(&SS(0).sheet().model(), &QAbstractItemModel::dataChanged, this, [this] {
    // The isActiveWindow check keeps the filling of the list by m001get, done before the window is
    // active, from counting as a change.
    if (isActiveWindow() && (userAt(SS(0)) || c_->numbers->committing())) Lab7 |= kChangedTables;
  });
  for (int i = 0; i < 2; ++i) {
    // Each button's mouse-up goes to VSEBtn_MouseUp together with the button's index.
    VSEBtn(i).onMouseUp = [this, i](int button, int shift, int x, int y) {
      VSEBtn_MouseUp(i, button, shift, x, y);
    };
  }
  // The filter passes the grid's focus changes on to focusin and focusout.
  SS(0).installEventFilter(this);
}

M001F::~M001F() = default;

TextBox& M001F::ImText(int i) const { return element(c_->text, i); }
ui::Grid& M001F::SS(int i) const { return element(c_->grid, i); }
QSpinBox& M001F::ImNumber(int i) const { return element(c_->number, i); }
VseButton& M001F::VSEBtn(int i) const { return element(c_->buttons, i); }
QLabel& M001F::Label(int i) const { return element(c_->labels, i); }

void M001F::lockColumns(int col, int col2) {
  // col and col2 are sheet columns counted from 1; when col is greater than col2 nothing is
  // locked.
  for (int c = col; c <= col2; ++c) SS(0).setItemDelegateForColumn(c - 1, c_->locked);
}

bool M001F::userAt(const QWidget& control) const {
  const QWidget* focus = QApplication::focusWidget();
  // isAncestorOf also covers the case where the grid's viewport or an open cell editor holds the
  // focus.
  return isActiveWindow() && focus != nullptr && (focus == &control || control.isAncestorOf(focus));
}

void M001F::ok() {
  // In picking mode the names of the selected rows replace "*", and no save is offered.
  if (Txt11 == QLatin1String("*")) {
    m001sel(*this);
    accept();
    return;
  }
  if (Lab7 != 0) {
    const int answer = g().boxes.show(QStringLiteral("変更を保存しますか？"), ui::vbYesNoCancel,
                                      QStringLiteral("確認"));
    switch (answer) {
      case ui::vbCancel:
        return;
      case ui::vbYes:
        m001put(*this);
        break;
      case ui::vbNo:
        break;
      default:
        // An unexpected answer is warned about, and the window still closes as accepted without
        // saving.
        msgwarnSelect(QStringLiteral("vqmm001"), 1, QStringLiteral("vsebtn_mouseup"),
                      QStringLiteral("ret"), QString::number(answer));
        break;
    }
  }
  accept();
}

void M001F::cancel() { reject(); }

void M001F::VSEBtn_MouseUp(int Index, int Button, int /*Shift*/, int X, int Y) {
  switch (Index) {
    case 0:
      // The button acts only when releasedOnButton accepts the mouse button and the release point
      // for that button.
      if (releasedOnButton(Button, X, Y, VSEBtn(0))) ok();
      break;
    case 1:
      if (releasedOnButton(Button, X, Y, VSEBtn(1))) cancel();
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm001"), 2, QStringLiteral("vsebtn_mouseup"),
                    QStringLiteral("index"), QString::number(Index));
      // An unknown index is warned about and closes the window as a cancel.
      reject();
      break;
  }
}

bool M001F::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &SS(0)) {
    if (event->type() == QEvent::FocusIn) focusin(SS(0));
    if (event->type() == QEvent::FocusOut) focusout(SS(0));
  }
  return QDialog::eventFilter(watched, event);
}

void M001F::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Applied after every resize, so the window cannot be made smaller than these sizes.
  formminsize(this, 3300, 4800);
}

void M001F::done(int result) {
  // Cancel, Esc and the close box alike pick nothing.
  if (result != QDialog::Accepted) Txt11.clear();
  // The placement is saved on every way of closing, whether accepted or not.
  formu(this, placementSection());
  QDialog::done(result);
}

void m001sel(M001F& w) {
  QStringList names;
  const ui::Sheet& ss = w.SS(0).sheet();
  // Walks the selected rows from row 0 until -1; with no selection Txt11 becomes empty.
  for (int r = ss.nextSelectedRow(0); r != -1; r = ss.nextSelectedRow(r)) {
    names << ss.GetText(1, r);
  }
  w.Txt11 = names.join(QLatin1Char(' '));
}

void m001put(M001F& w) {
  // The applied number is saved before the tables; a failure in one is shown in a box and does not
  // stop the other.
  if ((w.Lab7 & kChangedApplied) != 0) saveAppliedNumber(w);
  if ((w.Lab7 & kChangedTables) != 0) saveTableNumbers(w);
}

}  // namespace vqm
