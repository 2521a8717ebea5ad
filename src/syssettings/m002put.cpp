#include "syssettings/m002.h"

#include "syssettings/phasetime.h"

#include "common/logs.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {
namespace {

constexpr qint16 kTankaKind = 2;
const QString kTag = QStringLiteral("[m002Put]");
const QString kTable = QStringLiteral("S000");

// Ends the transaction of the store after a failure has been recorded: nothing of it is kept.
struct Abandoned {};

void trace(const QString& text) { traceput(QLatin1Char(',') + kTag + text); }

void both(const QString& text) {
  trace(text);
  logput(0, kTag + text);
}

void failed(int code, const QString& action, const QString& table, const QString& key, int err,
            const QString& msg) {
  M000LogAdd(kTankaKind, g().strSysDbPath[0], table, key, action,
             QString::number(err) + QLatin1Char('=') + msg, 1);
  g().intMainteErr = code;
}

db::Recordset& settingRows() { return g().rsSlot[slotSys]; }

// Manual mode: the settings grids hold the whole wanted set, so the stored base-price and
// rental-price rows go first.
void clearSettings() {
  both(QStringLiteral("ｼｽﾃﾑ設定ｸﾘｱ"));
  db::Recordset& rs = settingRows();
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">"), {QStringLiteral("X")});
  if (rs.noMatch()) return;
  for (; !rs.eof(); rs.moveNext()) {
    const QString key = rs.value(QStringLiteral("A000")).toString();
    const QString head = key.left(4);
    if (head == QLatin1String("X110") || head == QLatin1String("X120")) {
      int err = 0;
      QString msg;
      rsdelete(slotSys, err, false, msg);
      if (err != 0) {
        failed(-4, QStringLiteral("ﾚｺｰﾄﾞの削除"), kTable, key, err, msg);
        throw Abandoned{};
      }
    } else if (head >= QLatin1String("Y")) {
      break;
    }
  }
}

void addSetting(int tab, int number, const QString& path, const QString& tableId) {
  int err = 0;
  QString msg;
  rsaddnew(slotSys, err, false, msg);
  if (err != 0) {
    failed(-3, QStringLiteral("ﾚｺｰﾄﾞの追加"), kTable, QString(), err, msg);
    throw Abandoned{};
  }
  db::Recordset& rs = settingRows();
  rs.setValue(QStringLiteral("A000"), settingKey(tab, number));
  rs.setValue(QStringLiteral("A010"), settingTitle(tab, number));
  rs.setValue(QStringLiteral("A011"), path);
  rs.setValue(QStringLiteral("A012"), tableId);
  rsupdate(slotSys, err, false, msg);
  if (err != 0) {
    failed(-2, QStringLiteral("ﾚｺｰﾄﾞの更新"), kTable, QString(), err, msg);
    throw Abandoned{};
  }
}

// Each stored row takes the first number no stored row of its kind holds, so that a gap left
// by an earlier removal is filled and no key is ever taken twice.
void storeTab(const ui::Sheet& settings, int tab) {
  const QString rows = QString::number(settings.MaxRows());
  both(QStringLiteral("ｼｽﾃﾑ設定開始(") + rows + QLatin1Char(')'));
  int number = firstFreeSettingNumber(tab, 0);
  for (int row = 1; row <= settings.MaxRows(); ++row) {
    const QString tableId = settings.GetText(3, row);
    const QString path = settings.GetText(4, row);
    if (path.isEmpty()) continue;
    addSetting(tab, number, path, tableId);
    setProgressText(QStringLiteral("システム設定中... (") + QString::number(row) +
                    QLatin1Char('/') + rows + QLatin1Char(')'));
    g().events.doEvents();
    trace(QStringLiteral("ｼｽﾃﾑ設定　") + path + QLatin1Char('[') + tableId + QLatin1Char(']'));
    number = firstFreeSettingNumber(tab, number + 1);
  }
}

void store(const M002Screen& screen) {
  if (!g().blnSysAuto) clearSettings();
  for (const int tab : {kBaseTab, kRentalTab}) storeTab(screen.grids.SS0.at(tab), tab);
}

// Candidates of a tab were taken into its settings grid.
bool taken(const M002Screen& screen) {
  const SettingGrids& grids = screen.grids;
  return grids.SS[kBaseTab].DataRowCnt() < screen.TanSS0 ||
         grids.SS0[kBaseTab].DataRowCnt() > screen.TanSS1 ||
         grids.SS[kRentalTab].DataRowCnt() < screen.SonSS0 ||
         grids.SS0[kRentalTab].DataRowCnt() > screen.SonSS1;
}

void closeSettings() {
  int err = 0;
  QString msg;
  rsclose(slotSys, err, false, msg);
  if (err != 0) failed(-12, QStringLiteral("ｸﾛｰｽﾞ"), kTable, QString(), err, msg);
  err = 0;
  msg.clear();
  dbclose(slotSys, err, false, msg);
  if (err != 0) failed(-12, QStringLiteral("ｸﾛｰｽﾞ"), QString(), QString(), err, msg);
}

// The cancel button of Q000F stays off while the settings are written.
class CancelOff {
 public:
  CancelOff() : window_(progress()) {
    if (window_ != nullptr && !window_->hasStatusRows()) {
      window_->setCancelEnabled(false);
    } else {
      window_ = nullptr;
    }
  }
  ~CancelOff() {
    if (window_ != nullptr) window_->setCancelEnabled(true);
  }
  CancelOff(const CancelOff&) = delete;
  CancelOff& operator=(const CancelOff&) = delete;

 private:
  Progress* window_;
};

// The whole store is one transaction of the system database: after a failure S000 holds the
// settings as they were, so that no registration is lost half-way.
bool storeAtOnce(const M002Screen& screen) {
  const CancelOff cancelOff;
  try {
    g().dbSlot[slotSys].transaction([&] { store(screen); });
  } catch (const Abandoned&) {
    return false;
  }
  return true;
}

void dropPendingRecord() {
  db::Recordset& rs = settingRows();
  if (rs.isSet() && rs.isOpen() && rs.editMode() != db::EditMode::None) rs.cancelUpdate();
}

}  // namespace

void m002Put(const M002Screen& screen) {
  both(QStringLiteral("ｼｽﾃﾑ設定保存"));
  const QDateTime start = phaseStart();
  bool stored = false;
  try {
    stored = storeAtOnce(screen);
  } catch (const text::RuntimeError& e) {
    // Recorded here as the step that applies the settings records it: the window's "OK"
    // calls this from an event handler, which no error may leave.
    M000LogAdd(kTankaKind, QString(), QString(), QString(), QStringLiteral("ｼｽﾃﾑ設定"),
               e.description(), 1);
    g().intMainteErr = e.number();
  }
  dropPendingRecord();
  logput(0, kTag + QStringLiteral("ｼｽﾃﾑ設定 終了"));
  if (stored && taken(screen)) g().blnTankaChange = true;
  trace(QStringLiteral("ｼｽﾃﾑ設定完了(") + phaseSeconds(start) + QStringLiteral("秒)"));
  closeSettings();
}

}  // namespace vqm
