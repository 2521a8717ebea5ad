#include "syssettings/m000sys.h"

#include "syssettings/m002.h"
#include "syssettings/m002f.h"

#include "common/logs.h"
#include "common/panel.h"
#include "common/placement.h"
#include "common/progress.h"
#include "common/state.h"

namespace vqm {
namespace {

constexpr qint16 kTankaKind = 2;
const QString kAction = QStringLiteral("ｼｽﾃﾑ設定");
const QString kTag = QStringLiteral("[M000Sys02]　");

// The editions whose users leave the choice of data sets to the tool.
bool automaticEdition(int edition) {
  return edition == 3 || edition == 9 || edition == 15 || edition == 18;
}

qint16 runStatus() { return g().intMainteErr == 0 ? 0 : 1; }

void record(const QString& action, const QString& message, qint16 status) {
  M000LogAdd(kTankaKind, QString(), QString(), QString(), action, message, status);
}

// A runtime error is recorded and the step goes on with what follows.
template <typename Step>
void guarded(Step&& step) {
  try {
    step();
  } catch (const text::RuntimeError& e) {
    record(kAction, e.description(), 1);
    g().intMainteErr = e.number();
  }
}

// The cancel button of Q000F; Q001F keeps its own.
void cancelButton(bool enabled) {
  Progress* p = progress();
  if (p != nullptr && !p->hasStatusRows()) p->setCancelEnabled(enabled);
}

void showWindow(M002Screen& screen) {
  M002F window(screen, g().frmProgress.get());
  forml(&window, QStringLiteral("Mainte.M002"));
  // Without a screen nobody can choose: the window is not shown and counts as cancelled.
  g().boxes.exec(window);
}

void takeCandidates(M002Screen& screen, bool automatic) {
  const SettingGrids& grids = screen.grids;
  if (automatic && grids.SS[kBaseTab].MaxRows() >= 1) {
    traceput(QLatin1Char(',') + kTag + QStringLiteral("全てシステム設定 (ProKubu=") +
             QString::number(g().ProKubu) + QLatin1Char(')'));
    logput(0, kTag + kTag + QStringLiteral("全てシステム設定"));
    guarded([&] { m002btn(screen, 5, kBaseTab); });
  }
  // The rental data sets are few: they are all taken in both modes.
  if (grids.SS[kRentalTab].MaxRows() >= 1) guarded([&] { m002btn(screen, 5, kRentalTab); });
}

void apply(M002Screen& screen, bool automatic) {
  if (!automatic) {
    traceput(QLatin1Char(',') + kTag + QStringLiteral("システム設定を行う"));
    logput(0, kTag + kTag + QStringLiteral("システム設定を手動で行う"));
    showWindow(screen);
    return;
  }
  const QString text = QStringLiteral("設定画面を表示せず、システム設定を行う");
  traceput(QLatin1Char(',') + kTag + text);
  logput(0, kTag + text);
  const int candidates = screen.grids.SS[kBaseTab].DataRowCnt();
  if (screen.TanSS0 == 0 || candidates != screen.TanSS0) {
    guarded([&] { storeWithinLimits(screen); });
  } else {
    // The base candidates could not be taken: the user chooses them.
    showWindow(screen);
  }
}

}  // namespace

void M000Sys02(int ind) {
  ProcessState& s = g();
  PanelModel& f = s.panel;
  const int rows = f.SS(ind).MaxRows();
  if (rows == 1) {
    // Only the grid's empty entry row: the revision brought no file.
    traceput(QLatin1Char(',') + kTag + QStringLiteral("ｼｽﾃﾑ設定しない(") +
             QString::number(rows - 1) + QLatin1Char(')'));
    return;
  }
  const int update = f.Check7(2).value();
  if (update == 0) {
    traceput(QLatin1Char(',') + kTag + QStringLiteral("ｼｽﾃﾑ設定しない (設定=") +
             QString::number(update) + QLatin1Char(')'));
    return;
  }
  const QString busy = QStringLiteral("システム設定...");
  if (Progress* p = progress()) p->setProgressText(busy, busy);
  cancelButton(false);
  s.events.doEvents();
  record(QStringLiteral("ｼｽﾃﾑ設定　開始"), QString(), runStatus());

  const bool automatic = automaticEdition(s.ProKubu);
  s.blnSysAuto = automatic;
  logput(0, automatic ? QStringLiteral("[M000sys02]　ｼｽﾃﾑ設定自動ﾓｰﾄﾞ")
                      : QStringLiteral("[M000sys02]　ｼｽﾃﾑ設定手動ﾓｰﾄﾞ"));
  M002Screen screen;
  guarded([&] { m002Get(screen); });
  const SettingGrids& grids = screen.grids;
  screen.TanSS0 = grids.SS[kBaseTab].DataRowCnt();
  screen.TanSS1 = grids.SS0[kBaseTab].DataRowCnt();
  screen.SonSS0 = grids.SS[kRentalTab].DataRowCnt();
  screen.SonSS1 = grids.SS0[kRentalTab].DataRowCnt();
  takeCandidates(screen, automatic);
  cancelButton(true);
  apply(screen, automatic);

  if (screen.Cancel) {
    record(kAction, QStringLiteral("ｼｽﾃﾑ設定はｷｬﾝｾﾙされました。"), runStatus());
  }
  record(QStringLiteral("ｼｽﾃﾑ設定　終了"), QString(), runStatus());
}

}  // namespace vqm
