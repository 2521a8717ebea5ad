/*
 * Builds the maintenance window, binds its controls two-way to the shared panel model in
 * g().panel, and routes user events to handlers keyed by control index. The constructor fills
 * index-keyed maps of controls through the build methods, and only then calls bindPanel. bindPanel
 * copies each control's current value into its model value and installs a setter so model changes
 * reach the control. unbindPanel undoes this before teardown. loadM000F and unloadM000F keep the
 * single instance in g().m000f: Form_Load runs right after construction, and Form_Unload runs
 * before the deferred deletion. The window accepts a close only during Form_Unload.
 */
#include "runcontrol/m000f.h"
#include "screens/m000log.h"

#include "common/forms.h"
#include "common/placement.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"
#include "common/version.h"
#include "runcontrol/handled.h"
#include "runcontrol/m000btn.h"
#include "runcontrol/m000dellst.h"
#include "runcontrol/m000dlg.h"
#include "runcontrol/m000mnu.h"
#include "runcontrol/m000opt.h"
#include "runcontrol/m000ssinfo.h"

#include "text/convert.h"
#include "text/error.h"
#include "ui/commondialog.h"
#include "ui/grid.h"
#include "ui/msgbox.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include <array>
#include <utility>

namespace vqm {
namespace {

constexpr int kTwipsPerPixel = ui::kTwipsPerPixel;
// Form_Load and Form_Unload both pass this section to forml and formu, so the placement is saved
// and restored under one key.
QString placementSection() { return QStringLiteral("Mainte.M000"); }

// Qt's parent owns every control and layout of the window; this is where they are made.
template <typename T, typename... Args>
T* owned(Args&&... args) {
  // Arguments are forwarded unchanged. A layout made without a parent here gets its owner when it
  // is added to a parented layout or widget.
  return new T(std::forward<Args>(args)...);
}

// Integer division, so any remainder is dropped and a size smaller than one pixel's worth of twips
// becomes 0.
int pixels(int twips) { return twips / kTwipsPerPixel; }

// Used only for option_ and option4_, which this file fills only with QRadioButton. The cast has
// no runtime check. A missing or null entry goes to noElement before any cast is made.
QRadioButton& radio(const OptionArray& array, int index) {
  const auto found = array.find(index);
  if (found == array.end() || found->second == nullptr) noElement(index);
  return static_cast<QRadioButton&>(*found->second);
}

// A check box or option button as the panel model keeps it; Enabled is the control's own.
CheckValue::State checkState(const QAbstractButton& box) {
  // The value is 0 or 1 for a radio button; a tri-state check box adds 2 for partially checked.
  int value = box.isChecked() ? 1 : 0;
  if (const auto* check = qobject_cast<const QCheckBox*>(&box)) {
    value = check->checkState() == Qt::PartiallyChecked ? 2 : value;
  }
  // WA_ForceDisabled is set only by setEnabled(false) on the button itself. When the run disables
  // the whole window, the button's isEnabled() is false, but this still reports it as enabled.
  return {value, !box.testAttribute(Qt::WA_ForceDisabled)};
}

// "Ver." CR " " major.minor.revision, the numbers without leading zeros.
QString versionCaption() { return QStringLiteral("Ver.\r ") + programVersion(); }

// Copies the application palette's colour for role into the field's Base role. Check3_Click and
// Check5_Click pass Light to grey a disabled field and Base to restore it.
void setBase(QWidget& field, QPalette::ColorRole role) {
  QPalette palette = field.palette();
  palette.setColor(QPalette::Base, QApplication::palette().color(role));
  field.setPalette(palette);
}

// One settings panel: captions on the left, the field, its browse button, the blue hint.
class PanelRows {
 public:
  // The grid columns are caption (0), field (1), browse button (2) and hint (3); only the field
  // column stretches. The stretch after the grid keeps the rows packed at the top of the panel.
  // Each instance numbers its rows from 0 in its own grid.
  PanelRows(M000F& form, Panel& panel, std::map<int, VseButton*>& browse)
      : form_(form), grid_(owned<QGridLayout>()), browse_(browse) {
    grid_->setColumnStretch(1, 1);
    grid_->setHorizontalSpacing(6);
    panel.box().addLayout(grid_);
    panel.box().addStretch();
    parent_ = &panel;
  }

  // A title takes a whole row across all four columns.
  void title(const QString& text) {
    grid_->addWidget(owned<CaptionLabel>(text, parent_), row_++, 0, 1, 4);
  }

  // add has already advanced row_, so the browse button goes to row_ - 1, the row of this field.
  // The button is stored in the form's map under browseIndex; a repeated index replaces the
  // earlier button in the map.
  QLineEdit* text(const QString& caption, const QString& hint, int browseIndex) {
    auto* field = owned<QLineEdit>(parent_);
    // The field takes what the captions and hints leave, so that they stay whole.
    field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    field->setMinimumWidth(pixels(900));
    add(caption, field, hint);
    auto* button = owned<VseButton>(QString(), parent_);
    button->setToolTip(hint);
    // The handler captures the form and the index, and ignores the button it was made for.
    // VSEBtn0_MouseUp finds the button again through that index.
    button->onMouseUp = [form = &form_, browseIndex](int b, int s, int x, int y) {
      handled([&] { form->VSEBtn0_MouseUp(browseIndex, b, s, x, y); });
    };
    browse_[browseIndex] = button;
    grid_->addWidget(button, row_ - 1, 2);
    return field;
  }

  // Without a hint the box spans columns 1 to 3. With a hint it spans columns 1 and 2, which
  // leaves column 3 for the hint.
  QCheckBox* check(const QString& caption, const QString& text, const QString& hint = {}) {
    auto* box = owned<QCheckBox>(text, parent_);
    add(caption, box, hint, hint.isEmpty() ? 3 : 2);
    return box;
  }

  QSpinBox* number(const QString& caption) {
    auto* box = owned<QSpinBox>(parent_);
    add(caption, box, QString());
    return box;
  }

