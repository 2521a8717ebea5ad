#include "startup/startmodes.h"

#include "common/edition.h"
#include "common/logs.h"
#include "common/programs.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000put.h"
#include "runcontrol/m000sbn.h"
#include "runcontrol/q000f.h"

#include "text/convert.h"

namespace vqm {
namespace {

const QString kTitle = QStringLiteral("確認");
const QString kCrLf = QStringLiteral("\r\n");
const QString kShosai = QStringLiteral("Mainte.Shosai");
constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;

// "Mainte.Run" is read at most this many times, kPollMs apart.
constexpr int kPollLimit = 60;
constexpr int kPollMs = 500;

// The window's event loop takes over; the process ends with exitCode once the window goes.
MainResult continueWithWindow(int exitCode = 0) { return {false, exitCode}; }

int registryItem(const QString& section, int item, int mode, QString* msg = nullptr) {
  int err = 0;
  QString key = QString::number(item);
  QString text;
  registry(mainWindow(), section, key, mode, err, false, text);
  if (msg != nullptr) *msg = text;
  return err;
}

// A chained step needs the lock row that its starter took.
bool chainedStepAllowed() {
  traceput(QStringLiteral(",[Main]　連続起動"));
  if (!Process_LockChk(QStringLiteral("Maintenance"), QString())) {
    const QString text = QStringLiteral("メンテナンス実行中の状態になっていません。");
    guarded([&] { M000LogAdd(1, QString(), QString(), QString(), QString(), text, 1); });
    g().boxes.beep();
    g().boxes.show(
        text + QLatin1Char('\r') + QStringLiteral("当社サポート担当までご連絡ください。"),
        ui::vbOKOnly | ui::vbExclamation, kTitle);
    return false;
  }
  g().strMainte[99] = QStringLiteral("0");
  registryItem(kShosai, 3, kRegWrite);  // Renzoku.Retry; a failure does not stop the step
  return true;
}

// The check-only start: the main program asks through "Mainte.Run" and waits for the
// operation in "Mainte.End". False when the main window is to be shown.
bool checkOnly(M000F& window) {
  traceput(QStringLiteral(",[Main]　チェックのみ"));
  ProcessState& s = g();
  bool asked = false;
  for (int tries = 0; tries <= kPollLimit; ++tries) {
    registryItem(QStringLiteral("Mainte"), 50, kRegRead);
    if (!s.strMainte[50].isEmpty()) {
      asked = true;
      break;
    }
    s.events.doEvents();
    s.clock->sleep(kPollMs);
  }
  if (!asked) {
    traceput(QStringLiteral(",[Main]　チェックのみ　通信 不確立"));
    return true;
  }
  if (M000Put()) {
    s.strMainte[51] = QString::number(window.Lab0);
    registryItem(QStringLiteral("Mainte"), 51, kRegWrite);
    return true;
  }
  window.Lab12 = 1;
  window.show();
  return false;
}

void chainFailure(const QString& head) {
  g().boxes.beep();
  g().boxes.show(head + kCrLf + QStringLiteral("ﾒﾝﾃﾅﾝｽを途中で終了します。") + kCrLf +
                     g().panel.Label(10).Caption() + QStringLiteral("まで正常に終了しました。"),
                 kErrorBox, kTitle);
}

// The bit of the finished job in "Renzoku".
qint64 jobBit(int operation) {
  if (operation == 0) return 4;
  if (operation == 6) return 32;
  return operation;
}

// Without VqD.exe the chain cannot go on: that is logged, and the lock row that the chain's
// starter took is let go, so that the suite is not left waiting for a maintenance that ended.
// Where no screen shows the log, the run's failure records go to the terminal, as those of a
// step that stopped do.
void companionNotStarted(const M000F& window) {
  ProcessState& s = g();
  const QString text = QStringLiteral("VqD.exe") + QStringLiteral("の起動に失敗しました。");
  traceput(QStringLiteral(",[Main]　") + text);
  guarded([&] { logput(0, text); });
  // The run has closed the maintenance log.
  int err = 0;
  QString msg;
  db::Recordset& log = s.rsSlot[slotLog];
  if (!log.isSet() || !log.isOpen()) {
    const db::Database& d = s.dbSlot[slotLog];
    if (!d.isSet() || !d.isOpen()) {
      dbopen(s.strAppPath + QStringLiteral("/Vqm.Mdb"), slotLog, false, err, false, msg);
    }
    if (err == 0) rsopen(QStringLiteral("T000"), slotLog, slotLog, err, false, msg);
  }
  bool logged = false;
  if (err == 0) {
    guarded([&] {
      M000LogAdd(static_cast<qint16>(window.Lab0), QString(), QString(), QString(),
                 QStringLiteral("ｴﾗｰ発生"), text, 1);
      logged = true;
    });
  }
  QString owner;
  Process_UnLock(QStringLiteral("Maintenance"), owner);
  if (s.boxes.canAsk()) return;
  if (logged) {
    printFailures();
  } else {
    printFailure(text);
  }
}

// A chained step ended normally: its job is done and VqD.exe starts the next one.
MainResult nextChainStep(M000F& window) {
  ProcessState& s = g();
  QString msg;
  if (registryItem(kShosai, 0, kRegRead, &msg) != 0) {
    chainFailure(QStringLiteral("ﾚｼﾞｽﾄﾘからの連続実行情報の取得に失敗しました。"));
    unloadM000F();
    return endProcess(1);
  }
  traceput(QStringLiteral(",[Main]　連続実行(") + QString::number(window.Lab0) + QLatin1Char(')'));
  const qint64 bit = jobBit(window.Lab0);
  const auto jobs = static_cast<qint64>(text::val(s.strMainte[99]));
  if ((jobs & bit) == bit) {
    s.strMainte[99] = QString::number(jobs & ~bit);
    if (registryItem(kShosai, 0, kRegWrite, &msg) != 0) {
      chainFailure(QStringLiteral("ﾚｼﾞｽﾄﾘへの連続実行情報の書き込みに失敗しました。"));
      unloadM000F();
      return endProcess(1);
    }
  }
  traceput(QStringLiteral(",[Main]　連続実行 VQD起動 (") + s.strAppPath +
           QStringLiteral("/VqD.exe　-1)"));
  // A job that reads the exit code learns that the chain stopped here.
  const bool started = startSuiteProgram(QStringLiteral("VqD.exe"), {QStringLiteral("-1")});
  if (!started) companionNotStarted(window);
  unloadM000F();
  return endProcess(started ? 0 : 1);
}

// An unattended resume (operation -1) or a chained step ("r").
MainResult unattendedRun(M000F& window) {
  ProcessState& s = g();
  traceput(QStringLiteral(",[Main]　連続実行1"));
  window.setEnabled(false);
  ProgressWindow& progress = loadProgress(window.Lab0);
  progress.setWindowTitle(QStringLiteral("ﾒﾝﾃﾅﾝｽ実行中"));
  if (siblingEdition()) {
    if (auto* q001f = qobject_cast<Q001F*>(&progress)) {
      q001f->EmulateModal();
    } else {
      progress.showModal(&window);
    }
  } else if (window.Lab12 == 2) {
    progress.show();
    progress.RenzokuExec();
  } else {
    progress.showModal(&window);
  }
  if (!progress.isVisible()) s.frmProgress.reset();
  traceput(QStringLiteral(",[Main]　連続実行2　(") + QString::number(window.Lab12) +
           QStringLiteral(") 中止=") + QString::number(s.intCancel));
  window.setEnabled(true);

  if (window.Lab12 != 2 || s.intCancel != 0) {
    // A chained step or a resume that did not end normally has set intCancel.
    const int exitCode = s.intCancel != 0 ? 1 : 0;
    if (siblingEdition()) {
      traceclose();
      return endProcess(exitCode);
    }
    // The user sees where the chain stopped, or the resume's window; with nobody to see it (no
    // screen), the process ends with the run's outcome instead of waiting for ever.
    if (!s.boxes.canAsk()) {
      unloadM000F();
      return endProcess(exitCode);
    }
    if (window.Lab12 == 2) window.show();
    // Whoever started it learns the outcome from the exit code, the window seen or not.
    return window.isVisible() ? continueWithWindow(exitCode) : endProcess(exitCode);
  }
  return nextChainStep(window);
}

}  // namespace

MainResult startmode(std::optional<ui::BusyCursor>& hourglass) {
  M000F& window = *mainWindow();
  switch (window.Lab12) {
    case 2:
      if (!chainedStepAllowed()) {
        unloadM000F();
        traceclose();
        return endProcess(1);
      }
      break;
    case 3:
      if (checkOnly(window)) {
        unloadM000F();
        return endProcess(0);
      }
      break;
    default:
      traceput(QStringLiteral(",[Main]　通常 詳細設定"));
      window.show();
      break;
  }
  hourglass.reset();

  if (window.Lab0 == -1 || window.Lab12 == 2) return unattendedRun(window);
  return window.isVisible() ? continueWithWindow() : endProcess(0);
}

}  // namespace vqm
