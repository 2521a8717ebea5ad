#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kindutil.h"
#include "hierarchy_core/m200path.h"

#include "hierarchy_parts/m200log.h"

#include "common/forms.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

#include <QDate>
#include <QDateTime>

namespace vqm {

namespace {

const QString kL000 = QStringLiteral("L000");
const QString kA000 = QStringLiteral("A000");
const QString kD000 = QStringLiteral("D000");
const QString kD001 = QStringLiteral("D001");
const QString kDelete = QStringLiteral("削除失敗");
const QString kWork = QStringLiteral("作業");
constexpr int kSlotC253 = slotLink;
constexpr int kSlotC254 = 16;

bool isDistrict(int rsslot) { return !m200Mark(rsslot, QStringLiteral("代理店")).isEmpty(); }

bool rowOf(const db::Recordset& rs, qint32 book, const QString& code) {
  const QVariant l000 = rs.value(kL000);
  const QVariant a000 = rs.value(kA000);
  return !db::isNull(l000) && l000.toInt() == book && !db::isNull(a000) && a000.toString() == code;
}

bool inBook(const db::Recordset& rs, qint32 book) {
  const QVariant l000 = rs.value(kL000);
  return !db::isNull(l000) && l000.toInt() == book;
}

// A validity date as the step compares it; an empty date counts as today, as snull gives it.
QDate dateOf(int rsslot, const QString& field) {
  const QVariant v = snull(rsslot, field);
  if (v.typeId() == QMetaType::QString) {
    return QDate::fromString(v.toString(), QStringLiteral("yyyy/MM/dd"));
  }
  return v.toDateTime().date();
}

// Deletes the current row; a failure is logged against the file and table and ends the step.
bool deleteRow(M200Call& call, int rsslot, const QString& file, const QString& table) {
  rsdelete(rsslot, call.lngErr, false, call.strErrMsg);
  if (call.lngErr == 0) return true;
  M200Log(call.lngErr, file, table, QString(), kDelete, call.strErrMsg);
  return false;
}

bool deleteTarget(M200Call& call, int pos) {
  return deleteRow(call, call.rsTarget[pos], call.targetFile, call.tblTarget[pos]);
}

// Kind 4: the district pattern heads of the book go with the continuation rows that follow
// them directly under the same code and dates.
void deleteDistrictHeads(M200Call& call) {
  ProcessState& s = g();
  const int slot = call.rsTarget[1];
  db::Recordset& rs = s.rsSlot[slot];
  const qint32 book = call.lngBookTo;
  m200UseIndex(rs, QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">"), {book});
  if (rs.noMatch()) return;
  while (!rs.eof() && s.intCancel == 0 && inBook(rs, book)) {
    if (snull(slot, QStringLiteral("L003")).toInt() != 0 || !isDistrict(slot)) {
      rs.moveNext();
      s.events.doEvents();
      continue;
    }
    const QVariant code = rs.value(kA000);
    const QVariant from = rs.value(kD000);
    const QVariant to = rs.value(kD001);
    if (!deleteTarget(call, 1)) return;
    rs.moveNext();
    while (!rs.eof() && inBook(rs, book) && rs.value(kD000) == from && rs.value(kD001) == to &&
           rs.value(kA000) == code) {
      s.events.doEvents();
      if (!deleteTarget(call, 1)) return;
      rs.moveNext();
    }
    s.events.doEvents();
  }
}

// Empties C253 and C254 before kind 6 saves rows into them.
bool emptyWorkTables(M200Call& call) {
  ProcessState& s = g();
  for (const int slot : {kSlotC253, kSlotC254}) {
    db::Recordset& rs = s.rsSlot[slot];
    rs.setIndex(QStringLiteral("Key00"));
    if (rsmovefirst(slot) != 0) continue;
    while (!rs.eof() && s.intCancel == 0) {
      if (!deleteRow(call, slot, kWork, QStringLiteral("C253C254"))) return false;
      rs.moveNext();
      s.events.doEvents();
    }
  }
  return true;
}

// Position of the kind's last side table that goes with its district rows unexamined.
int lastPlainSide(int kind) {
  switch (kind) {
    case 3:
      return 4;
    case 6:
      return 5;
    case 7:
      return 6;
    case 10:
      return 3;
    case 1:
    case 2:
    case 12:
      return 0;
    default:
      msgwarnSelect(QStringLiteral("vqmm200"), 12, QStringLiteral("m200mnt"),
                    QStringLiteral("intla1"), QString::number(kind));
      return 0;
  }
}

bool deleteSideRows(M200Call& call, int pos, const QString& code) {
  ProcessState& s = g();
  db::Recordset& rs = s.rsSlot[call.rsTarget[pos]];
  m200UseIndex(rs, QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">="), {call.lngBookTo, code});
  if (rs.noMatch()) return true;
  while (!rs.eof() && rowOf(rs, call.lngBookTo, code)) {
    if (!deleteTarget(call, pos)) return false;
    rs.moveNext();
    s.events.doEvents();
  }
  return true;
}

