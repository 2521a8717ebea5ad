/*
 * Shared helpers for the per-kind branches, all working on the process-wide slot table g().rsSlot.
 * seekBook and inBook together walk one book of a recordset, going and yieldRow gate and pace each
 * step of the walk, and record wraps the record routines so that a failure both sets call.lngErr
 * and writes a log entry.
 */
#include "hierarchy_core/m200kindutil.h"

#include "hierarchy_core/m200call.h"
#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200treerows.h"

#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm::kindutil {

bool going(const M200Call& call) { return call.lngErr == 0 && g().intCancel == 0; }

void yieldRow() { g().events.doEvents(); }

// The row found may belong to a later book, so callers still test inBook before using it.
bool seekBook(int rsslot, qint32 book) {
  db::Recordset& rs = g().rsSlot[rsslot];
  m200UseIndex(rs, QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">"), {book});
  return !rs.noMatch();
}

// A row whose L000 is null counts as outside every book, as does the end of the table.
bool inBook(int rsslot, qint32 book) {
  const db::Recordset& rs = g().rsSlot[rsslot];
  if (rs.eof()) return false;
  const QVariant v = rs.value(QStringLiteral("L000"));
  return !db::isNull(v) && v.toInt() == book;
}

// Each kind owns the character at position kind-1 of the run mark; kind 3, for example, reads
// character 2. Kinds below 1 or past the mark's length always count as first.
bool firstOfKind(int kind) {
  const QString& marks = g().strRunMark;
  return kind < 1 || kind > marks.size() || marks.at(kind - 1) == QLatin1Char(' ');
}

void traceLine(const M200Call& call, const QString& marker) {
  if (g().intLogFlg == 0) return;
  logput(0, QStringLiteral("vqmm200[m200mnt],") + call.fileName + marker);
}

// The routine writes its code straight into call.lngErr, and the result reports only whether that
// code is zero afterwards.
bool record(M200Call& call, Op op, int rsslot, const QString& file, const QString& table,
            const QString& word) {
  switch (op) {
    case Op::AddNew:
      rsaddnew(rsslot, call.lngErr, false, call.strErrMsg);
      break;
    case Op::Edit:
      rsedit(rsslot, call.lngErr, false, call.strErrMsg);
      break;
    case Op::Update:
      rsupdate(rsslot, call.lngErr, false, call.strErrMsg);
      break;
    case Op::Delete:
      rsdelete(rsslot, call.lngErr, false, call.strErrMsg);
      break;
  }
  if (call.lngErr == 0) return true;
  M200Log(call.lngErr, file, table, QString(), word, call.strErrMsg);
  return false;
}

// Code -1 sets the call's error, so going is false from here on.
void refuse(M200Call& call, const QString& file, const QString& table, const QString& word,
            const QString& message) {
  call.lngErr = -1;
  M200Log(call.lngErr, file, table, QString(), word, message);
}

}  // namespace vqm::kindutil
