/*
 * Empties one entry of the M900 key-value list on selected rows of T114 and T154 in the target
 * database, unless the call has already failed. m200ResetSpecialRows picks the passes from
 * call.intDelHantei. Each resetPass opens the table into source position 7, walks the rows of book
 * 0 whose code starts with the table's letter, rewrites M900 on each of them, and closes the
 * table. Errors go into call.lngErr and are logged through M200Log, so a failed first pass makes
 * the second return at once.
 */
#include "hierarchy_core/m200reset.h"

#include "hierarchy_core/m200call.h"

#include "hierarchy_parts/m200log.h"

#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

namespace vqm {

namespace {

// The slot of the reset's table: position 7 of the source group, which nothing else uses.
constexpr std::size_t kResetPosition = 7;

// Each constant names the table, the code letter of its rows, the M900 key to empty, and the
// subject shown in log lines.
struct SpecialRows {
  const char16_t* table;
  const char16_t* letter;  // the codes of the rows begin with it
  const char16_t* entry;   // the M900 entry removed
  const char16_t* subject;
};

constexpr SpecialRows kProducts{u"T114", u"E", u"特殊製品設定", u"特殊製品"};
constexpr SpecialRows kLabourDates{u"T154", u"C", u"歩掛年月日", u"歩掛年月日"};

bool inRange(int rsslot, const QString& letter) {
  // A row at end of file ends the walk before any field is read.
  const db::Recordset& rs = g().rsSlot[static_cast<std::size_t>(rsslot)];
  if (rs.eof()) return false;
  return snull(rsslot, QStringLiteral("L000")).toInt() == 0 &&
         snull(rsslot, QStringLiteral("A000")).toString().startsWith(letter);
}

// false when the row could not be written (recorded; the pass ends).
bool resetRow(M200Call& call, int rsslot, const SpecialRows& rows) {
  const QString table = QString::fromUtf16(rows.table);
  const QString subject = QString::fromUtf16(rows.subject);
  // The row must be in edit mode before the M900 value is set.
  rsedit(rsslot, call.lngErr, false, call.strErrMsg);
  if (call.lngErr != 0) {
    M200Log(call.lngErr, subject, table, QString(), QStringLiteral("変更失敗"), call.strErrMsg);
    return false;
  }
  QString list = snull(rsslot, QStringLiteral("M900")).toString();
  // The key keeps its place in the list with an empty value.
  keyvalset(list, QString::fromUtf16(rows.entry), QString());
  db::Recordset& rs = g().rsSlot[static_cast<std::size_t>(rsslot)];
  rs.setValue(QStringLiteral("M900"), list);
  rsupdate(rsslot, call.lngErr, false, call.strErrMsg);
  if (call.lngErr != 0) {
    // Discards the pending edit so the slot is not left mid-update after the failure.
    rs.cancelUpdate();
    M200Log(call.lngErr, subject, table, QString(), QStringLiteral("更新失敗"), call.strErrMsg);
    return false;
  }
  return true;
}

void walk(M200Call& call, int rsslot, const SpecialRows& rows) {
  ProcessState& s = g();
  db::Recordset& rs = s.rsSlot[static_cast<std::size_t>(rsslot)];
  const QString letter = QString::fromUtf16(rows.letter);
  rs.setIndex(QStringLiteral("Key00"));
  // Key00 begins with the book and then the code, so the walk starts at book 0 at the letter's
  // codes; inRange stops it at the first row outside both.
  rs.seek(QStringLiteral(">="), {0, letter + QStringLiteral("0 00000000000000000000")});
  if (rs.noMatch()) return;
  // A cancel stops the walk but still lets resetPass close the table. Rows with an empty M900 are
  // passed over without being edited.
  while (s.intCancel == 0 && inRange(rsslot, letter)) {
    if (!snull(rsslot, QStringLiteral("M900")).toString().isEmpty() &&
        !resetRow(call, rsslot, rows)) {
      return;
    }
    rs.moveNext();
    s.events.doEvents();
  }
}

void resetPass(M200Call& call, const SpecialRows& rows) {
  // After a failure of the call nothing more is changed or recorded.
  if (call.lngErr != 0) return;
  const QString table = QString::fromUtf16(rows.table);
  const auto i = kResetPosition;
  const int rsslot = call.rsSrc[i];
  call.tblSrc[i] = table;
  int err = 0;
  rsopen(table, rsslot, call.intTargetSlot, err, false, call.strErrMsg);
  if (err != 0) {
    call.lngErr = err;
    M200Log(call.lngErr, call.fileName, table, QString(), QStringLiteral("ｵｰﾌﾟﾝ"), call.strErrMsg);
    return;
  }
  walk(call, rsslot, rows);
  // Cleared again so that only a close failure is reported here.
  err = 0;
  rsclose(rsslot, err, false, call.strErrMsg);
  if (err != 0) {
    call.lngErr = err;
    M200Log(call.lngErr, call.fileName, table, QString(), QStringLiteral("ｸﾛｰｽﾞ"), call.strErrMsg);
  }
}

}  // namespace

void m200ResetSpecialRows(M200Call& call) {
  // 1 runs T114 and then T154; 2 runs only T154; any other value changes nothing.
  if (call.intDelHantei == 1) {
    resetPass(call, kProducts);
    resetPass(call, kLabourDates);
  } else if (call.intDelHantei == 2) {
    traceput(QStringLiteral(",[M200Mnt]intDelHantei=2,   T154処理　開始"));
    resetPass(call, kLabourDates);
  }
}

}  // namespace vqm