// Adds a copy of the current row of from to a work table.
bool saveRow(M200Call& call, int from, int work, const QString& table) {
  rsaddnew(work, call.lngErr, false, call.strErrMsg);
  if (call.lngErr != 0) {
    M200Log(call.lngErr, kWork, table, QString(), QStringLiteral("新規失敗"), call.strErrMsg);
    return false;
  }
  m200CopyFields(from, work);
  rsupdate(work, call.lngErr, false, call.strErrMsg);
  if (call.lngErr == 0) return true;
  M200Log(call.lngErr, kWork, table, QString(), QStringLiteral("更新失敗"), call.strErrMsg);
  return false;
}

enum class SideRow { Delete, Keep, Save };

// What becomes of a kind-6 side row of classes 20 to 29, by the code's second character.
SideRow classRow(const M200Call& call, const QString& code) {
  const QString second = code.mid(1, 1);
  const bool standard = call.intmode == 101 || call.intmode == 106;
  const QString saved = standard ? QStringLiteral("0") : QStringLiteral("Z");
  const QString kept = standard ? QStringLiteral("Z") : QStringLiteral("0");
  if (second == saved) return SideRow::Save;
  if (second != kept) {
    msgwarnSelect(QStringLiteral("vqmm200"), standard ? 14 : 15, QStringLiteral("m200mnt"),
                  QStringLiteral("mid$(stram00, 2, 1)"), second);
  }
  return SideRow::Keep;
}

// Kind 6, the side table at position 6; saved is set when a row went to C253.
bool sortSideRows(M200Call& call, const QString& code, bool& saved) {
  ProcessState& s = g();
  const int slot = call.rsTarget[6];
  db::Recordset& rs = s.rsSlot[slot];
  m200UseIndex(rs, QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">="), {call.lngBookTo, code});
  if (rs.noMatch()) return true;
  while (!rs.eof() && rowOf(rs, call.lngBookTo, code)) {
    const int cls = snull(slot, QStringLiteral("I000")).toInt();
    const SideRow what = cls >= 20 && cls <= 29 ? classRow(call, code) : SideRow::Delete;
    if (what == SideRow::Save) {
      if (!saveRow(call, slot, kSlotC253, QStringLiteral("C253"))) return false;
      saved = true;
    }
    if (what != SideRow::Keep && !deleteTarget(call, 6)) return false;
    rs.moveNext();
    s.events.doEvents();
  }
  return true;
}

// One district detail row with its side rows; false when a failure ended the step.
bool deleteDistrictRow(M200Call& call, int lastPlain) {
  const QString code = snull(call.rsTarget[1], kA000).toString();
  for (int i = 3; i <= lastPlain; ++i) {
    if (!deleteSideRows(call, i, code)) return false;
  }
  bool saved = false;
  if (call.intla1 == 6 && !sortSideRows(call, code, saved)) return false;
  if (saved && !saveRow(call, call.rsTarget[1], kSlotC254, QStringLiteral("C254"))) return false;
  return deleteTarget(call, 1);
}

// Kinds 1, 2, 3, 6, 7, 10 and 12: the district detail rows of the book that end before 2100.
void deleteDistrictDetails(M200Call& call) {
  ProcessState& s = g();
  if (call.intla1 == 6 && !emptyWorkTables(call)) return;
  const int slot = call.rsTarget[1];
  db::Recordset& rs = s.rsSlot[slot];
  const qint32 book = call.lngBookTo;
  const int lastPlain = lastPlainSide(call.intla1);
  const QDate limit(2100, 1, 1);
  m200UseIndex(rs, QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">"), {book});
  if (rs.noMatch()) return;
  while (!rs.eof() && s.intCancel == 0 && inBook(rs, book)) {
    if (dateOf(slot, kD000) < limit && dateOf(slot, kD001) < limit && isDistrict(slot)) {
      if (!deleteDistrictRow(call, lastPlain)) return;
    }
    rs.moveNext();
    s.events.doEvents();
  }
}

}  // namespace

void m200DistrictDeletions(M200Call& call) {
  if (call.intla1 == 4) {
    if (kindutil::firstOfKind(4)) deleteDistrictHeads(call);
    return;
  }
  if (call.intla1 == 8) return;
  if (call.inttiku == -1) {
    if (kindutil::firstOfKind(call.intla1)) deleteDistrictDetails(call);
  } else if (call.inttiku != 0) {
    msgwarnSelect(QStringLiteral("vqmm200"), 18, QStringLiteral("m200mnt"),
                  QStringLiteral("inttiku "), QString::number(call.inttiku));
  }
}

}  // namespace vqm
