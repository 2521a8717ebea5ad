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

// One call: each record step has a code of its own, so that a failure is recorded once, by
// the step that failed; the call remembers that one did.
struct Call18 {
  int srcMain = 0;
  int srcRows = 0;
  int tgtMain = 0;
  int tgtRows = 0;
  QString targetFile;
  bool logged = false;
  QDateTime lastYield;
};

void step(Op op, int rsslot, int& err, QString& msg) {
  switch (op) {
    case Op::AddNew:
      return rsaddnew(rsslot, err, false, msg);
    case Op::Edit:
      return rsedit(rsslot, err, false, msg);
    case Op::Update:
      return rsupdate(rsslot, err, false, msg);
    case Op::Delete:
      return rsdelete(rsslot, err, false, msg);
  }
}

// A record step whose failure is logged; false then, with no row left half-written.
bool logged(Call18& c, Op op, int rsslot, const QString& table, const QString& word) {
  int err = 0;
  QString msg;
  step(op, rsslot, err, msg);
  if (err == 0) return true;
  M200Log(err, c.targetFile, table, QString(), word, msg);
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

// A row that cannot be deleted ends the key: the source's rows are not put beside it.
bool deleteTargetRows(Call18& c, qint32 key) {
  ProcessState& s = g();
  if (!seekFrom(c.tgtRows, {key}, QStringLiteral("="))) return true;
  db::Recordset& rs = s.rsSlot[c.tgtRows];
  while (s.intCancel == 0 && ofKey(c.tgtRows, key)) {
    if (!logged(c, Op::Delete, c.tgtRows, kRows, QStringLiteral("削除失敗"))) return false;
    rs.moveNext();
    yieldWhenDue(c);
  }
  return true;
}

// The source's rows of the key from where the seek left them; false after a failure.
bool insertTargetRows(Call18& c, qint32 key) {
  ProcessState& s = g();
  db::Recordset& src = s.rsSlot[c.srcRows];
  while (s.intCancel == 0 && ofKey(c.srcRows, key)) {
    if (!logged(c, Op::AddNew, c.tgtRows, kRows, QStringLiteral("新規失敗"))) return false;
    m200CopyFields(c.srcRows, c.tgtRows);
    if (!logged(c, Op::Update, c.tgtRows, kRows, QStringLiteral("更新失敗"))) return false;
    src.moveNext();
    s.events.doEvents();
  }
  return true;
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

// One key of the source: its rows, when it has any, replace the target's; a key without rows
// of its own keeps the target's, whatever keys follow it. Then its main row, unless its rows
// failed: the main row stays as it was beside them.
bool copyKey(Call18& c, qint32 key) {
  if (seekFrom(c.srcRows, {key, 0}) && ofKey(c.srcRows, key)) {
    if (!deleteTargetRows(c, key) || !insertTargetRows(c, key)) return false;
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
