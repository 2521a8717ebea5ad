/*
 * Writes each row of an incoming table of code 30 or 31 into the installed table (slotStd): code
 * 30 finds its target by L000 alone, code 31 by L000 and L001, and a row without a target is
 * added. make06 runs the entry, serial and kind tests, then walks the incoming table (slotDiff)
 * row by row through applyRow. The table takes the incoming update number only when the run was
 * not stopped and the two numbers differ.
 */
#include "appliers/make06.h"

#include "appliers/conventions.h"

#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {

namespace {

const QString kL000 = QStringLiteral("L000");

void seekTarget(int ind, const db::Recordset& in, db::Recordset& out) {
  if (ind == 30) {
    out.seek(QStringLiteral("="), {in.value(kL000)});
  } else {
    out.seek(QStringLiteral("="), {in.value(kL000), in.value(QStringLiteral("L001"))});
  }
}

void applyRow(ApplierRun& run, const FieldCopy& copy, int ind) {
  ProcessState& s = g();
  db::Recordset& out = s.rsSlot[slotStd];
  seekTarget(ind, s.rsSlot[slotDiff], out);
  const bool show = applierShowsBoxes(true);
  // A miss adds a new row and a hit edits the found one. A failed add or edit returns before
  // copyAndSave, so nothing is saved from a failed start.
  if (out.noMatch()) {
    rsaddnew(slotStd, run.status, show, run.msg);
    if (run.status != 0) return run.report(kStatusAddNew);
  } else {
    rsedit(slotStd, run.status, show, run.msg);
    if (run.status != 0) return run.report(kStatusEdit);
  }
  run.copyAndSave(copy, false);
}

}  // namespace

void make06(int mode, int ind) {
  ApplierRun run(mode, QStringLiteral("ﾌｧｲﾙ操作"));
  if (!run.enter() || !run.serialTest()) return;
  // The kind test runs only in mode 0; other modes go on straight after the serial test.
  if (mode == 0 && !run.kindTest()) return;
  if (ind != 30 && ind != 31) {
    // Without its key no row can be placed; the table keeps its rows and its update number.
    ApplierRun::warnCode(6, QStringLiteral("make06"), ind);
    return;
  }
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[slotDiff];
  bool found = false;
  if (!run.guarded([&] {
        // Seeking the lowest key 0 puts the walk on the first incoming row. An empty table ends
        // the run without taking its update number.
        in.seek(QStringLiteral(">="), {0});
        found = !in.noMatch();
      }) ||
      !found) {
    return;
  }
  const FieldCopy copy(in, s.rsSlot[slotStd]);
  // A failed row does not stop the others: the run stops after the table.
  while (!in.eof()) {
    if (ApplierRun::cancelled()) break;
    QString key;
    run.guarded([&] { key = fieldText(slotDiff, kL000); });
    run.showProgress(key);
    ApplierRun::yield();
    run.status = 0;
    run.subject = key;
    run.guarded([&] { applyRow(run, copy, ind); });
    if (!run.guarded([&] { in.moveNext(); })) break;
  }
  if (ApplierRun::stopped() || !run.numbersDiffer()) return;
  run.takeUpdateNumber();
  run.finish();
}

}  // namespace vqm
