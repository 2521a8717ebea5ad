/*
 * A dialog that shows an M002Screen. The upper tab widget holds the candidate grids and the lower
 * one the settings grids, each bound to the screen's own sheets, so rows that m002btn moves in the
 * data appear in the grids. The moving buttons pass their index and the upper tab to m002btn. OK
 * asks before storing when no base candidate seems taken, then stores through storeWithinLimits
 * and accepts. Cancel rejects and leaves screen.Cancel true, and every close saves the window
 * placement.
 */
#include "syssettings/m002f.h"

#include "common/forms.h"
#include "common/placement.h"
#include "common/state.h"

#include "text/error.h"
#include "ui/grid.h"
#include "ui/msgbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace vqm {
namespace {

const QString kPlacement = QStringLiteral("Mainte.M002");
const QString kModule = QStringLiteral("vqmm002");

// These are the indices of OK and Cancel in VSEBtn. Indices 2, 3 and 5 are the moving buttons,
// whose index is the m002btn action.
constexpr int kOk = 0;
constexpr int kCancel = 1;

// Sizes as designed, in twips.
constexpr int kWidth = 11940;
constexpr int kHeight = 9390;
constexpr int kPanelWidth = 1530;
constexpr int kBottomHeight = 1575;
constexpr int kNameWidth = 5565;
constexpr int kFileWidth = 3720;

int px(int twips) { return twips / ui::kTwipsPerPixel; }

const QString kCRLF = QStringLiteral("\r\n");

QString instructions() {
  return QStringLiteral(
             "画面上より単価を選択して「１つ設定」ボタンを押して下さい。（複数選択可）") +
         kCRLF + QStringLiteral("単価を全て選択する場合は「全て設定」ボタンを押して下さい。") +
         kCRLF +
         QStringLiteral(
             "画面下に選択した単価が設定されていることを確認して「OK」ボタンを押して下さい。") +
         kCRLF +
         QStringLiteral(
             "単価の設定を間違えた場合は,"
             "画面下より間違えて設定した単価を選択して「１つ解除」ボタンを押して下さい。");
}

// The grids show what the buttons move; the user types nothing into them.
class NoEditor : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* /*parent*/, const QStyleOptionViewItem& /*option*/,
                        const QModelIndex& /*index*/) const override {
    return nullptr;
  }

 protected:
  // One line a row: a long path is elided in the middle and keeps its file name.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->features &= ~QStyleOptionViewItem::WrapText;
  }
};

// Headings and widths from the first shown column on; `hidden` columns are not shown.
void showColumns(ui::Grid& grid, const QStringList& headings, std::initializer_list<int> hidden) {
  ui::Sheet& sheet = grid.sheet();
  for (int col = 1; col <= static_cast<int>(headings.size()); ++col) {
    sheet.SetText(col, 0, headings[col - 1]);
  }
  // The name column is found by its heading, and the file column is two to its right: name 1 and
  // file 3 in the candidates, name 2 and file 4 in the settings.
  const int name = static_cast<int>(headings.indexOf(QStringLiteral("ﾃｰﾌﾞﾙ名"))) + 1;
  sheet.setColWidthTwips(name, kNameWidth);
  sheet.setColWidthTwips(name + 2, kFileWidth);
  // setColumnHidden counts from 0, so sheet column 2 is view column 1.
  for (const int col : hidden) grid.setColumnHidden(col - 1, true);
}

// In plain selection a click only moves the active cell: nothing is marked, not even a cell,
// so that a later Shift-press starts its range from clean marks.
void plainMarksNothing(ui::Grid& grid) {
  if (grid.sheet().operationMode() == ui::OperationNormal) {
    grid.setSelectionMode(QAbstractItemView::NoSelection);
  }
}

// Pictures of the main window's image list that the loading gives the buttons.
QIcon picture(const QWidget& window, int entry) {
  // Any other entry, -1 among them, gives an empty icon. A missing theme icon falls back to the
  // style's arrow.
  switch (entry) {
    case 11:
      return QIcon::fromTheme(QStringLiteral("go-up"),
                              window.style()->standardIcon(QStyle::SP_ArrowUp));
    case 12:
      return QIcon::fromTheme(QStringLiteral("go-down"),
                              window.style()->standardIcon(QStyle::SP_ArrowDown));
    case 14:
      return QIcon::fromTheme(QStringLiteral("go-bottom"),
                              window.style()->standardIcon(QStyle::SP_ArrowDown));
    default:
      return QIcon();
  }
}

}  // namespace

// Owned by the window through Qt's parent; these are views of them.
struct M002F::Controls {
  std::array<ui::Grid*, 2> candidates{};
  std::array<ui::Grid*, 2> settings{};
  std::array<QTabWidget*, 2> tabs{};
  std::array<VseButton*, 6> buttons{};  // 4 is not used
  QLabel* instruction = nullptr;
};

