#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kindutil.h"
#include "hierarchy_parts/m200rows.h"

#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"

namespace vqm {

using namespace kindutil;

namespace {

const QString kKey00 = QStringLiteral("Key00");
const QString kL000 = QStringLiteral("L000");
const QString kA000 = QStringLiteral("A000");
const QString kD000 = QStringLiteral("D000");
const QString kD001 = QStringLiteral("D001");

// A pattern's identity: its rows in both tables share the book, the dates and the code. Null
// dates and codes are values like any other here: they match only Null.
struct Identity {
  QVariant from;
  QVariant to;
  QVariant code;

  static Identity of(int slot) {
    const db::Recordset& rs = g().rsSlot[slot];
    return {rs.value(kD000), rs.value(kD001), rs.value(kA000)};
  }
  bool holds(const db::Recordset& rs, qint32 book) const {
    return !rs.eof() && rs.value(kL000) == QVariant(book) && rs.value(kD000) == from &&
           rs.value(kD001) == to && rs.value(kA000) == code;
  }
};

bool isHead(int slot) { return snull(slot, QStringLiteral("L003")).toInt() == 0; }

bool op(M200Call& call, Op o, int position, const QString& word) {
  return record(call, o, call.rsTarget[position], call.targetFile, call.tblTarget[position], word);
}

// Deletes the rows of the identity from the current row on.
bool deleteRows(M200Call& call, int position, const Identity& id) {
  db::Recordset& rs = g().rsSlot[call.rsTarget[position]];
  for (; id.holds(rs, call.lngBookTo); rs.moveNext()) {
    if (!op(call, Op::Delete, position, QStringLiteral("削除失敗"))) return false;
  }
  return true;
}

// Removes the target pattern whose head row the target walk stands on: its details, then its
// rows. The walk goes on from the row after them. A pattern is removed whole also when a
// cancel comes meanwhile: a cancelled district update is not rolled back from its backup.
bool removePattern(M200Call& call) {
  const Identity id = Identity::of(call.rsTarget[0]);
  db::Recordset& details = g().rsSlot[call.rsTarget[1]];
  details.setIndex(kKey00);
  details.seek(QStringLiteral(">="), {call.lngBookTo, id.from, id.to, id.code});
  if (!details.noMatch() && !deleteRows(call, 1, id)) return false;
  return deleteRows(call, 0, id);
}

// Walks the target's book, removing the patterns whose head row `match` picks.
template <typename Match>
void removeWhere(M200Call& call, Match match) {
  const int slot = call.rsTarget[0];
  db::Recordset& rs = g().rsSlot[slot];
  if (!seekBook(slot, call.lngBookTo)) return;
  while (going(call) && inBook(slot, call.lngBookTo)) {
    if (isHead(slot) && match()) {
      if (!removePattern(call)) return;
    } else {
      rs.moveNext();
    }
    yieldRow();
  }
}

// The code the incoming pattern takes: its head and the serial after the highest code of that
// head at the dates; "" when the serials of the head are used up.
QString newCode(const M200Call& call, const Identity& id) {
  const QString head = id.code.toString().left(3);
  const QString nines(20, QLatin1Char('9'));
  db::Recordset& rs = g().rsSlot[call.rsTarget[0]];
  rs.setIndex(kKey00);
  rs.seek(QStringLiteral("<="), {call.lngBookTo, id.from, id.to, head + nines});
  if (rs.noMatch()) return head + m200NextSerial20(QString());
  const QString found = rs.value(kA000).toString();
  if (!found.startsWith(head)) return head + m200NextSerial20(QString());
  const QString serial = m200NextSerial20(found.mid(3, 20));
  return serial.isEmpty() ? QString() : head + serial;
}

// Adds the current incoming row under the new code; the head row marked as district data.
bool addRow(M200Call& call, int position, const QString& code, bool head) {
  const int dst = call.rsTarget[position];
  if (!op(call, Op::AddNew, position, QStringLiteral("新規失敗"))) return false;
  m200CopyFields(call.rsSrc[position], dst);
  db::Recordset& out = g().rsSlot[dst];
  out.setValue(kA000, code);
  if (head) {
    QString options = snull(dst, QStringLiteral("M900")).toString();
    keyvalset(options, QStringLiteral("代理店"), QStringLiteral("data"));
    out.setValue(QStringLiteral("M900"), options);
  }
  return op(call, Op::Update, position, QStringLiteral("更新失敗"));
}

// Copies the pattern whose head row the source walk stands on, whole, and leaves the walk on
// the row after it.
bool copyPattern(M200Call& call, const Identity& id, const QString& code) {
  db::Recordset& details = g().rsSlot[call.rsSrc[1]];
  details.setIndex(kKey00);
  details.seek(QStringLiteral(">="), {call.lngBookTo, id.from, id.to, id.code});
  if (!details.noMatch()) {
    for (; id.holds(details, call.lngBookTo); details.moveNext()) {
      if (!addRow(call, 1, code, false)) return false;
      yieldRow();
    }
  }
  if (!addRow(call, 0, code, true)) return false;
  db::Recordset& rows = g().rsSlot[call.rsSrc[0]];
  for (rows.moveNext(); id.holds(rows, call.lngBookTo); rows.moveNext()) {
    if (!addRow(call, 0, code, false)) return false;
    yieldRow();
  }
  return true;
}

// One incoming pattern: the target patterns of its A011 go, then it comes in under a new code.
bool replacePattern(M200Call& call) {
  const int src = call.rsSrc[0];
  const QString a011 = snull(src, QStringLiteral("A011")).toString();
  const Identity id = Identity::of(src);
  removeWhere(call,
              [&] { return snull(call.rsTarget[0], QStringLiteral("A011")).toString() == a011; });
  if (!going(call)) return false;
  const QString code = newCode(call, id);
  if (code.isEmpty()) {
    refuse(call, call.targetFile, call.tblTarget[0], QStringLiteral("新規失敗"),
           id.code.toString().left(3) + QStringLiteral(" 連番使用済み"));
    return false;
  }
  return copyPattern(call, id, code);
}

}  // namespace

void m200SheetPattern(M200Call& call) {
  if (firstOfKind(call.intla1)) {
    removeWhere(call, [&] { return !m200DistrictMark(call.rsTarget[0]).isEmpty(); });
  }
  const int src = call.rsSrc[0];
  db::Recordset& in = g().rsSlot[src];
  if (!going(call) || !seekBook(src, call.lngBookTo)) return;
  while (going(call) && inBook(src, call.lngBookTo)) {
    if (isHead(src)) {
      if (!replacePattern(call)) return;
    } else {
      in.moveNext();
    }
    yieldRow();
  }
}

}  // namespace vqm