  // Two or more choices on one row.
  void choices(const QString& caption, const std::vector<QWidget*>& widgets, const QString& hint) {
    // The choices are packed to the left and span the field and button columns. Unlike add, this
    // does not update lastCaption_.
    auto* line = owned<QHBoxLayout>();
    for (QWidget* w : widgets) line->addWidget(w);
    line->addStretch();
    auto* label = owned<CaptionLabel>(caption, parent_);
    grid_->addWidget(label, row_, 0);
    grid_->addLayout(line, row_, 1, 1, 2);
    addHint(hint);
    ++row_;
  }

  // Both refer to the row added last. lastHint is null when that row had no hint, so the callers
  // below use it only after a row that has one.
  CaptionLabel* lastCaption() const { return lastCaption_; }
  CaptionLabel* lastHint() const { return lastHint_; }

 private:
  void add(const QString& caption, QWidget* field, const QString& hint, int span = 1) {
    lastCaption_ = owned<CaptionLabel>(caption, parent_);
    grid_->addWidget(lastCaption_, row_, 0);
    grid_->addWidget(field, row_, 1, 1, span);
    addHint(hint);
    ++row_;
  }

  void addHint(const QString& hint) {
    // Cleared first, so a row without a hint never returns the previous row's hint.
    lastHint_ = nullptr;
    if (hint.isEmpty()) return;
    lastHint_ = owned<CaptionLabel>(hint, parent_);
    QPalette palette = lastHint_->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    lastHint_->setPalette(palette);
    grid_->addWidget(lastHint_, row_, 3);
  }

