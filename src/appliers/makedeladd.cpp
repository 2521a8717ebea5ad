#include "appliers/makedeladd.h"

#include "appliers/conventions.h"

#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {

namespace {

const QString kL000 = QStringLiteral("L000");
const QString kL001 = QStringLiteral("L001");

bool inGroup(const db::Recordset& rs, qint32 group) {
  const QVariant v = rs.value(kL000);
  return !db::isNull(v) && v.toInt() == group;
}

// Every installed row of the group, found by L000 alone: a row whose later key fields sort
// low must go too, or it would survive beside the incoming rows.
void deleteGroup(ApplierRun& run, qint32 group) {
  ProcessState& s = g();
  db::Recordset& out = s.rsSlot[slotStd];
  out.seek(QStringLiteral(">="), {group});
  if (out.noMatch()) return;
  while (s.intMainteErr == 0 && !out.eof() && inGroup(out, group)) {
    run.subject = fieldText(slotStd, kL001);
    rsdelete(slotStd, run.status, false, run.msg);
    if (run.status != 0) run.report(kStatusDelete);
    out.moveNext();
  }
}

void addGroup(ApplierRun& run, const FieldCopy& copy, qint32 group) {
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[slotDiff];
  const bool show = applierShowsBoxes(true);
  while (s.intMainteErr == 0 && !in.eof() && inGroup(in, group)) {
    run.subject = fieldText(slotDiff, kL001);
    rsaddnew(slotStd, run.status, show, run.msg);
    if (run.status != 0) {
      run.report(kStatusAddNew);
    } else {
      run.copyAndSave(copy, false);
    }
    in.moveNext();
  }
}

}  // namespace

void makedeladd(int mode, int /*ind*/) {
  ApplierRun run(mode, QStringLiteral("ﾌｧｲﾙ操作"));
  if (!run.enter()) return;
  run.serialTest();  // the kind test follows even when it failed: both can be logged
  run.kindTest();
  if (run.ended()) return;
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[slotDiff];
  bool found = false;
  if (!run.guarded([&] {
        in.seek(QStringLiteral(">="), {0});
        found = !in.noMatch();
      })) {
    return;
  }
  if (found) {
    run.showProgress();
    addUpdTable(in.name());
    const FieldCopy copy(in, s.rsSlot[slotStd]);
    while (s.intMainteErr == 0 && !in.eof()) {
      if (ApplierRun::cancelled()) break;
      run.status = 0;
      qint32 group = 0;
      const bool walked = run.guarded([&] {
        group = in.value(kL000).toInt();
        deleteGroup(run, group);
        if (s.intMainteErr == 0) addGroup(run, copy, group);
      });
      if (!walked) break;  // the incoming table may stand anywhere in the group
      if (s.intMainteErr == 0) run.takeUpdateNumber();
      ApplierRun::yield();
    }
  }
  run.finish();
}

}  // namespace vqm
