/*
 * Applies the incoming rows in slot diff to the standard table in slot std, one row at a time,
 * keyed by L000 and A000. Each row is sought by an exact match: a missing row is added, and a
 * present row is edited only when its incoming D010 is later. A row that is saved makes the run
 * take the incoming update number.
 */
#include "appliers/makeupddate.h"

#include "appliers/conventions.h"

#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "text/format.h"

namespace vqm {

namespace {

QString dateOf(const QVariant& v) {
  return db::isNull(v) ? QString() : text::generalDate(v.toDateTime());
}

QString dateMessage(const QVariant& incoming, const QVariant& target) {
  return QStringLiteral("[差分ﾃﾞｰﾀ更新日") + dateOf(incoming) +
         QStringLiteral("] [更新先の更新日") + dateOf(target) + QLatin1Char(']');
}

// Null on either side is never newer.
bool newer(const QVariant& incoming, const QVariant& target) {
  return !db::isNull(incoming) && !db::isNull(target) &&
         incoming.toDateTime() > target.toDateTime();
}

void applyRow(ApplierRun& run, const FieldCopy& copy) {
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[slotDiff];
  db::Recordset& out = s.rsSlot[slotStd];
  const bool show = applierShowsBoxes(false);
  // The match is exact on both key parts, so a row with a different A000 under the same L000
  // counts as missing and is added.
  out.seek(QStringLiteral("="),
           {in.value(QStringLiteral("L000")), in.value(QStringLiteral("A000"))});
  if (out.noMatch()) {
    rsaddnew(slotStd, run.status, show, run.msg);
    if (run.status != 0) return run.report(kStatusAddNew);
  } else {
    const QVariant inDate = in.value(QStringLiteral("D010"));
    const QVariant outDate = out.value(QStringLiteral("D010"));
    // Equal dates, or Null on either side, leave the row untouched. The row is reported with both
    // dates, for example "[差分ﾃﾞｰﾀ更新日...] [更新先の更新日...]".
    if (!newer(inDate, outDate)) return run.report(kStatusDate, dateMessage(inDate, outDate));
    rsedit(slotStd, run.status, show, run.msg);
    if (run.status != 0) return run.report(kStatusEdit);
  }
  // The update number is taken only when copyAndSave reports that the row was saved.
  if (run.copyAndSave(copy, show)) run.takeUpdateNumber();
}

}  // namespace

void makeupddate(int mode, int /*ind*/) {
  ApplierRun run(mode, QStringLiteral("ｴﾗｰ発生"));
  if (!run.enter() || !run.serialTest()) return;
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[slotDiff];
  if (rsmovefirst(slotDiff) == 0) {
    const FieldCopy copy(in, s.rsSlot[slotStd]);
    while (s.intMainteErr == 0 && !in.eof()) {
      run.status = 0;
      run.guarded([&] { run.subject = fieldText(slotDiff, QStringLiteral("A000")); });
      if (ApplierRun::cancelled()) break;
      run.showProgress(run.subject);
      ApplierRun::yield();
      // A failure inside one row is recorded and the walk goes on to the next row; only a failed
      // move ends the loop.
      run.guarded([&] { applyRow(run, copy); });
      if (!run.guarded([&] { in.moveNext(); })) break;
    }
  }
  run.finish();
}

}  // namespace vqm
