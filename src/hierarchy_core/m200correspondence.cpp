#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kindutil.h"
#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200rows.h"

#include "common/forms.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"

#include <QDateTime>

namespace vqm {

using namespace kindutil;

namespace {

const QChar kCr(13);
constexpr int kLastSerial = 99;

// Every 100th counted row names itself in the trace.
void traceCount(const M200Call& call, const QString& step, qint32 count, const QString& code) {
  if (count % 100 != 0) return;
  traceLine(call, QStringLiteral(",4,%1,%2,,,,,,").arg(step).arg(count) + code);
}

// "先を削除": the correspondence codes an earlier district file left, once per kind and run.
void deleteDistrictRows(M200Call& call) {
  if (call.inttiku == 0) return;
  if (call.inttiku != -1) {
    msgwarnSelect(QStringLiteral("vqmm200"), 5, QStringLiteral("m200mnt"),
                  QStringLiteral("inttiku "), QString::number(call.inttiku));
    return;
  }
  if (!firstOfKind(call.intla1)) return;
  traceLine(call, QStringLiteral(",4,2,,,,,,,先を削除"));
  const int slot = call.rsTarget[1];
  db::Recordset& rs = g().rsSlot[slot];
  if (!seekBook(slot, call.lngBookTo)) return;
  qint32 count = 0;
  while (going(call) && inBook(slot, call.lngBookTo)) {
    const QString code = snull(slot, QStringLiteral("A000")).toString();
    if (code.contains(kCr) && !m200DistrictMark(slot).isEmpty()) {
      traceCount(call, QStringLiteral("3"), ++count, code);
      if (!record(call, Op::Delete, slot, call.targetFile, call.tblTarget[1],
                  QStringLiteral("削除失敗"))) {
        return;
      }
    }
    rs.moveNext();
    yieldRow();
  }
}

// The first code of the base that the target does not hold: the code itself, else the base
// with the serials 01 to 99 in turn, each row counting from 01. "" when all are taken.
QString freeCode(const M200Call& call, const QString& code) {
  db::Recordset& rs = g().rsSlot[call.rsTarget[1]];
  rs.setIndex(QStringLiteral("Key00"));
  const QString base = code.left(code.indexOf(kCr));
  QString tried = code;
  for (int serial = 0;; ++serial) {
    rs.seek(QStringLiteral("="), {call.lngBookTo, tried});
    if (rs.noMatch()) return tried;
    if (serial == kLastSerial) return QString();
    tried = base + kCr + QStringLiteral("%1").arg(serial + 1, 2, 10, QLatin1Char('0'));
  }
}

// The dates of the row: its own when the node holds no row of them, else the first pair of
// equal days from 2100-01-01 on that the node does not hold.
void freeDates(const M200Call& call, const QVariant& node, QVariant& from, QVariant& to) {
  db::Recordset& rs = g().rsSlot[call.rsTarget[1]];
  rs.setIndex(QStringLiteral("Key01"));
  rs.seek(QStringLiteral("="), {call.lngBookTo, node, from, to});
  if (rs.noMatch()) return;
  QDateTime day(QDate(2100, 1, 1), QTime(0, 0));
  for (;; day = day.addDays(1)) {
    rs.seek(QStringLiteral("="), {call.lngBookTo, node, day, day});
    if (rs.noMatch()) break;
  }
  from = day;
  to = day;
}

// Adds the current source row under a free code and free dates; false when the call failed.
bool addRow(M200Call& call, const QString& code) {
  const int src = call.rsSrc[1];
  const int dst = call.rsTarget[1];
  const db::Recordset& in = g().rsSlot[src];
  const QVariant node = in.value(QStringLiteral("A004"));
  QVariant from = in.value(QStringLiteral("D000"));
  QVariant to = in.value(QStringLiteral("D001"));
  const QString free = freeCode(call, code);
  if (free.isEmpty()) {
    // A row that cannot be stored is lost data: the call fails on it.
    refuse(call, call.targetFile, call.tblTarget[1], QStringLiteral("更新失敗"),
           code.left(code.indexOf(kCr)) + kCr + QString::number(kLastSerial) +
               QStringLiteral(" 連番99番号まで使用"));
    return false;
  }
  freeDates(call, node, from, to);
  if (!record(call, Op::AddNew, dst, call.targetFile, call.tblTarget[1],
              QStringLiteral("新規失敗"))) {
    return false;
  }
  db::Recordset& out = g().rsSlot[dst];
  m200CopyFields(src, dst);
  out.setValue(QStringLiteral("A000"), free);
  out.setValue(QStringLiteral("D000"), from);
  out.setValue(QStringLiteral("D001"), to);
  out.setValue(QStringLiteral("A004"), node);
  if (call.inttiku == -1) {
    QString options = snull(dst, QStringLiteral("M900")).toString();
    keyvalset(options, QStringLiteral("代理店"), QStringLiteral("data"));
    out.setValue(QStringLiteral("M900"), options);
  } else if (call.inttiku != 0) {
    msgwarnSelect(QStringLiteral("vqmm200"), 6, QStringLiteral("m200mnt"),
                  QStringLiteral("inttiku "), QString::number(call.inttiku));
  }
  return record(call, Op::Update, dst, call.targetFile, call.tblTarget[1],
                QStringLiteral("更新失敗"));
}

// Every correspondence code of the update file's book, added beside the target's rows.
void copyRows(M200Call& call) {
  traceLine(call, QStringLiteral(",4,4,,,,,,,"));
  const int src = call.rsSrc[1];
  db::Recordset& in = g().rsSlot[src];
  if (!seekBook(src, call.lngBookTo)) return;
  qint32 count = 0;
  while (going(call) && inBook(src, call.lngBookTo)) {
    const QString code = snull(src, QStringLiteral("A000")).toString();
    if (code.contains(kCr)) {
      traceCount(call, QStringLiteral("5"), ++count, code);
      if (!addRow(call, code)) return;
    }
    in.moveNext();
    yieldRow();
  }
}

}  // namespace

void m200Correspondence(M200Call& call) {
  traceLine(call, QStringLiteral(",4,1,,,,,,,"));
  deleteDistrictRows(call);
  if (going(call)) copyRows(call);
  traceLine(call, QStringLiteral(",4,6,,,,,,,"));
}

}  // namespace vqm
