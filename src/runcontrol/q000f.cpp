#include "runcontrol/q000f.h"

#include "runcontrol/m000f.h"
#include "runcontrol/m000sbn.h"
#include "startup/dllupdate.h"
#include "startup/logs.h"
#include "startup/state.h"

#include "os/screen.h"
#include "ui/msgbox.h"

#include <QCloseEvent>
#include <QWindow>

namespace vqm {
namespace {

bool modalEdition() {
  const int k = g().ProKubu;
  return k == 3 || k == 9 || k == 15 || k == 18;
}

int currentLab0() { return mainWindow() != nullptr ? mainWindow()->Lab0 : 0; }
int currentLab12() { return mainWindow() != nullptr ? mainWindow()->Lab12 : 0; }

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

}  // namespace

ProgressWindow::ProgressWindow(int menteMode, int runMode)
    : intRunMode(runMode), intMenteMode(menteMode), layout_(this) {
  setWindowTitle(QStringLiteral("中止"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  VSE0.setAlignment(Qt::AlignCenter);
  VSEBtn1.setText(QStringLiteral("ｷｬﾝｾﾙ"));
  layout_.addWidget(&VSE0);
  layout_.addWidget(&VSEBtn1, 0, Qt::AlignHCenter);
  resize(5595 / os::kTwipsPerPixel, 1515 / os::kTwipsPerPixel);
  // Load: a standard revision cannot be cancelled.
  VSEBtn1.setVisible(intMenteMode != 1);
  g().intCancel = 0;
}

void ProgressWindow::showModal(QWidget* owner) {
  setWindowModality(Qt::ApplicationModal);
  // Stacked above the owner without belonging to it: each window has its own lifetime.
  if (owner != nullptr && owner->windowHandle() != nullptr) {
    winId();
    windowHandle()->setTransientParent(owner->windowHandle());
  }
  show();
  g().events.doEvents();
  activate();
  waitWhileShown();
}

void ProgressWindow::waitWhileShown() {
  if (!isVisible()) return;
  if (!ui::hasScreen()) {
    hide();
    return;
  }
  while (isVisible()) {
    g().events.doEvents();
    g().clock->sleep(1);
  }
}

void ProgressWindow::RenzokuExec() {
  const ProcessState& s = g();
  // The bottom-right corner of a work area that starts at the screen's origin.
  const int right = s.lngWorkWidth / os::kTwipsPerPixel;
  const int bottom = s.lngWorkHeight / os::kTwipsPerPixel;
  move(right - frameGeometry().width(), bottom - frameGeometry().height());
  setWindowTitle(runCaption());
  repaint();
  if (Flg != 0) return;
  Flg = 1;
  const QString name =
      QString::fromLatin1(metaObject()->className()).section(QStringLiteral("::"), -1);
  traceput(QStringLiteral(",(") + name + QStringLiteral(")RenzokuExec　M000Sbn実行"));
  M000Sbn();
  traceput(QStringLiteral(",(") + name + QStringLiteral(")RenzokuExec　M000Sbn完了"));
  Flg = 0;
}

void ProgressWindow::unload() { hide(); }

void ProgressWindow::runOnce(bool traceAround) {
  if (Flg != 0) return;
  Flg = 1;
  if (intRunMode == 1) {
    dllupdaterun();
  } else {
    if (traceAround) traceput(QStringLiteral(",(Q000F)Form_Activate M000Sbn実行"));
    M000Sbn();
    if (traceAround) traceput(QStringLiteral(",(Q000F)Form_Activate　M000Sbn完了"));
  }
  Flg = 0;
}

// Only closing by code goes through; the close box and Escape do nothing.
void ProgressWindow::closeEvent(QCloseEvent* event) {
  if (event->spontaneous()) event->ignore();
}

void ProgressWindow::reject() {}

void Q000F::activate() {
  repaint();
  if (modalEdition()) {
    runOnce(false);
  } else if (currentLab12() == 2) {
    // A chained step runs from RenzokuExec.
    traceput(QStringLiteral(",(Q000F)Form_Activate"));
  } else {
    runOnce(true);
  }
}

void Q001F::activate() {
  repaint();
  if (modalEdition()) runOnce(false);
}

void Q001F::EmulateModal() {
  show();
  g().events.doEvents();
  activate();
  waitWhileShown();
}

ProgressWindow& loadProgress(int intMenteMode, int intRunMode) {
  const int k = g().ProKubu;
  std::unique_ptr<ProgressWindow> window;
  if (intRunMode != 1 && (k == 15 || k == 18)) {
    window = std::make_unique<Q001F>(intMenteMode, intRunMode);
  } else {
    window = std::make_unique<Q000F>(intMenteMode, intRunMode);
  }
  ProgressWindow& ref = *window;
  g().frmProgress = std::move(window);
  return ref;
}

ProgressWindow* progressWindow() { return qobject_cast<ProgressWindow*>(g().frmProgress.get()); }

}  // namespace vqm
