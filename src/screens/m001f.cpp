#include "screens/m001f.h"

#include "common/placement.h"
#include "common/standins.h"
#include "common/state.h"

#include "text/error.h"
#include "ui/grid.h"
#include "ui/msgbox.h"

#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <array>

namespace vqm {
namespace {

QString placementSection() { return QStringLiteral("Mainte.M001"); }

// A locked cell offers the user no editor.
class LockedDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* /*parent*/, const QStyleOptionViewItem& /*option*/,
                        const QModelIndex& /*index*/) const override {
    return nullptr;
  }
};

template <typename T, std::size_t N>
T& element(const std::array<T*, N>& array, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= N || array[index] == nullptr) {
    throw text::RuntimeError(
        340, QStringLiteral("コントロール配列の要素 '%1' は存在しません。").arg(index));
  }
  return *array[index];
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) { setReadOnly(true); }

void TextBox::setText(const QString& text) {
  text_ = text;
  setPlainText(ui::forDisplay(text));
}

// Owned by the window through Qt's parent; these are views of them.
struct M001F::Controls {
  std::array<TextBox*, 1> text{};
  std::array<ui::Grid*, 1> grid{};
  std::array<QSpinBox*, 1> number{};
  std::array<QPushButton*, 2> buttons{};
  std::array<QLabel*, 2> labels{};
  LockedDelegate* locked = nullptr;
};

M001F::M001F(QWidget* parent) : QDialog(parent), c_(std::make_unique<Controls>()) {
  setWindowTitle(QStringLiteral("差分情報"));
  auto* layout = new QVBoxLayout(this);
  c_->text[0] = new TextBox(this);
  c_->grid[0] = new ui::Grid(this);
  c_->locked = new LockedDelegate(this);
  layout->addWidget(c_->text[0], 1);
  layout->addWidget(c_->grid[0], 1);

  auto* bottom = new QHBoxLayout();
  c_->labels[0] = new QLabel(QStringLiteral("更新済差分番号"), this);
  c_->labels[1] = new QLabel(this);
  c_->number[0] = new QSpinBox(this);
  c_->number[0]->setRange(0, 9999);
  c_->buttons[0] = new QPushButton(QStringLiteral("OK"), this);
  c_->buttons[1] = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  bottom->addWidget(c_->labels[0]);
  bottom->addWidget(c_->labels[1]);
  bottom->addWidget(c_->number[0]);
  bottom->addStretch();
  bottom->addWidget(c_->buttons[0]);
  bottom->addWidget(c_->buttons[1]);
  layout->addLayout(bottom);
  resize(640, 420);

  connect(c_->number[0], &QSpinBox::valueChanged, this, [this] { Lab7 |= 1; });
  connect(c_->buttons[0], &QPushButton::clicked, this, [this] { ok(); });
  connect(c_->buttons[1], &QPushButton::clicked, this, [this] { cancel(); });
}

M001F::~M001F() = default;

TextBox& M001F::ImText(int i) const { return element(c_->text, i); }
ui::Grid& M001F::SS(int i) const { return element(c_->grid, i); }
QSpinBox& M001F::ImNumber(int i) const { return element(c_->number, i); }
QPushButton& M001F::VSEBtn(int i) const { return element(c_->buttons, i); }
QLabel& M001F::Label(int i) const { return element(c_->labels, i); }

void M001F::lockColumns(int col, int col2) {
  for (int c = col; c <= col2; ++c) SS(0).setItemDelegateForColumn(c - 1, c_->locked);
}

void M001F::ok() {
  if (Txt11 == QLatin1String("*")) {
    QStringList names;
    const ui::Sheet& ss = SS(0).sheet();
    for (int r = ss.nextSelectedRow(0); r != -1; r = ss.nextSelectedRow(r)) {
      names << ss.GetText(1, r);
    }
    Txt11 = names.join(QLatin1Char(' '));
  } else if (Lab7 != 0) {
    const int answer = g().boxes.show(QStringLiteral("変更を保存しますか？"), ui::vbYesNoCancel,
                                      QStringLiteral("確認"));
    if (answer == ui::vbCancel) return;
    if (answer == ui::vbYes) {
      int err = 0;
      m001put(*this, err);
    }
  }
  accept();
}

void M001F::cancel() {
  Txt11.clear();
  reject();
}

void M001F::done(int result) {
  formu(this, placementSection());
  QDialog::done(result);
}

void m001get(M001F& /*window*/, const QString& /*path*/, int /*mode*/, int& err, bool show,
             QString& /*msg*/) {
  err = notBuilt(QStringLiteral("m001get"), show);
}

void m001put(M001F& /*window*/, int& err) { err = notBuilt(QStringLiteral("m001put"), true); }

}  // namespace vqm
