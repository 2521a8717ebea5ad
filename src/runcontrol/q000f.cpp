/*
 * Builds and drives the two progress windows of a maintenance run. loadProgress picks Q001F or
 * Q000F and hands the window to the shared state's frmProgress. showModal or EmulateModal shows
 * it, lets Form_Activate start one run through runOnce (RenzokuExec starts one otherwise), then
 * pumps events until unload hides it. Flg keeps a second run from starting while one is under way,
 * and runs_ lets waitWhileShown tell whether the activation finished a run. The cancel button sets
 * the shared intCancel flag that loops such as the grid check poll; Q001F also reads a name file
 * and one status file per maintenance kind when built, and blinks its progress line once a second.
 */
#include "runcontrol/q000f.h"

#include "common/edition.h"
#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/state.h"
#include "common/texthelp.h"
#include "runcontrol/handled.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000sbn.h"

#include "os/files.h"
#include "os/paths.h"
#include "os/screen.h"
#include "text/error.h"
#include "text/format.h"
#include "text/width.h"
#include "ui/grid.h"
#include "ui/msgbox.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>
#include <memory>
#include <utility>

namespace vqm {
namespace {

// Every size below is in twips; pixels() turns it into pixels by integer division, so any fraction
// of a pixel is dropped.
constexpr int kTwipsPerPixel = os::kTwipsPerPixel;
constexpr int kWidth = 5595;
constexpr int kQ000FHeight = 1515;
constexpr int kQ001FHeight = 5775;
constexpr int kStatusHeight = 3570;
constexpr int kDetailHeight = 1710;
constexpr int kButtonHeight = 495;
constexpr int kImageSize = 240;

const QString kDefaultName = QStringLiteral("ミルファⅡ メンテナンス");
const QString kShowDetail = QStringLiteral("▼詳細表示");
const QString kHideDetail = QStringLiteral("▲簡易表示");

int pixels(int twips) { return twips / kTwipsPerPixel; }

// Qt's parent owns every control and layout of the window; this is where they are made.
template <typename T, typename... Args>
T* owned(Args&&... args) {
  return new T(std::forward<Args>(args)...);
}

// Without a main window both helpers give 0, which runCaption reads as the differential update and
// cancelRun never takes for the -1 that asks first.
int currentLab0() { return mainWindow() != nullptr ? mainWindow()->Lab0 : 0; }
int currentLab12() { return mainWindow() != nullptr ? mainWindow()->Lab12 : 0; }

// The operation code of the main window as the run controller derives it: the chosen
// その他 option for 3, 5 and 7, the differential update for an unattended resume.
int operationCode() { return runOperation(g().panel); }

// Lab0 picks the suffix: 0, 1, 2 and 6 name a kind, any other value gives the plain text. For a
// scheduled task with Lab0 1 the title is "ﾊﾙｳﾞｪﾝ ｽｹｼﾞｭｰﾙﾒﾝﾃﾅﾝｽ実行中(標準改訂)", with no blank before
// ﾒﾝﾃﾅﾝｽ.
QString runCaption() {
  QString caption = QStringLiteral("ﾊﾙｳﾞｪﾝ ");
  if (g().blnTaskSchedule) caption += QStringLiteral("ｽｹｼﾞｭｰﾙ");
  switch (currentLab0()) {
    case 0:
      return caption + QStringLiteral("ﾒﾝﾃﾅﾝｽ実行中(差分改訂)");
    case 1:
      return caption + QStringLiteral("ﾒﾝﾃﾅﾝｽ実行中(標準改訂)");
    case 2:
      return caption + QStringLiteral("ﾒﾝﾃﾅﾝｽ実行中(単価改訂)");
    case 6:
      return caption + QStringLiteral("ﾒﾝﾃﾅﾝｽ実行中(地区改訂)");
    default:
      return caption + QStringLiteral("ﾒﾝﾃﾅﾝｽ実行中");
  }
}

QFont windowFont() {
  QFont font(QStringLiteral("ＭＳ ゴシック"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  return font;
}

// Starts hidden; the arrow and the check of a row share one grid cell, and readStatusRows or
// markStatusRowDone shows exactly one of them.
QLabel* picture(QWidget* parent, QStyle::StandardPixmap kind) {
  auto* image = owned<QLabel>(parent);
  const int size = pixels(kImageSize);
  image->setPixmap(parent->style()->standardIcon(kind).pixmap(size, size));
  image->setFixedSize(size, size);
  image->setVisible(false);
  return image;
}

}  // namespace

ProgressWindow::ProgressWindow(int menteMode, int runMode)
    : intRunMode(runMode),
      intMenteMode(menteMode),
      VSE0(this),
      VSEBtn1(QStringLiteral("ｷｬﾝｾﾙ"), this) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(windowFont());
  // Registered as index 0 so that VSE(0) finds the same panel in both subclasses, which add their
  // other panels to vse_ themselves.
  vse_[0] = &VSE0;
  sprSagyo_ = owned<ui::Grid>(&VSE0);
  sprSagyo_->setObjectName(QStringLiteral("sprSagyo"));
  sprSagyo_->setVisible(false);
  VSE0.box().addWidget(sprSagyo_);
  VSEBtn1.setFixedWidth(pixels(1215));
  // Reports itself as index 1, the only index VSEBtn_MouseUp accepts; handled wraps the call so
  // the handler's failures stay inside it.
  VSEBtn1.onMouseUp = [this](int b, int s, int x, int y) {
    handled([&] { VSEBtn_MouseUp(1, b, s, x, y); });
  };
}

ProgressWindow::~ProgressWindow() = default;

ProgressPanel& ProgressWindow::VSE(int i) const { return element(vse_, i); }

VseButton& ProgressWindow::VSEBtn(int i) {
  if (i != 1) {
    noElement(i);
  }
  return VSEBtn1;
}

void ProgressWindow::showModal(QWidget* owner) {
  setWindowModality(Qt::ApplicationModal);
  // Stacked above the owner without belonging to it: each window has its own lifetime.
  if (owner != nullptr && owner->windowHandle() != nullptr) {
    // winId() makes the native window, so windowHandle() is not null when the transient parent is
    // set.
    winId();
    windowHandle()->setTransientParent(owner->windowHandle());
  }
  QPointer<ProgressWindow> self(this);
  show();
  // The window may be unloaded and deleted while these events are handled; the QPointer checks
  // below stop any use of a deleted object.
  g().events.doEvents();
  if (!self) return;
  // Taken before the activation so that waitWhileShown can see whether Form_Activate finished a
  // run.
  const int before = runs_;
  Form_Activate();
  if (self) waitWhileShown(before);
}

// Returns only once the window is hidden or deleted, pumping events between short sleeps so that
// the run and the buttons keep working.
void ProgressWindow::waitWhileShown(int runsBefore) {
  QPointer<ProgressWindow> self(this);
  // Without a screen nobody could close a window whose run has ended and left it open.
  if (isVisible() && runs_ != runsBefore && !ui::hasScreen()) hide();
  while (self && self->isVisible()) {
    g().events.doEvents();
    g().clock->sleep(1);
  }
}

void ProgressWindow::RenzokuExec() {
  const ProcessState& s = g();
  // The bottom-right corner of a work area that starts at the screen's origin.
  const int width = frameGeometry().width() * kTwipsPerPixel;
  const int height = frameGeometry().height() * kTwipsPerPixel;
  move(pixels(s.lngWorkWidth - width), pixels(s.lngWorkHeight - height));
  setWindowTitle(runCaption());
  repaint();
  // The window is moved and titled even while a run is under way; only the run itself is skipped.
  // Unlike runOnce, this run does not count in runs_.
  if (Flg != 0) return;
  Flg = 1;
  traceput(QStringLiteral(",(") + objectName() + QStringLiteral(")RenzokuExec　M000Sbn実行"));
  M000Sbn();
  traceput(QStringLiteral(",(") + objectName() + QStringLiteral(")RenzokuExec　M000Sbn完了"));
  Flg = 0;
}

void ProgressWindow::unload() { hide(); }

void ProgressWindow::setProgressText(const QString& panel, const QString& line) {
  VSE(0).setCaption(panel);
  // Q000F has no second line, so there the line text is dropped.
  if (auto* q001f = qobject_cast<Q001F*>(this)) q001f->lbl_Progress().setCaption(line);
}

void ProgressWindow::runOnce(bool traced) {
  // Flg makes a nested activation during the run return at once instead of starting a second run.
  if (Flg != 0) return;
  Flg = 1;
  if (intRunMode == 1) {
    // With no dllUpdate set, the activation does nothing but still counts as a finished run.
    if (dllUpdate) dllUpdate();
  } else {
    if (traced) traceput(QStringLiteral(",(Q000F)Form_Activate M000Sbn実行"));
    M000Sbn();
    if (traced) traceput(QStringLiteral(",(Q000F)Form_Activate　M000Sbn完了"));
  }
  Flg = 0;
  ++runs_;
}

void ProgressWindow::VSEBtn_MouseUp(int Index, int Button, int /*Shift*/, int X, int Y) {
  // Only the button codes 0 to 2 are expected; another code is reported as case 2, a wrong index
  // as case 1, and neither cancels.
  if (Button < 0 || Button > 2) {
    msgwarnSelect(QStringLiteral("vqmq000"), 2, QStringLiteral("vsebtn_mouseup"),
                  QStringLiteral("button"), QString::number(Button));
    return;
  }
  if (Button == 2) return;
  if (Index != 1) {
    msgwarnSelect(QStringLiteral("vqmq000"), 1, QStringLiteral("vsebtn_mouseup"),
                  QStringLiteral("index"), QString::number(Index));
    return;
  }
  // The run is cancelled only when the release falls on the button, as releasedOnButton decides
  // from X and Y.
  if (releasedOnButton(Button, X, Y, VSEBtn(1))) cancelRun();
}

void ProgressWindow::cancelRun() {
  // Lab0 -1 stands for the state the existing comment below describes; answering No leaves the run
  // going and changes nothing.
  if (currentLab0() == -1) {
    // The system part of the differential update is in: the escape backup no longer fits.
    g().boxes.beep();
    const int answer = g().boxes.show(
        QStringLiteral("既にｼｽﾃﾑの差分を実行しているので、ﾊﾞｯｸｱｯﾌﾟﾃﾞｰﾀは書き戻せません。\r"
                       "差分を中止しますか？\r\r"),
        ui::vbYesNo | ui::vbCritical | ui::vbDefaultButton2, QStringLiteral("ﾌｧｲﾙの上書きの確認"));
    if (answer == ui::vbNo) return;
  }
  // The run sees the cancel only through this flag; disabling the button keeps a second click from
  // logging a second cancel.
  g().intCancel = -1;
  VSE(0).setCaption(QStringLiteral("ｷｬﾝｾﾙ中..."));
  VSEBtn(1).setEnabled(false);
  M000LogAdd(static_cast<qint16>(operationCode()), QString(), QString(), QString(),
             QStringLiteral("ｷｬﾝｾﾙ実行"), QString(), 0);
}

// Neither the close box, Alt+F4 nor Escape closes the window: only unload() does.
void ProgressWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

// Left empty: QDialog's own reject would hide the window when Escape is pressed.
void ProgressWindow::reject() {}

Q000F::Q000F(int menteMode, int runMode) : ProgressWindow(menteMode, runMode) {
  setObjectName(QStringLiteral("Q000F"));
  setWindowTitle(QStringLiteral("中止"));
  auto* layout = owned<QVBoxLayout>(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ProgressPanel& panel = VSE(0);
  // The progress text in the middle, the button at the bottom.
  panel.box().insertStretch(0);
  panel.box().addStretch();
  panel.box().addWidget(&VSEBtn(1), 0, Qt::AlignHCenter);
  layout->addWidget(&panel);
  resize(pixels(kWidth), pixels(kQ000FHeight));

  // Load.
  VSEBtn(1).setVisible(intMenteMode != 1);
  // Every run starts clean: what the window set-up left behind is no failure of this run.
  g().intCancel = 0;
  g().intMainteErr = 0;
}

// Three cases: the sibling edition runs without trace lines, Lab12 2 only traces and waits for
// RenzokuExec, and every other case runs with trace lines.
void Q000F::Form_Activate() {
  if (siblingEdition()) {
    repaint();
    runOnce(false);
  } else if (currentLab12() == 2) {
    // A chained step runs from RenzokuExec.
    traceput(QStringLiteral(",(Q000F)Form_Activate"));
  } else {
    repaint();
    runOnce(true);
  }
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  CaptionLabel::mouseReleaseEvent(event);
  // A press that is dragged off the label before release is no click, as with a button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      onClick) {
    onClick();
  }
}

Q001F::Q001F(int menteMode, int runMode) : ProgressWindow(menteMode, runMode) {
  setObjectName(QStringLiteral("Q001F"));
  auto* layout = owned<QVBoxLayout>(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window's height follows the detail pane by code, not by the layout.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  buildStatusPanel();
  ProgressPanel& detail = VSE(0);
  // VSE(0) is the detail pane here; its height is fixed so that showing or hiding it changes the
  // window by exactly kDetailHeight.
  detail.setFixedHeight(pixels(kDetailHeight));
  ProgressPanel* buttons = vse_[2] = owned<ProgressPanel>(this);
  buttons->setFixedHeight(pixels(kButtonHeight));
  buttons->box().setContentsMargins(0, 2, 0, 2);
  buttons->box().addWidget(&VSEBtn(1), 0, Qt::AlignHCenter);
  layout->addWidget(&VSE(1));
  layout->addWidget(&detail);
  layout->addWidget(buttons);
  resize(pixels(kWidth), pixels(kQ001FHeight));
  Timer1.setInterval(1000);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  Timer1.start();

  // Load.
  VSEBtn(1).setVisible(intMenteMode != 1);
  traceput(QStringLiteral(",(Q001F)Load処理"));
  lbl_DisChange().setCaption(kShowDetail);
  detail.setVisible(false);
  // The pane starts hidden, so the window starts smaller by kDetailHeight; lbl_DisChange_Click
  // adds the same amount back and later takes it away again.
  resize(width(), height() - pixels(kDetailHeight));
  // Set before the file is read so that the default stays when the file is missing or unreadable.
  lblMainteName().setCaption(kDefaultName);
  readMainteName();
  readStatusRows();
  // Every run starts clean: what the window set-up left behind is no failure of this run.
  g().intCancel = 0;
  g().intMainteErr = 0;
}

void Q001F::buildStatusPanel() {
  ProgressPanel* panel = vse_[1] = owned<ProgressPanel>(this);
  panel->setFixedHeight(pixels(kStatusHeight));
  QVBoxLayout& box = panel->box();
  lblMainteName_ = owned<CaptionLabel>(QString(), panel);
  lblMainteName_->setAlignment(Qt::AlignCenter);
  box.addWidget(lblMainteName_);

  // Made without a parent; box.addLayout below gives it to the panel's layout.
  auto* grid = owned<QGridLayout>();
  grid->setHorizontalSpacing(2);
  const std::array<QString, 4> titles = {
      QStringLiteral("標 準 改 訂"), QStringLiteral("単 価 改 訂"), QStringLiteral("差 分 改 訂"),
      QStringLiteral("地 区 改 訂")};
  // Columns per row: 0 the image, 1 the title, 2 "【", 3 the count, 4 "/", 5 the maximum, 6 "】".
  // Row r = 1 puts its fixed labels in lbl_[3], lbl_[4] and lbl_[5].
  for (int r = 0; r < 4; ++r) {
    StatusRow& row = rows_[static_cast<std::size_t>(r)];
    row.Img_Arrow = picture(panel, QStyle::SP_ArrowRight);
    row.Img_Check = picture(panel, QStyle::SP_DialogApplyButton);
    row.txtMainte = owned<QLineEdit>(titles[static_cast<std::size_t>(r)], panel);
    row.txtMainte->setReadOnly(true);
    row.txtMainte->setFrame(false);
    row.txtMainte->setFocusPolicy(Qt::NoFocus);
    row.lblCnt = owned<CaptionLabel>(QString(), panel);
    row.lblMax = owned<CaptionLabel>(QString(), panel);
    grid->addWidget(row.Img_Arrow, r, 0);
    grid->addWidget(row.Img_Check, r, 0);
    grid->addWidget(row.txtMainte, r, 1);
    const std::array<QString, 3> fixed = {QStringLiteral("【"), QStringLiteral("/"),
                                          QStringLiteral("】")};
    const std::array<QLabel*, 3> counters = {row.lblCnt, row.lblMax, nullptr};
    for (int k = 0; k < 3; ++k) {
      CaptionLabel* label = lbl_[3 * r + k] =
          owned<CaptionLabel>(fixed[static_cast<std::size_t>(k)], panel);
      grid->addWidget(label, r, 2 + 2 * k);
      // The third fixed label has no counter after it, so column 7 stays empty.
      if (QLabel* counter = counters[static_cast<std::size_t>(k)]) {
        grid->addWidget(counter, r, 3 + 2 * k);
      }
    }
  }
  grid->setColumnStretch(1, 1);
  box.addLayout(grid);

  auto* line = owned<QFrame>(panel);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  box.addWidget(line);
  lbl_DisChange_ = owned<ClickLabel>(QString(), panel);
  lbl_DisChange_->setCursor(Qt::PointingHandCursor);
  lbl_DisChange_->onClick = [this] { handled([&] { lbl_DisChange_Click(); }); };
  box.addWidget(lbl_DisChange_);
  lbl_Progress_ = owned<CaptionLabel>(QString(), panel);
  lbl_Progress_->setObjectName(QStringLiteral("lbl_Progress"));
  lbl_Progress_->setAlignment(Qt::AlignCenter);
  QPalette palette = lbl_Progress_->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  lbl_Progress_->setPalette(palette);
  box.addWidget(lbl_Progress_);
  box.addStretch();
}

const Q001F::StatusRow& Q001F::row(int r) const {
  // Any row outside 0 to 3 is passed to noElement.
  if (r < 0 || r >= static_cast<int>(rows_.size())) {
    noElement(r);
  }
  return rows_[static_cast<std::size_t>(r)];
}

QLineEdit& Q001F::txtMainte(int r) const { return *row(r).txtMainte; }
QLabel& Q001F::Img_Arrow(int r) const { return *row(r).Img_Arrow; }
QLabel& Q001F::Img_Check(int r) const { return *row(r).Img_Check; }

void Q001F::markStatusRowDone(int r) {
  Img_Arrow(r).setVisible(false);
  Img_Check(r).setVisible(true);
}
void Q001F::setStatusRowCount(int r, const QString& count) { lblCnt(r).setCaption(count); }
CaptionLabel& Q001F::lblCnt(int r) const { return *row(r).lblCnt; }
CaptionLabel& Q001F::lblMax(int r) const { return *row(r).lblMax; }
CaptionLabel& Q001F::Lbl(int i) const { return element(lbl_, i); }

// The maker's source folder may describe the maintenance; the last line decides the name.
void Q001F::readMainteName() {
  // The command line gives the source folder without a trailing separator; without one the
  // file would never be found.
  QString folder = g().strMentePath;
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QString path = folder + QStringLiteral("MainteInfo.txt");
  QStringList lines;
  // Treated the same whether the file is missing or cannot be read: the default name stays and
  // only a trace line is written.
  if (fsofileexist(path) == 0 || !os::readCp932Lines(os::findExisting(path), &lines)) {
    traceput(QStringLiteral(",(Q001F)情報未取得：") + path);
    return;
  }
  traceput(QStringLiteral(",(Q001F)情報取得：") + path);
  // Each line sets the caption again, and a line whose first ":" field is not 種類 resets it to the
  // default. So "種類:X" shows X only when it is the last line read.
  for (const QString& line : lines) {
    const QString narrow = text::strconvNarrow(line);
    if (fieldget(narrow, QStringLiteral(":"), 1) == QStringLiteral("種類")) {
      lblMainteName().setCaption(fieldget(narrow, QStringLiteral(":"), 2));
    } else {
      lblMainteName().setCaption(kDefaultName);
    }
    g().events.doEvents();
  }
}

// One status file per maintenance kind, "code;count;done"; a kind without one counts as done.
void Q001F::readStatusRows() {
  // Rows 標準, 単価, 差分 and 地区 read the kind codes 1, 2, 0 and 6, the same codes runCaption gives to
  // Lab0; row 2, for example, reads MainteCnt0.txt.
  static constexpr std::array<int, 4> kCodes = {1, 2, 0, 6};
  for (int r = 0; r < 4; ++r) {
    const QString path = g().strAppPath + QStringLiteral("/MainteCnt") +
                         QString::number(kCodes[static_cast<std::size_t>(r)]) +
                         QStringLiteral(".txt");
    QStringList lines;
    if (fsofileexist(path) == 0 || !os::readCp932Lines(os::findExisting(path), &lines)) {
      traceput(QStringLiteral(",(Q001F)ﾒﾝﾃﾅﾝｽ状況情報 未取得：") + path);
      Img_Arrow(r).setVisible(false);
      Img_Check(r).setVisible(true);
      continue;
    }
    traceput(QStringLiteral(",(Q001F)ﾒﾝﾃﾅﾝｽ状況情報取得：") + path);
    // The last line decides. A third field of "0" marks the kind pending, with the arrow shown and
    // the formatted second field only as the maximum; any other value marks it done and shows that
    // field as both count and maximum.
    for (const QString& line : lines) {
      const QString count =
          text::format(fieldget(line, QStringLiteral(";"), 2), QStringLiteral("@@@@@"));
      const bool pending = fieldget(line, QStringLiteral(";"), 3) == QLatin1String("0");
      Img_Arrow(r).setVisible(pending);
      Img_Check(r).setVisible(!pending);
      if (!pending) lblCnt(r).setCaption(count);
      lblMax(r).setCaption(count);
      g().events.doEvents();
    }
  }
}

void Q001F::Form_Activate() {
  // In the other editions the run comes from RenzokuExec.
  if (!siblingEdition()) return;
  repaint();
  runOnce(false);
}

// Like showModal, but without application modality or an owner window; only a std::exception is
// caught.
void Q001F::EmulateModal() {
  QPointer<Q001F> self(this);
  try {
    show();
    g().events.doEvents();
    if (!self) return;
    const int before = runs_;
    Form_Activate();
    if (self) waitWhileShown(before);
  } catch (const std::exception&) {
    // The caller goes on as if the window had closed.
  }
}

void Q001F::lbl_DisChange_Click() {
  const QString caption = lbl_DisChange().Caption();
  // The caption holds the pane's state; a caption that is neither text leaves both the pane and
  // the window size unchanged.
  if (caption == kShowDetail) {
    lbl_DisChange().setCaption(kHideDetail);
    VSE(0).setVisible(true);
    resize(width(), height() + pixels(kDetailHeight));
  } else if (caption == kHideDetail) {
    lbl_DisChange().setCaption(kShowDetail);
    VSE(0).setVisible(false);
    resize(width(), height() - pixels(kDetailHeight));
  }
}

// Switches the text between black and the window's background colour, so the progress line blinks
// and is invisible every second tick. A text colour other than black turns black on the next tick.
void Q001F::Timer1_Timer() {
  QPalette palette = lbl_Progress().palette();
  const bool black = palette.color(QPalette::WindowText) == QColor(Qt::black);
  palette.setColor(QPalette::WindowText,
                   black ? this->palette().color(QPalette::Window) : QColor(Qt::black));
  lbl_Progress().setPalette(palette);
}

ProgressWindow& loadProgress(int intMenteMode, int intRunMode) {
  std::unique_ptr<ProgressWindow> window;
  // A DLL update (run mode 1) always gets Q000F, whatever statusFileEdition says.
  if (intRunMode != 1 && statusFileEdition()) {
    window = std::make_unique<Q001F>(intMenteMode, intRunMode);
  } else {
    window = std::make_unique<Q000F>(intMenteMode, intRunMode);
  }
  ProgressWindow& ref = *window;
  // Moving the window into frmProgress destroys any window loaded before. The returned reference
  // stays valid only as long as frmProgress holds this window.
  g().frmProgress = std::move(window);
  return ref;
}

// nullptr when nothing is loaded, or when frmProgress holds an object that is not a
// ProgressWindow.
ProgressWindow* progressWindow() { return qobject_cast<ProgressWindow*>(g().frmProgress.get()); }

}  // namespace vqm
