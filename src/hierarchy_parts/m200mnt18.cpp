#include "hierarchy_parts/m200mnt18.h"

#include "common/forms.h"
#include "common/slots.h"
#include "common/state.h"
#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200rows.h"

#include "db/db.h"

#include <QDateTime>

namespace vqm {
namespace {

const QString kKey00 = QStringLiteral("Key00");
const QString kL000 = QStringLiteral("L000");
const QString kMain = QStringLiteral("T130");
const QString kRows = QStringLiteral("T131");

// The deletion of a key's rows yields only now and then: a key may hold many rows.
constexpr int kYieldSeconds = 3;

enum class Op { AddNew, Edit, Update, Delete };

// One call: its error code and message keep the first failure for the whole call.
struct Call18 {
  int srcMain = 0;
  int srcRows = 0;
  int tgtMain = 0;
  int tgtRows = 0;
  QString targetFile;
  int err = 0;
  QString msg;
  bool logged = false;
  QDateTime lastYield;
};

void step(Call18& c, Op op, int rsslot) {
  switch (op) {
    case Op::AddNew:
      return rsaddnew(rsslot, c.err, false, c.msg);
    case Op::Edit:
      return rsedit(rsslot, c.err, false, c.msg);
    case Op::Update:
      return rsupdate(rsslot, c.err, false, c.msg);
    case Op::Delete:
      return rsdelete(rsslot, c.err, false, c.msg);
  }
}

// A record step whose failure (or an earlier one of the call) is logged; false then, with
// no row left half-written.
bool logged(Call18& c, Op op, int rsslot, const QString& table, const QString& word) {
  step(c, op, rsslot);
  if (c.err == 0) return true;
  M200Log(c.err, c.targetFile, table, QString(), word, c.msg);
  c.logged = true;
  db::Recordset& rs = g().rsSlot[rsslot];
  if (rs.editMode() != db::EditMode::None) rs.cancelUpdate();
  return false;
}

bool ofKey(int rsslot, qint32 key) {
  const db::Recordset& rs = g().rsSlot[rsslot];
  if (rs.eof()) return false;
  const QVariant v = rs.value(kL000);
  return !db::isNull(v) && v.toInt() == key;
}

// Moves the recordset to the first row of its Key00 at or after key; false when there is none.
bool seekFrom(int rsslot, const QVariantList& key, const QString& op = QStringLiteral(">=")) {
  db::Recordset& rs = g().rsSlot[rsslot];
  rs.setIndex(kKey00);
  rs.seek(op, key);
  return !rs.noMatch() && !rs.eof();
}

void yieldWhenDue(Call18& c) {
  const QDateTime now = g().clock->now();
  if (c.lastYield.secsTo(now) <= kYieldSeconds) return;
  g().events.doEvents();
  c.lastYield = now;
}

void deleteTargetRows(Call18& c, qint32 key) {
  ProcessState& s = g();
  if (!seekFrom(c.tgtRows, {key}, QStringLiteral("="))) return;
  db::Recordset& rs = s.rsSlot[c.tgtRows];
  while (s.intCancel == 0 && ofKey(c.tgtRows, key)) {
    // A failed deletion stays in the call's code, so that the next tested step reports it.
    step(c, Op::Delete, c.tgtRows);
    rs.moveNext();
    yieldWhenDue(c);
  }
}

// The source's rows of the key from where the seek left them; the first failure ends the key.
void insertTargetRows(Call18& c, qint32 key) {
  ProcessState& s = g();
  db::Recordset& src = s.rsSlot[c.srcRows];
  while (s.intCancel == 0 && ofKey(c.srcRows, key)) {
    if (!logged(c, Op::AddNew, c.tgtRows, kRows, QStringLiteral("新規失敗"))) return;
    m200CopyFields(c.srcRows, c.tgtRows);
    if (!logged(c, Op::Update, c.tgtRows, kRows, QStringLiteral("更新失敗"))) return;
    src.moveNext();
    s.events.doEvents();
  }
}

// The target's main row of the key takes the source's values; false after a failure, which
// leaves the target row as it was.
bool writeMainRow(Call18& c, qint32 key) {
  const bool found = seekFrom(c.tgtMain, {key}, QStringLiteral("="));
  const bool started = found ? logged(c, Op::Edit, c.tgtMain, kMain, QStringLiteral("編集失敗"))
                             : logged(c, Op::AddNew, c.tgtMain, kMain, QStringLiteral("新規失敗"));
  if (!started) return false;
  m200CopyFields(c.srcMain, c.tgtMain);
  return logged(c, Op::Update, c.tgtMain, kMain, QStringLiteral("更新失敗"));
}

// One key of the source: its rows replace the target's (when the source's row table reaches
// that far), then its main row.
bool copyKey(Call18& c, qint32 key) {
  if (seekFrom(c.srcRows, {key, 0})) {
    deleteTargetRows(c, key);
    insertTargetRows(c, key);
  }
  return writeMainRow(c, key);
}

}  // namespace

int m200mnt_18(const QString& /*fileName*/, int /*updSlot*/, int /*kind*/,
               const M200Slots& /*rsTwin*/, const M200Slots& rsSrc, const M200Slots& /*rsOther*/,
               const M200Slots& rsTarget, qint32& lastBook, const QString& /*otherFile*/,
               const QString& targetFile, int /*otherSlot*/, int /*targetSlot*/, int inttiku,
               int /*intmode*/) {
  if (inttiku == -1) return 0;
  if (inttiku != 0) {
    msgwarnSelect(QStringLiteral("vqmm200"), 22, QStringLiteral("m200mnt_18"),
                  QStringLiteral("inttiku"), QString::number(inttiku));
    return 0;
  }
  ProcessState& s = g();
  Call18 c;
  c.srcMain = rsSrc[0];
  c.srcRows = rsSrc[1];
  c.tgtMain = rsTarget[0];
  c.tgtRows = rsTarget[1];
  c.targetFile = targetFile;
  c.lastYield = s.clock->now();
  if (!seekFrom(c.srcMain, {lastBook})) return 0;
  db::Recordset& src = s.rsSlot[c.srcMain];
  while (!src.eof()) {
    if (s.intCancel != 0) break;
    if (!copyKey(c, src.value(kL000).toInt())) break;
    src.moveNext();
    s.events.doEvents();
  }
  return c.logged ? -1 : 0;
}

}  // namespace vqm