  M000F& form_;
  QWidget* parent_ = nullptr;
  QGridLayout* grid_;
  // A reference to the form's vseBtn0_, so the browse buttons of every panel land in one map.
  std::map<int, VseButton*>& browse_;
  CaptionLabel* lastCaption_ = nullptr;
  CaptionLabel* lastHint_ = nullptr;
  int row_ = 0;
};

}  // namespace

// Plain text, so a caption is never read as rich text.
CaptionLabel::CaptionLabel(const QString& caption, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCaption(caption);
}

void CaptionLabel::setCaption(const QString& caption) {
  // The caption is kept as given, while the label shows the ui::forDisplay form of it.
  caption_ = caption;
  setText(ui::forDisplay(caption));
}

// The caption sits first in the box, above anything added later, and stays hidden until a
// non-empty caption is set.
Panel::Panel(QWidget* parent)
    : QFrame(parent),
      caption_(owned<CaptionLabel>(QString(), this)),
      box_(owned<QVBoxLayout>(this)) {
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setVisible(false);
  box_->setContentsMargins(4, 4, 4, 4);
  box_->addWidget(caption_);
}

void Panel::setCaption(const QString& caption) {
  caption_->setCaption(caption);
  caption_->setVisible(!caption.isEmpty());
}

// Lab0, Lab7, Lab10, Lab12 and blnUnlock are initialised from g().panel, and the assignments below
// reset their values to 0 and false before anything else runs.
M000F::M000F(QWidget* parent)
    : QWidget(parent),
      Lab0(g().panel.Lab0),
      Lab7(g().panel.Lab7),
      Lab10(g().panel.Lab10),
      Lab12(g().panel.Lab12),
      blnUnlock(g().panel.blnUnlock),
      commonDialog_(std::make_unique<ui::CommonDialog>(g().boxes)) {
  // A window loads with its own values, as every load of the old window did.
  Lab0 = 0;
  Lab7 = 0;
  Lab10 = 0;
  Lab12 = 0;
  blnUnlock = false;
  // The sheets are reset before the pages are built, because buildLogPage writes the log sheet's
  // design into the panel.
  g().panel.resetSS();
  setWindowTitle(QStringLiteral("ﾒﾝﾃﾅﾝｽ"));
  QFont font(QStringLiteral("ＭＳ ゴシック"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  setFont(font);

  // The left area takes all extra width (stretch 1); the right column has a fixed width.
  auto* layout = owned<QHBoxLayout>(this);
  // The resize handler keeps the minimum size, as the old window did; the layout must not.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->setContentsMargins(4, 4, 4, 4);
  // Both builders must run before the two addWidget calls, because VSE(10) and vsep_ exist only
  // after them. The left area also comes first so that buildRightColumn's handler loop covers the
  // buttons on the details and log pages.
  buildLeftArea();
  buildRightColumn();
  layout->addWidget(&VSE(10), 1);
  layout->addWidget(vsep_);
  buildPopup();
  resize(pixels(11880), pixels(8100));
  // Last, because binding walks the control maps that the build methods filled.
  bindPanel();
}

// Form_Unload has normally unbound already; in that case this call finds empty connection lists.
M000F::~M000F() { unbindPanel(); }

// Each pair ties a model kind number to one control map, and each control is bound to the model
// value at the same index. Labels go the other way: every label the model holds must have a
// control under that index.
void M000F::bindPanel() {
  PanelModel& panel = g().panel;
  const std::pair<int, std::map<int, QLineEdit*>*> texts[] = {
      {0, &imText0_}, {1, &imText1_}, {2, &imText2_}, {3, &imText3_}, {6, &imText6_}};
  for (const auto& [kind, controls] : texts) {
    for (const auto& [ind, edit] : *controls) bindText(*edit, panel.texts(kind).at(ind));
  }
  const std::pair<int, std::map<int, QCheckBox*>*> checks[] = {
      {3, &check3_}, {5, &check5_}, {7, &check7_}, {8, &check8_}, {9, &check9_}};
  for (const auto& [kind, controls] : checks) {
    for (const auto& [ind, box] : *controls) bindCheck(*box, panel.checks(kind).at(ind));
  }
  for (const auto& [i, option] : option_) bindCheck(*option, panel.Option(i));
  for (const auto& [i, option] : option4_) bindCheck(*option, panel.Option4(i));
  for (const auto& [i, number] : imNumber_) bindNumber(*number, panel.ImNumber(i));
  for (const auto& [i, number] : imNumber10_) bindNumber(*number, panel.ImNumber10(i));
  for (auto& [i, value] : panel.labels()) bindCaption(Label(i), value);
  for (const auto& [i, combo] : combo_) bindList(*combo, panel.Combo(i));
  for (const auto& [i, grid] : ss_) grid->bind(panel.SS(i));
}

void M000F::unbindPanel() {
  // Removes the control-to-model connections. The model-to-control setters were registered with
  // this as owner, so panel.unbind(this) drops them.
  for (const QMetaObject::Connection& c : bindings_) disconnect(c);
  bindings_.clear();
  // The event filters from bindCheck stay installed. With this map empty, eventFilter no longer
  // passes enabled changes to the model.
  enabledOf_.clear();
  g().panel.unbind(this);
}

void M000F::bindText(QLineEdit& edit, TextValue& value) {
  // The model first takes the text the control already has.
  value.fromControl(edit.text());
  value.control = {this, [e = &edit](const QString& text) {
                     // The text is written only when it differs. When the model sends back a value
                     // it has just received, the field keeps its text and cursor.
                     if (e->text() != text) e->setText(text);
                   }};
  bindings_.push_back(connect(&edit, &QLineEdit::textChanged, this,
                              [&value](const QString& text) { value.fromControl(text); }));
}

// The model gets the state twice, through toggled and through stateChanged. A check box going
// between checked and partially checked does not emit toggled, which is why stateChanged is
// connected too.
void M000F::bindCheck(QAbstractButton& box, CheckValue& value) {
  value.fromControl(checkState(box));
  value.control = {this, [b = &box](const CheckValue::State& state) {
                     if (auto* check = qobject_cast<QCheckBox*>(b)) {
                       // Value 2 means partially checked and 1 means checked; anything else is
                       // unchecked. A radio button is checked only for 1.
                       check->setCheckState(state.value == 2   ? Qt::PartiallyChecked
                                            : state.value == 1 ? Qt::Checked
                                                               : Qt::Unchecked);
                     } else {
                       b->setChecked(state.value == 1);
                     }
                     b->setEnabled(state.enabled);
                   }};
  bindings_.push_back(connect(&box, &QAbstractButton::toggled, this,
                              [&value, b = &box] { value.fromControl(checkState(*b)); }));
  if (auto* check = qobject_cast<QCheckBox*>(&box)) {
    bindings_.push_back(connect(check, &QCheckBox::stateChanged, this,
                                [&value, b = &box] { value.fromControl(checkState(*b)); }));
  }
  // Its own Enabled, not whether the window around it is: the run disables the window.
  box.installEventFilter(this);
  enabledOf_[&box] = &value;
}

void M000F::bindNumber(QSpinBox& number, NumberValue& value) {
  // The range is set before the value is read, because QSpinBox clamps its value into the range.
  // If the model's minimum is 100, a box at 0 reads as 100 and the model records 100, not 0.
  number.setRange(value.minimum(), value.maximum());
  value.fromControl(number.value());
  value.control = {this, [n = &number](const int& v) {
                     if (n->value() != v) n->setValue(v);
                   }};
  bindings_.push_back(
      connect(&number, &QSpinBox::valueChanged, this, [&value](int v) { value.fromControl(v); }));
}

// One-way only: the model gets the current caption, and later captions flow from the model to the
// label.
void M000F::bindCaption(CaptionLabel& label, CaptionValue& value) {
  value.fromControl(label.Caption());
  value.control = {this, [l = &label](const QString& caption) { l->setCaption(caption); }};
}

// The state snapshot holds the combo box's items and its current index.
void M000F::bindList(QComboBox& combo, ListValue& value) {
  auto state = [c = &combo] {
    ListValue::State s{{}, c->currentIndex()};
    for (int i = 0; i < c->count(); ++i) s.items << c->itemText(i);
    return s;
  };
  value.fromControl(state());
  value.control = {this, [c = &combo, state](const ListValue::State& s) {
                     // The list is rebuilt only when the items differ. Clearing it would reset the
                     // current index and report that change to the model while the new state is
                     // still being applied.
                     if (state().items != s.items) {
                       c->clear();
                       c->addItems(s.items);
                     }
                     c->setCurrentIndex(s.index);
                   }};
  // Only index changes are reported. Items changed by code outside the model reach it at the next
  // index change.
  bindings_.push_back(connect(&combo, &QComboBox::currentIndexChanged, this,
                              [&value, state] { value.fromControl(state()); }));
}

void M000F::buildLeftArea() {
  // Panel 10 holds tab widget 0, whose three pages are panels 0, 1 and 2. The page builders fetch
  // them through VSE, so the pages must exist first.
  Panel* left = vse_[10] = owned<Panel>(this);
  auto* pages = vsit_[0] = owned<QTabWidget>(left);
  left->box().addWidget(pages);
  const std::array<QString, 3> tabs = {QStringLiteral("処理"), QStringLiteral("詳細"),
                                       QStringLiteral("ﾛｸﾞ")};
  for (int i = 0; i < 3; ++i) {
    vse_[i] = owned<Panel>(pages);
    pages->addTab(vse_[i], tabs[static_cast<std::size_t>(i)]);
  }
  buildOperationPage();
  buildDetailsPage();
  buildLogPage();
  // The old panels hid the captions of their input fields whenever they laid out children.
  for (int i : {0, 1, 2, 10, 11, 21}) VSE(i).installEventFilter(this);
}

void M000F::buildOperationPage() {
  Panel& page = VSE(0);
  // Band 11 holds the title label 10 and frame 21 with option buttons 30 to 34. The settings
  // panels and then the help box follow it down the page.
  Panel* band = vse_[11] = owned<Panel>(&page);
  band->setFrameShape(QFrame::StyledPanel);
  auto* bandRow = owned<QHBoxLayout>();
  band->box().addLayout(bandRow);
  CaptionLabel* title = label_[10] = owned<CaptionLabel>(QStringLiteral("処理"), band);
  title->setMinimumWidth(pixels(2100));
  bandRow->addWidget(title);
  Panel* frame = vse_[21] = owned<Panel>(band);
  auto* options = owned<QHBoxLayout>();
  frame->box().addLayout(options);
  const std::array<QString, 5> captions = {QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ"), QStringLiteral("ﾘｽﾄｱ"),
                                           QStringLiteral("ﾌｧｲﾙ削除"), QStringLiteral("最適化"),
                                           QStringLiteral("更新情報")};
  for (int i = 30; i <= 34; ++i) {
    // i - 30 maps the option index to its caption, so option 30 gets the first caption.
    auto* option = owned<QRadioButton>(captions[static_cast<std::size_t>(i - 30)], frame);
    option_[i] = option;
    options->addWidget(option);
    // clicked comes from the user only, never from a value set by code.
    connect(option, &QRadioButton::clicked, this, [this, i] { handled([&] { Option_Click(i); }); });
  }
  bandRow->addWidget(frame, 1);
  page.box().addWidget(band);

  buildSettingsPanels();

  // The help box gets stretch 1, so it takes the page's spare height.
  auto* help = imText_[0] = owned<QPlainTextEdit>(&page);
  help->setReadOnly(true);
  // The help texts bring their own line breaks, made for the old screen font's widths; a
  // line longer than the box wraps rather than hiding its end.
  help->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  page.box().addWidget(help, 1);
}

void M000F::buildSettingsPanels() {
  Panel& page = VSE(0);
  // Panels 0, 1, 2, 4 and 6 sit directly on the page, and only panel 0 shows at first. Panels 30
  // to 34 are pages of a hidden tab widget.
  for (int ind : {0, 1, 2, 4, 6}) {
    vse0_[ind] = owned<Panel>(&page);
    page.box().addWidget(vse0_[ind]);
    vse0_[ind]->setVisible(ind == 0);
  }
  auto* others = vsit_[1] = owned<QTabWidget>(&page);
  const std::array<QString, 5> names = {QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ"), QStringLiteral("ﾘｽﾄｱ"),
                                        QStringLiteral("ﾌｧｲﾙ削除"), QStringLiteral("最適化"),
                                        QStringLiteral("更新情報")};
  for (int ind = 30; ind <= 34; ++ind) {
    vse0_[ind] = owned<Panel>(others);
    others->addTab(vse0_[ind], names[static_cast<std::size_t>(ind - 30)]);
  }
  // The option buttons choose the page.
  others->tabBar()->setVisible(false);
  others->setVisible(false);
  page.box().addWidget(others);

  const QString backup = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ");
  const QString folder = QStringLiteral("ﾌｫﾙﾀﾞ：");
  const QString file = QStringLiteral("ﾌｧｲﾙ名：");
  const QString backupFolder = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟをとるﾌｫﾙﾀﾞ");
  const QString backupFile = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟをとるﾌｧｲﾙ");
  const QString work = QStringLiteral("作業領域");
  const QString workFolder = QStringLiteral("作業ﾌｧｲﾙを作成するﾌｫﾙﾀﾞ");
  const QString takeBackup = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟをとる");
  const QString compact = QStringLiteral("最適化する");
  const QString update = QStringLiteral("更新する");
  const QString systemSettings = QStringLiteral("ｼｽﾃﾑ設定を新しくするか");

  // The folder browse index is ind * 10 and the file index is ind * 10 + 1. Panel 30, for example,
  // gets 300 and 301. Later panels add their own fixed indexes such as 16, 313 and 332.
  auto backupRows = [&](PanelRows& rows, int ind) {
    rows.title(backup);
    imText0_[ind] = rows.text(folder, backupFolder, ind * 10);
    imText1_[ind] = rows.text(file, backupFile, ind * 10 + 1);
  };
  {
    PanelRows rows(*this, VSE0(0), vseBtn0_);
    backupRows(rows, 0);
    check9_[0] = rows.check(QStringLiteral("標準ﾃﾞｰﾀ："), takeBackup);
    rows.title(work);
    imText2_[0] = rows.text(folder, workFolder, 2);
    rows.title(QStringLiteral("更新先標準ﾃﾞｰﾀ"));
    check8_[0] = rows.check(QStringLiteral("最適化："), compact);
  }
  {
    PanelRows rows(*this, VSE0(1), vseBtn0_);
    backupRows(rows, 1);
    check9_[1] = rows.check(QStringLiteral("標準ﾃﾞｰﾀ："), takeBackup);
    rows.title(QStringLiteral("新標準ﾃﾞｰﾀ"));
    check5_[1] = rows.check(QStringLiteral("ｺﾋﾟｰ："), QStringLiteral("ｺﾋﾟｰする"),
                            QStringLiteral("新標準ﾃﾞｰﾀをHDにｺﾋﾟｰするか"));
    imText6_[1] =
        rows.text(QStringLiteral("ｺﾋﾟｰ先ﾌｫﾙﾀﾞ："), QStringLiteral("新標準ﾃﾞｰﾀのｺﾋﾟｰ先"), 16);
    check7_[1] = rows.check(QStringLiteral("ｼｽﾃﾑ設定："), update, systemSettings);
    // This row was given a hint, so lastHint is not null here. Only the hint is hidden, and the
    // box stays.
    rows.lastHint()->setVisible(false);
    check8_[1] = rows.check(QStringLiteral("最適化："), compact);
    imNumber10_[1] = rows.number(QStringLiteral("CD枚数："));
    // Both the caption and the spin box of the count row are hidden. The spin box is still bound
    // to the model like any other.
    rows.lastCaption()->setVisible(false);
    imNumber10_[1]->setVisible(false);
  }
  {
    PanelRows rows(*this, VSE0(2), vseBtn0_);
    backupRows(rows, 2);
    check9_[2] = rows.check(QStringLiteral("標準ﾃﾞｰﾀ："), takeBackup);
    rows.title(work);
    imText2_[2] = rows.text(folder, workFolder, 22);
    rows.title(QStringLiteral("新単価ﾃﾞｰﾀ"));
    imText6_[2] =
        rows.text(QStringLiteral("ｺﾋﾟｰ先ﾌｫﾙﾀﾞ："), QStringLiteral("新単価ﾃﾞｰﾀのｺﾋﾟｰ先"), 26);
    check7_[2] = rows.check(QStringLiteral("ｼｽﾃﾑ設定："), update, systemSettings);
    check8_[2] = rows.check(QStringLiteral("最適化："), compact);
  }
  {
    PanelRows rows(*this, VSE0(4), vseBtn0_);
    backupRows(rows, 4);
    rows.title(work);
    imText2_[4] = rows.text(folder, workFolder, 42);
  }
  {
    PanelRows rows(*this, VSE0(6), vseBtn0_);
    backupRows(rows, 6);
    rows.title(QStringLiteral("更新先ﾃﾞｰﾀ"));
    check8_[6] = rows.check(QStringLiteral("最適化："), compact);
  }
  {
    PanelRows rows(*this, VSE0(30), vseBtn0_);
    backupRows(rows, 30);
  }
  {
    PanelRows rows(*this, VSE0(31), vseBtn0_);
    rows.title(work);
    imText2_[31] = rows.text(folder, workFolder, 312);
    rows.title(QStringLiteral("ﾘｽﾄｱ先"));
    check3_[31] = rows.check(folder, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ元のﾌｫﾙﾀﾞ"),
                             QStringLiteral("ﾊﾞｯｸｱｯﾌﾟしたﾌｫﾙﾀﾞにﾘｽﾄｱする"));
    // An empty caption places the field under the check box with no caption of its own. Browse
    // index 313 is the one Check3_Click enables and disables.
    imText3_[31] = rows.text(QString(), QStringLiteral("ﾘｽﾄｱ先のﾌｫﾙﾀﾞ"), 313);
  }
  {
    PanelRows rows(*this, VSE0(32), vseBtn0_);
    rows.title(QStringLiteral("削除の種類"));
    // The two buttons share a parent widget that holds no other radio buttons, so Qt's
    // auto-exclusivity makes them one group.
    auto* trash = owned<QRadioButton>(QStringLiteral("ごみ箱へ捨てる"), &VSE0(32));
    auto* erase = owned<QRadioButton>(QStringLiteral("完全に削除する"), &VSE0(32));
    option4_[320] = trash;
    option4_[321] = erase;
    rows.choices(QStringLiteral("種類："), {trash, erase}, QStringLiteral("削除のしかた"));
  }
  {
    PanelRows rows(*this, VSE0(33), vseBtn0_);
    rows.title(work);
    imText2_[33] = rows.text(folder, workFolder, 332);
  }
  VSE0(34).box().addStretch();

  for (auto& [ind, box] : check3_) {
    // toggled also fires when code or the model sets the box, not only for the user. The dependent
    // fields then follow the box however it changed.
    connect(box, &QCheckBox::toggled, this, [this, i = ind] { handled([&] { Check3_Click(i); }); });
  }
  for (auto& [ind, box] : check5_) {
    connect(box, &QCheckBox::toggled, this, [this, i = ind] { handled([&] { Check5_Click(i); }); });
  }
}

void M000F::buildDetailsPage() {
  Panel& page = VSE(1);
  // gridBox_ holds grid 0 now; loadSS adds the grids it creates to it later.
  gridBox_ = owned<QVBoxLayout>();
  page.box().addLayout(gridBox_, 1);
  auto* grid0 = owned<ui::Grid>(&page);
  ss_[0] = grid0;
  gridBox_->addWidget(grid0);
  // wireGrid runs on a grid that is not bound yet; bindPanel binds it to its sheet later.
  wireGrid(0, *grid0);

  Panel* band = vse_[12] = owned<Panel>(&page);
  auto* row = owned<QHBoxLayout>();
  band->box().addLayout(row);
  label_[20] = owned<CaptionLabel>(QStringLiteral("削除ﾌｧｲﾙの種類："), band);
  auto* kinds = combo_[20] = owned<QComboBox>(band);
  kinds->addItem(QStringLiteral("更新済ﾒﾝﾃﾅﾝｽﾌｧｲﾙ"));
  kinds->addItem(QStringLiteral("ﾕｰｻﾞｰ単価ﾃﾞｰﾀ"));
  // activated comes from the user's choice only, never from a value set by code.
  connect(kinds, &QComboBox::activated, this, [this] { handled([&] { Combo_Click(20); }); });
  row->addWidget(label_[20]);
  row->addWidget(kinds);
  row->addStretch();
  for (const auto& [index, caption] :
       {std::pair{21, QStringLiteral("詳細情報表示")}, std::pair{20, QStringLiteral("ﾌｧｲﾙ選択")}}) {
    // These buttons get their mouse-up handler in buildRightColumn, which runs later and wires
    // every entry of vseBtn_.
    auto* button = vseBtn_[index] = owned<VseButton>(caption, band);
    row->addWidget(button);
  }
  page.box().addWidget(band);
}

void M000F::buildLogPage() {
  Panel& page = VSE(2);
  auto* row = owned<QHBoxLayout>();
  page.box().addLayout(row, 1);
  auto* log = owned<ui::Grid>(&page);
  ss_[99] = log;
  // The grid shows the panel's sheet once bound, so the design goes there.
  logGridDesign(g().panel.SS(99));
  wireGrid(99, *log);
  row->addWidget(log, 1);
  // Panel 13 stacks buttons 30 to 32 beside the log grid, and the stretch keeps them at the top.
  Panel* buttons = vse_[13] = owned<Panel>(&page);
  for (const auto& [index, caption] :
       {std::pair{30, QStringLiteral("∧前ﾛｸﾞ")}, std::pair{31, QStringLiteral("∨次ﾛｸﾞ")},
        std::pair{32, QStringLiteral("削除")}}) {
    auto* button = vseBtn_[index] = owned<VseButton>(caption, buttons);
    buttons->box().addWidget(button);
  }
  buttons->box().addStretch();
  row->addWidget(buttons);
}

void M000F::buildRightColumn() {
  vsep_ = owned<Panel>(this);
  vsep_->setFrameShape(QFrame::StyledPanel);
  vsep_->setFixedWidth(pixels(1950));
  QVBoxLayout& box = vsep_->box();
  label_[0] = owned<CaptionLabel>(QStringLiteral("更新済差分番号"), vsep_);
  // The number label shows 0000 until the model sets its caption through bindCaption.
  label_[1] = owned<CaptionLabel>(QStringLiteral("0000"), vsep_);
  label_[1]->setAlignment(Qt::AlignCenter);
  label_[1]->setFrameShape(QFrame::Panel);
  label_[1]->setFrameShadow(QFrame::Sunken);
  box.addWidget(label_[0]);
  box.addWidget(label_[1]);
  box.addSpacing(8);
  const std::array<std::pair<int, QString>, 5> buttons = {
      std::pair{0, QStringLiteral("実行")}, std::pair{1, QStringLiteral("終了")},
      std::pair{2, QStringLiteral("詳細")}, std::pair{3, QStringLiteral("ﾛｸﾞ")},
      std::pair{4, QStringLiteral("ｴｸｽﾌﾟﾛｰﾗ")}};
  for (const auto& [index, caption] : buttons) {
    auto* button = vseBtn_[index] = owned<VseButton>(caption, vsep_);
    button->setMinimumHeight(pixels(495));
    box.addWidget(button);
  }
  box.addSpacing(8);
  const std::array<std::pair<int, QString>, 2> numbers = {
      std::pair{2, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟまでの起動回数：")},
      std::pair{3, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの世代数：")}};
  for (const auto& [labelIndex, caption] : numbers) {
    CaptionLabel* label = label_[labelIndex] = owned<CaptionLabel>(caption, vsep_);
    label->setWordWrap(true);
    // Labels 2 and 3 pair with number boxes 0 and 1 through labelIndex - 2.
    QSpinBox* number = imNumber_[labelIndex - 2] = owned<QSpinBox>(vsep_);
    number->setAlignment(Qt::AlignRight);
    box.addWidget(label);
    box.addWidget(number);
  }
  box.addStretch();
  // Every button but the browse buttons goes to one handler keyed by its index.
  for (auto& [index, button] : vseBtn_) {
    // The handler takes the index alone. A button added to vseBtn_ after this loop gets no
    // handler.
    button->onMouseUp = [i = index](int b, int s, int x, int y) {
      handled([&] { VSEBtn_MouseUp(i, b, s, x, y); });
    };
  }
}

void M000F::buildPopup() {
  // ActiveBar_ToolClick reads each action's object name, so the names carry the menu numbers.
  p001_ = owned<QMenu>(this);
  struct Tool {
    const char* name;
    QString caption;
    QString status;
  };
  const std::array<Tool, 6> tools = {{
      {"p001020", QStringLiteral("切り取り(&T)"),
       QStringLiteral("選択した内容をｸﾘｯﾌﾟﾎﾞｰﾄﾞへ移動します。")},
      {"p001030", QStringLiteral("ｺﾋﾟｰ(&C)"),
       QStringLiteral("選択した内容をｸﾘｯﾌﾟﾎﾞｰﾄﾞへｺﾋﾟｰします。")},
      {"p001040", QStringLiteral("貼り付け(&P)"), QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を挿入します。")},
      {"p001050", QStringLiteral("ｸﾘｱ(&A)"),
       QStringLiteral("選択範囲をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰせずに削除します。")},
      {"p001200", QStringLiteral("行挿入"), QString()},
      {"p001210", QStringLiteral("行削除"), QString()},
  }};
  for (const Tool& tool : tools) {
    QAction* action = p001_->addAction(tool.caption);
    action->setObjectName(QLatin1String(tool.name));
    action->setStatusTip(tool.status);
  }
  // The submenu's own action is named p001300, and its single item is p001300010.
  QMenu* print = p001_->addMenu(QStringLiteral("ﾂｰﾙ"));
  print->setObjectName(QStringLiteral("p001000"));
  print->menuAction()->setObjectName(QStringLiteral("p001300"));
  print->addAction(QStringLiteral("ｼｰﾄの印刷"))->setObjectName(QStringLiteral("p001300010"));
  // Every action in this menu reaches the handler by its object name; the caption is not used.
  connect(p001_, &QMenu::triggered, this,
          [this](QAction* action) { handled([&] { ActiveBar_ToolClick(action->objectName()); }); });
}

void M000F::wireGrid(int i, ui::Grid& grid) {
  // A finished edit of the user's; the cell holds the new text by now.
  connect(grid.itemDelegate(), &QAbstractItemDelegate::commitData, this, [this, i, &grid] {
    handled([&] { SS_Change(i, grid.sheet().ActiveCol(), grid.sheet().ActiveRow()); });
  });
  connect(grid.horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this, i](int logical) { handled([&] { SS_Click(i, logical + 1, 0); }); });
  // The corner cell heads column 0 (the row headings).
  if (auto* corner = grid.findChild<QAbstractButton*>()) {
    connect(corner, &QAbstractButton::clicked, this,
            [this, i] { handled([&] { SS_Click(i, 0, 0); }); });
  }
  // Focus events come from the grid itself and mouse events from its viewport, so both are
  // filtered.
  grid.installEventFilter(this);
  grid.viewport()->installEventFilter(this);
}

// Matches either a grid or its viewport, and returns -1 for any other object.
int M000F::gridIndexOf(const QObject* object) const {
  for (const auto& [index, grid] : ss_) {
    if (grid == object || grid->viewport() == object) return index;
  }
  return -1;
}

Panel& M000F::VSE(int i) const { return element(vse_, i); }
Panel& M000F::VSE0(int i) const { return element(vse0_, i); }
QTabWidget& M000F::VSIT(int i) const { return element(vsit_, i); }
CaptionLabel& M000F::Label(int i) const { return element(label_, i); }
QRadioButton& M000F::Option(int i) const { return radio(option_, i); }
QRadioButton& M000F::Option4(int i) const { return radio(option4_, i); }
QComboBox& M000F::Combo(int i) const { return element(combo_, i); }
VseButton& M000F::VSEBtn(int i) const { return element(vseBtn_, i); }
VseButton& M000F::VSEBtn0(int k) const { return element(vseBtn0_, k); }

// vseBtn0_ is a std::map, so the buttons come in ascending index order: 0, 1, 2, 10, 11, 16 and so
// on.
std::vector<VseButton*> M000F::browseButtons() const {
  std::vector<VseButton*> buttons;
  for (const auto& [index, button] : vseBtn0_) buttons.push_back(button);
  return buttons;
}

// Each position maps to a theme icon, with a style icon as fallback when the theme lacks one. An
// unlisted position gives a null QIcon.
QIcon M000F::ImageList(int position) const {
  struct Picture {
    int position;
    const char* theme;
    QStyle::StandardPixmap fallback;
  };
  const Picture pictures[] = {{2, "folder-open", QStyle::SP_DirOpenIcon},
                              {3, "edit-cut", QStyle::SP_DialogDiscardButton},
                              {4, "edit-copy", QStyle::SP_FileDialogNewFolder},
                              {5, "edit-paste", QStyle::SP_DialogApplyButton},
                              {6, "edit-clear", QStyle::SP_DialogResetButton},
                              {7, "list-add", QStyle::SP_ArrowDown},
                              {8, "list-remove", QStyle::SP_TrashIcon},
                              {10, "document-print", QStyle::SP_FileDialogDetailedView}};
  for (const Picture& p : pictures) {
    if (p.position == position) {
      return QIcon::fromTheme(QLatin1String(p.theme), style()->standardIcon(p.fallback));
    }
  }
  return QIcon();
}
QSpinBox& M000F::ImNumber(int i) const { return element(imNumber_, i); }
QSpinBox& M000F::ImNumber10(int i) const { return element(imNumber10_, i); }
QPlainTextEdit& M000F::ImText(int i) const { return element(imText_, i); }
QLineEdit& M000F::ImText0(int ind) const { return element(imText0_, ind); }
QLineEdit& M000F::ImText1(int ind) const { return element(imText1_, ind); }
QLineEdit& M000F::ImText2(int ind) const { return element(imText2_, ind); }
QLineEdit& M000F::ImText3(int ind) const { return element(imText3_, ind); }
QLineEdit& M000F::ImText6(int ind) const { return element(imText6_, ind); }
QCheckBox& M000F::Check3(int ind) const { return element(check3_, ind); }
QCheckBox& M000F::Check5(int ind) const { return element(check5_, ind); }
QCheckBox& M000F::Check7(int ind) const { return element(check7_, ind); }
QCheckBox& M000F::Check8(int ind) const { return element(check8_, ind); }
QCheckBox& M000F::Check9(int ind) const { return element(check9_, ind); }
ui::Grid& M000F::SS(int i) const { return element(ss_, i); }

// The model loads the sheet first and the new grid is bound to it. The grid starts hidden and
// copies grid 0's font. It is stored under i, replacing any grid already there, and wired like the
// built-in grids.
ui::Grid& M000F::loadSS(int i) {
  ui::Sheet& sheet = g().panel.loadSS(i);
  QWidget& page = i == 99 ? static_cast<QWidget&>(VSE(2)) : static_cast<QWidget&>(VSE(1));
  auto* grid = owned<ui::Grid>(&page);
  grid->setVisible(false);
  grid->setFont(SS(0).font());
  grid->bind(sheet);
  ss_[i] = grid;
  gridBox_->addWidget(grid);
  wireGrid(i, *grid);
  return *grid;
}

void M000F::Form_Load() {
  // No close-button hint is set, so the window shows only its title, system menu and
  // minimise/maximise buttons.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
  forml(this, placementSection());
  VSEP().setCaption(versionCaption());
  // Entry 51 is cleared and then written to the registry under key 51 of section Mainte.
  g().strMainte[51].clear();
  int err = 0;
  QString msg;
  QString key = QStringLiteral("51");
  registry(this, QStringLiteral("Mainte"), key, kRegWrite, err, true, msg);
}

void M000F::Form_Unload() {
  // Set first, so that the close() at the end is accepted by closeEvent.
  unloading_ = true;
  // Unbound before the placement save and the database close, so no model change reaches the
  // controls while they are torn down.
  unbindPanel();
  formu(this, placementSection());
  // Unless blnUnlock is set, the Maintenance lock is released on the way out.
  if (!blnUnlock) {
    QString owner;
    Process_UnLock(QStringLiteral("Maintenance"), owner);
  }
  dballclose();
  close();
}

void M000F::closeEvent(QCloseEvent* event) {
  // Only unloading by code closes the window; the close box and Alt+F4 do nothing.
  if (unloading_) {
    event->accept();
  } else {
    event->ignore();
  }
}

void M000F::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Runs after the base handler, each time the window is resized.
  formminsize(this, 6000, 8000);
}

bool M000F::eventFilter(QObject* watched, QEvent* event) {
  // Checked for every watched object, before the grid handling and the resize handling below.
  if (event->type() == QEvent::EnabledChange) {
    const auto found = enabledOf_.find(watched);
    if (found != enabledOf_.end()) {
      found->second->fromControl(checkState(*static_cast<QAbstractButton*>(watched)));
    }
  }
  const int grid = gridIndexOf(watched);
  if (grid >= 0) {
    ui::Grid& sheet = SS(grid);
    switch (event->type()) {
      case QEvent::FocusIn:
        // Focus is tracked only on the grid itself; the viewport's focus events are ignored.
        if (watched == &sheet) focusin(sheet);
        break;
      case QEvent::FocusOut:
        if (watched == &sheet) focusout(sheet);
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: {
        if (watched != sheet.viewport()) break;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        const int b = vbButton(mouse->button());
        const int s = vbShift(mouse->modifiers());
        if (event->type() == QEvent::MouseButtonPress) {
          handled([&] { SS_MouseDown(grid, b, s, p.x(), p.y()); });
        } else {
          // The sheet finishes its own click first, as the old control did before the event.
          sheet.viewport()->removeEventFilter(this);
          QCoreApplication::sendEvent(watched, event);
          sheet.viewport()->installEventFilter(this);
          handled([&] { SS_MouseUp(grid, b, s, p.x(), p.y()); });
          // Returning true stops the release from being delivered a second time, since the
          // viewport has already handled it above.
          return true;
        }
        break;
      }
      default:
        break;
    }
    return QWidget::eventFilter(watched, event);
  }
  if (event->type() == QEvent::Resize) {
    for (int i : {0, 1, 2, 10, 11, 21}) {
      // A resize of any of the six listed panels runs captionhide on the whole form.
      if (watched == &VSE(i)) captionhide(*this);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// A checked box means restore to the backup's own folder. The destination field and browse button
// 313 are enabled only when the box is unchecked; a disabled field also gets the Light background.
void M000F::Check3_Click(int i) {
  const bool own = !Check3(i).isChecked();
  ImText3(i).setEnabled(own);
  setBase(ImText3(i), own ? QPalette::Base : QPalette::Light);
  VSEBtn0(313).setEnabled(own);
}

void M000F::Check5_Click(int i) {
  const bool copy = Check5(i).isChecked();
  ImText6(i).setEnabled(copy);
  setBase(ImText6(i), copy ? QPalette::Base : QPalette::Light);
  VSEBtn0(16).setEnabled(copy);
  // Enabling or disabling these check boxes fires EnabledChange, and eventFilter passes their new
  // Enabled to the model.
  Check7(i).setEnabled(copy);
  Check8(i).setEnabled(copy);
}

void M000F::Option_Click(int i) { m000opt(i); }

void M000F::Combo_Click(int /*i*/) { M000DelLst(); }

void M000F::SS_Change(int i, int col, int row) {
  // When entry 13 holds "1", it is cleared and written back once. Later edits find it empty and
  // skip the registry write.
  QString& user = g().strMainte[13];
  if (user == QLatin1String("1")) {
    user.clear();
    int err = 0;
    QString msg;
    QString key = QStringLiteral("13");
    registry(this, QStringLiteral("Mainte"), key, kRegWrite, err, false, msg);
  }
  M000SsInfo(i, col, row);
}

void M000F::SS_Click(int i, int col, int row) {
  // Only header clicks sort. wireGrid always passes row 0, and the corner cell sorts by column 0.
  if (row == 0 && col >= 0) M000SsSort(i, col);
}

void M000F::SS_MouseDown(int i, int button, int shift, int /*x*/, int y) {
  // Acts only on button code 1 with shift code 1. The +1 converts the grid's row to the sheet's
  // row numbering.
  if (button != 1 || shift != 1) return;
  int row = SS(i).rowAt(y) + 1;
  hany(g().panel.SS(i), 3, row);
}

void M000F::SS_MouseUp(int i, int button, int shift, int x, int y) {
  ui::Grid& grid = SS(i);
  ui::Sheet& sheet = g().panel.SS(i);
  // Focus goes to the grid first, whichever branch follows.
  grid.setFocus();
  // A plain left click ends multi-row mode and clears its selection. A left click with shift code
  // 2 enters multi-row mode only from normal mode and selects the clicked row. A right click shows
  // the popup at the click point.
  if (button == 1 && shift == 0) {
    if (sheet.operationMode() == ui::OperationMulti) sheet.clearSelection();
    sheet.setOperationMode(ui::OperationNormal);
  } else if (button == 1 && shift == 2) {
    if (sheet.operationMode() != ui::OperationNormal) return;
    sheet.setOperationMode(ui::OperationMulti);
    sheet.setRowSelected(grid.rowAt(y) + 1, true);
  } else if (button == 2) {
    m000aba();
    p001().popup(grid.viewport()->mapToGlobal(QPoint(x, y)));
  }
}

void M000F::ActiveBar_ToolClick(const QString& toolName) {
  // Characters 4 to 6 give the first number and 7 to 9 the second: p001300010 gives 300 and 10. A
  // seven-character name leaves the second part empty.
  const int mn0 = static_cast<int>(text::val(toolName.mid(4, 3)));
  const int mn1 = static_cast<int>(text::val(toolName.mid(7, 3)));
  m000mnu(mn0, mn1);
}

void M000F::VSEBtn0_MouseUp(int index, int button, int /*shift*/, int x, int y) {
  // The dialog for that index opens only when releasedOnButton accepts the release on the button.
  if (releasedOnButton(button, x, y, VSEBtn0(index))) m000dlg(index);
}

// Null while no window is loaded.
M000F* mainWindow() { return static_cast<M000F*>(g().m000f.get()); }

M000F& loadedM000F() {
  M000F* f = mainWindow();
  if (f == nullptr) {
    // Raised when code asks for the window before loadM000F or after unloadM000F.
    throw text::RuntimeError(
        91, QStringLiteral("オブジェクト変数または With ブロック変数が設定されていません。"));
  }
  return *f;
}

M000F& loadM000F() {
  if (M000F* loaded = mainWindow()) return *loaded;
  auto form = std::make_unique<M000F>();
  M000F& f = *form;
  // The window is stored before Form_Load, so any mainWindow() call made during the load already
  // finds it.
  g().m000f = std::move(form);
  f.Form_Load();
  return f;
}

void unloadM000F() {
  std::unique_ptr<QWidget>& holder = g().m000f;
  if (!holder) return;
  static_cast<M000F*>(holder.get())->Form_Unload();
  // After release the holder is empty, so mainWindow() returns null at once. deleteLater defers
  // the deletion to the event loop, so handlers of this window still on the stack return before it
  // is destroyed.
  holder.release()->deleteLater();
}

}  // namespace vqm