M002F::M002F(M002Screen& screen, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      screen_(screen),
      c_(std::make_unique<Controls>()) {
  setWindowTitle(QStringLiteral("システム設定"));
  // Set here so that closing the window any way but a successful OK leaves the run counted as
  // cancelled.
  screen_.Cancel = true;
  // One delegate, owned by the window, serves all four grids.
  auto* delegate = new NoEditor(this);
  const QStringList tabNames{QStringLiteral("基礎単価"), QStringLiteral("損料単価")};
  for (int i = 0; i < 2; ++i) c_->tabs[i] = new QTabWidget(this);
  for (int tab = kBaseTab; tab <= kRentalTab; ++tab) {
    ui::Grid* candidates = new ui::Grid;
    ui::Grid* settings = new ui::Grid;
    candidates->bind(screen_.grids.SS[tab]);
    settings->bind(screen_.grids.SS0[tab]);
    showColumns(*candidates,
                {QStringLiteral("ﾃｰﾌﾞﾙ名"), QStringLiteral("ﾃｰﾌﾞﾙID"), QStringLiteral("ﾌｧｲﾙ名")},
                {2});
    showColumns(*settings,
                {QStringLiteral("開く"), QStringLiteral("ﾃｰﾌﾞﾙ名"), QStringLiteral("ﾃｰﾌﾞﾙID"),
                 QStringLiteral("ﾌｧｲﾙ名")},
                {1, 3});
    // Candidates are picked several at a time; settings open in plain selection.
    candidates->sheet().setOperationMode(ui::OperationMulti);
    // Runs after the grid's own display of the mode, connected when it was bound.
    connect(&settings->sheet().model(), &ui::SheetModel::operationModeChanged, settings,
            [settings] { plainMarksNothing(*settings); });
    // Set after the connection so that plainMarksNothing also runs for the opening mode.
    settings->sheet().setOperationMode(ui::OperationNormal);
    for (ui::Grid* grid : {candidates, settings}) {
      grid->setItemDelegate(delegate);
      // The grid itself is watched for focus events and its viewport for mouse presses and
      // releases. gridOf tells the two apart.
      grid->installEventFilter(this);
      grid->viewport()->installEventFilter(this);
    }
    // The page index is the tab number that the currentChanged handlers store in upperTab and
    // lowerTab.
    c_->tabs[0]->addTab(candidates, tabNames[tab]);
    c_->tabs[1]->addTab(settings, tabNames[tab]);
    c_->candidates[tab] = candidates;
    c_->settings[tab] = settings;
  }

  // The buttons that move rows stand where they were designed, under the upper grids.
  auto* row = new QWidget(this);
  row->setFixedHeight(px(435) + 6);
  // Each pair is a button index and its left edge in twips: 3 at 2520, 5 at 4200 and 2 at 8520,
  // each 1500 by 435.
  const std::array<std::pair<int, int>, 3> moving{{{3, 2520}, {5, 4200}, {2, 8520}}};
  for (const auto& [index, x] : moving) {
    c_->buttons[index] = new VseButton(QString(), row);
    c_->buttons[index]->setGeometry(px(x), 3, px(1500), px(435));
  }
  auto* panel = new QWidget(this);  // VSEP
  panel->setFixedWidth(px(kPanelWidth));
  c_->buttons[kOk] = new VseButton(QStringLiteral("OK"), panel);
  c_->buttons[kCancel] = new VseButton(QStringLiteral("ｷｬﾝｾﾙ"), panel);
  c_->buttons[kOk]->setGeometry(2, px(120), px(1455), px(375));
  c_->buttons[kCancel]->setGeometry(2, px(600), px(1455), px(375));
  c_->instruction = new QLabel(ui::forDisplay(instructions()), this);
  c_->instruction->setFixedHeight(px(kBottomHeight));
  c_->instruction->setWordWrap(true);
  c_->instruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  c_->instruction->setFrameShape(QFrame::Panel);
  c_->instruction->setFrameShadow(QFrame::Sunken);
  c_->instruction->setMargin(6);

  auto* left = new QVBoxLayout;
  left->setSpacing(2);
  left->addWidget(new QLabel(QStringLiteral("単価："), this));
  left->addWidget(c_->tabs[0], 1);
  left->addWidget(row);
  left->addWidget(c_->tabs[1], 1);
  auto* top = new QHBoxLayout;
  top->addLayout(left, 1);
  top->addWidget(panel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top, 1);
  layout->addWidget(c_->instruction);
  resize(px(kWidth), px(kHeight));
  captionhide(*this);

  // Button 4 is never created, so it gets no handler.
  for (const int i : {0, 1, 2, 3, 5}) {
    VSEBtn(i).onMouseUp = [this, i](int button, int shift, int x, int y) {
      VSEBtn_MouseUp(i, button, shift, x, y);
    };
  }
  VSIT(0).setCurrentIndex(screen_.upperTab);
  VSIT(1).setCurrentIndex(screen_.lowerTab);
  // The lower tab follows the upper one; the buttons act on the upper one's tab.
  connect(&VSIT(0), &QTabWidget::currentChanged, this, [this](int tab) {
    screen_.upperTab = tab;
    VSIT(1).setCurrentIndex(tab);
  });
  // The lower tab can also be changed on its own, and only lowerTab records that.
  connect(&VSIT(1), &QTabWidget::currentChanged, this, [this](int tab) { screen_.lowerTab = tab; });
  showButtons();
}

M002F::~M002F() = default;

ui::Grid& M002F::SS(int tab) const { return element(c_->candidates, tab); }
ui::Grid& M002F::SS0(int tab) const { return element(c_->settings, tab); }
QTabWidget& M002F::VSIT(int i) const { return element(c_->tabs, i); }
VseButton& M002F::VSEBtn(int i) const { return element(c_->buttons, i); }

void M002F::showButtons() {
  // Only the moving buttons take their caption and picture from the screen. OK and Cancel keep
  // their fixed text.
  for (const int i : {2, 3, 5}) {
    VSEBtn(i).setIcon(picture(*this, screen_.buttonPicture[i]));
    VSEBtn(i).setCaption(screen_.buttonCaption[i]);
  }
}

void M002F::ok() {
  M002Screen& s = screen_;
  // TanSS0 is the last base candidate row with data right after loading, so an unchanged count
  // means the base grid still ends where it did and the user is asked to confirm. With no base
  // candidates loaded (0) nothing is asked, and the rental grid is not checked.
  if (s.TanSS0 != 0 && s.grids.SS[kBaseTab].DataRowCnt() == s.TanSS0) {
    g().boxes.beep();
    const int answer =
        g().boxes.show(QStringLiteral("単価が選択されていません。よろしいですか？\r(上段→下段)"),
                       ui::vbYesNo | ui::vbInformation, QStringLiteral("確認"));
    // Answering No keeps the window open with nothing stored.
    if (answer != ui::vbYes) return;
  }
  // Over a limit, storeWithinLimits returns false after its message and the window stays open.
  if (storeWithinLimits(s)) accept();
}

// reject leaves screen.Cancel true, as the constructor set it.
void M002F::cancel() { reject(); }

void M002F::VSEBtn_MouseUp(int Index, int Button, int /*Shift*/, int X, int Y) {
  // Index 4 has no button, so it is refused like an index out of range.
  if (Index < 0 || Index > 5 || Index == 4) {
    msgwarnSelect(kModule, 3, QStringLiteral("vsebtn_mouseup"), QStringLiteral("index"),
                  QString::number(Index));
    return;
  }
  // The click counts only when releasedOnButton accepts this mouse button and release position for
  // the button.
  if (!releasedOnButton(Button, X, Y, VSEBtn(Index))) return;
  switch (Index) {
    case kOk:
      ok();
      break;
    case kCancel:
      cancel();
      break;
    default:
      // The button index is the action code: 2 unsets, 3 takes the marked candidates and 5 takes
      // all of them.
      m002btn(screen_, Index, screen_.upperTab);
      break;
  }
}

ui::Grid* M002F::gridOf(QObject* watched, bool viewport) const {
  for (const auto* grids : {&c_->candidates, &c_->settings}) {
    for (ui::Grid* grid : *grids) {
      // The viewport flag chooses which object is matched: the grid for focus events, its viewport
      // for mouse events. Any other object gives null.
      if (grid != nullptr && watched == (viewport ? static_cast<QObject*>(grid->viewport())
                                                  : static_cast<QObject*>(grid))) {
        return grid;
      }
    }
  }
  return nullptr;
}

bool M002F::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      if (ui::Grid* grid = gridOf(watched, false)) focusin(*grid);
      break;
    case QEvent::FocusOut:
      if (ui::Grid* grid = gridOf(watched, false)) focusout(*grid);
      break;
    case QEvent::MouseButtonPress:
      if (ui::Grid* grid = gridOf(watched, true)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left press with Shift alone counts. Shift together with Ctrl or another key does
        // nothing here.
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ShiftModifier) {
          // The grid's own click then marks the pressed row.
          int row = grid->rowAt(mouse->position().toPoint().y()) + 1;
          // rowAt counts from 0 and gives -1 below the last row, so row is 1-based, and 0 in that
          // case.
          hany(grid->sheet(), 3, row);
        }
      }
      break;
    case QEvent::MouseButtonRelease:
      // Focusing a grid that lacked focus sends a FocusIn through this filter, and so on to
      // focusin.
      if (ui::Grid* grid = gridOf(watched, true)) grid->setFocus();
      break;
    default:
      break;
  }
  // This filter stops no event itself, and the result is QDialog's.
  return QDialog::eventFilter(watched, event);
}

void M002F::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  formminsize(this, 3300, 4800);
}

void M002F::showEvent(QShowEvent* event) {
  // The loading may label the buttons after the window was made.
  showButtons();
  QDialog::showEvent(event);
}

void M002F::done(int result) {
  // Every close, whether by OK's accept or Cancel's reject, saves the placement under the key that
  // M000Sys02's showWindow loads with forml.
  formu(this, kPlacement);
  QDialog::done(result);
}

}  // namespace vqm
