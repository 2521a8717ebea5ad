#include "syssettings/m000sys.h"

#include "common/logs.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {
namespace {

constexpr qint16 kTankaKind = 2;
// The unit-price pattern rows of T230; the rows below and above belong to other data.
constexpr qint32 kFirstPattern = 100000;
constexpr qint32 kPastPatterns = 10000000;
const QString kTable = QStringLiteral("T230");

void record(const QString& subject1, const QString& subject2, const QString& action,
            const QString& message, qint16 status) {
  M000LogAdd(kTankaKind, subject1, subject2, QString(), action, message, status);
}

// A failure of one database step: its record, and the code left for the run controller.
void failed(int code, const QString& subject2, const QString& action, const QString& msg) {
  record(g().strUserFile, subject2, action, QString::number(code) + QLatin1Char('=') + msg, 1);
  g().intMainteErr = code;
}

bool inRange(const db::Recordset& rs) {
  const qint64 no = rs.value(QStringLiteral("L000")).toLongLong();
  return no >= kFirstPattern && no < kPastPatterns;
}

// Clears the flag of the current row; false when the row could not be written.
bool clearRow(db::Recordset& rs) {
  int err = 0;
  QString msg;
  rsedit(slotUser, err, false, msg);
  if (err != 0) return false;
  try {
    rs.setValue(QStringLiteral("L001"), 0);
  } catch (const db::DbError&) {
    rs.cancelUpdate();
    return false;
  }
  rsupdate(slotUser, err, false, msg);
  if (err == 0) return true;
  // The row keeps what it held; the walk goes on with the next one.
  if (rs.editMode() != db::EditMode::None) rs.cancelUpdate();
  return false;
}

void clearPatterns() {
  db::Recordset& rs = g().rsSlot[slotUser];
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">="), {kFirstPattern});
  if (rs.noMatch()) return;
  for (; !rs.eof() && inRange(rs); rs.moveNext()) {
    if (!clearRow(rs)) {
      record(QString(), QString(), QStringLiteral("単価ﾊﾟﾀｰﾝ初期値ｸﾘｱ"),
             QStringLiteral("書き込み失敗"), 1);
      g().intMainteErr = -14;
    }
  }
}

void closeTable() {
  int err = 0;
  QString msg;
  rsclose(slotUser, err, false, msg);
  if (err != 0) failed(-13, kTable, QStringLiteral("ｸﾛｰｽﾞ"), msg);
}

void closeFile() {
  int err = 0;
  QString msg;
  dbclose(slotUser, err, false, msg);
  if (err != 0) failed(-12, QString(), QStringLiteral("ｸﾛｰｽﾞ"), msg);
}

// The walk with the table open; whatever raises in it, the table and the file are closed
// before the error goes on to the run controller.
void clearOpenTable() {
  try {
    clearPatterns();
  } catch (...) {
    QString msg;
    int err = 0;
    rsclose(slotUser, err, false, msg);
    dbclose(slotUser, err, false, msg);
    throw;
  }
  closeTable();
}

}  // namespace

void M000TanClr() {
  ProcessState& s = g();
  if (s.intCancel != 0) return;
  setProgressText(QStringLiteral("単価ﾊﾟﾀｰﾝ初期値ｸﾘｱ中..."));
  s.events.doEvents();
  record(QString(), QString(), QStringLiteral("単価ﾊﾟﾀｰﾝ初期値ｸﾘｱ 開始"), QString(), 0);
  int err = 0;
  QString msg;
  dbopen(s.strUserFile, slotUser, false, err, false, msg);
  if (err != 0) {
    // Nothing was opened: nothing to reset and nothing to close.
    failed(-10, QString(), QStringLiteral("ｵｰﾌﾟﾝ"), msg);
  } else {
    msg.clear();
    rsopen(kTable, slotUser, slotUser, err, false, msg);
    if (err != 0) {
      failed(-11, kTable, QStringLiteral("ｵｰﾌﾟﾝ"), msg);
    } else {
      clearOpenTable();
    }
    closeFile();
  }
  record(QString(), QString(), QStringLiteral("単価ﾊﾟﾀｰﾝ初期値ｸﾘｱ 終了"), QString(), 0);
}

}  // namespace vqm
