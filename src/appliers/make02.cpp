#include "appliers/make02.h"

#include "appliers/conventions.h"
#include "appliers/makechk.h"

#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

#include <QDateTime>

namespace vqm {

namespace {

const QString kL000 = QStringLiteral("L000");
const QString kD000 = QStringLiteral("D000");
const QString kA000 = QStringLiteral("A000");

bool knownCode(int ind) { return ind == 21 || ind == 22 || ind == 28 || ind == 80 || ind == 81; }

// A block: the rows of one L000 and one start date.
struct Block {
  QVariant l000;
  QVariant d000;
};

bool inBlock(const db::Recordset& rs, const Block& b) {
  const QVariant l = rs.value(kL000);
  const QVariant d = rs.value(kD000);
  return !db::isNull(l) && !db::isNull(d) && l.toInt() == b.l000.toInt() &&
         d.toDateTime() == b.d000.toDateTime();
}

// The text a row shows in the progress panel; code 21 shows L001 and never reads A000.
QString rowText(int ind) { return fieldText(slotDiff, ind == 21 ? QStringLiteral("L001") : kA000); }

// Removes the installed rows of the block's L000 and start date, whatever their end date.
void deleteBlock(ApplierRun& run, const Block& b) {
  ProcessState& s = g();
  db::Recordset& out = s.rsSlot[slotStd];
  out.seek(QStringLiteral(">="), {b.l000, b.d000});
  if (out.noMatch()) return;
  while (s.intMainteErr == 0 && !out.eof() && inBlock(out, b)) {
    rsdelete(slotStd, run.status, false, run.msg);
    if (run.status != 0) run.report(kStatusDelete);
    out.moveNext();
  }
}

void addBlock(ApplierRun& run, const FieldCopy& copy, const Block& b, int ind) {
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[slotDiff];
  while (s.intMainteErr == 0 && !in.eof() && inBlock(in, b)) {
    run.showProgress(rowText(ind));
    rsaddnew(slotStd, run.status, false, run.msg);
    if (run.status != 0) {
      run.report(kStatusAddNew);
    } else {
      if (ind != 21) run.subject = fieldText(slotDiff, kA000);
      run.copyAndSave(copy, false);
    }
    in.moveNext();
  }
}

// One block: the check of its first row, then the replacement. The incoming table is left
// on the first row after the block.
void applyBlock(ApplierRun& run, const FieldCopy& copy, int mode, int ind) {
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[slotDiff];
  const Block b{in.value(kL000), in.value(kD000)};
  if (ind != 21) run.subject = fieldText(slotDiff, kA000);
  run.showProgress(rowText(ind));
  ApplierRun::yield();
  makechk(mode, ind, slotStd, 0, run.status);
  run.showProgress(ind == 21 ? QString() : run.subject);
  if (run.status == 0) {
    deleteBlock(run, b);
    addBlock(run, copy, b, ind);
  }
  // On past the block's rows that the walk did not reach (a failed check). A seek cannot say
  // "after this L000 and start date": missing key fields count lowest.
  while (s.intMainteErr == 0 && !in.eof() && inBlock(in, b)) in.moveNext();
}

}  // namespace

void make02(int mode, int ind) {
  ApplierRun run(mode, QStringLiteral("ﾌｧｲﾙ操作"));
  if (!run.enter()) return;
  run.serialTest();  // the kind test follows even when it failed: both can be logged
  run.kindTest();
  if (run.ended()) return;
  if (!knownCode(ind)) {
    // Without its key the table cannot be walked; it keeps its rows and its update number.
    ApplierRun::warnCode(1, QStringLiteral("make02"), ind);
    return;
  }
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[slotDiff];
  const QVariant first = QDateTime(QDate(1997, 1, 1), QTime(0, 0));
  bool found = false;
  if (!run.guarded([&] {
        in.seek(QStringLiteral(">="), {0, first, first});
        found = !in.noMatch();
      })) {
    return;
  }
  const FieldCopy copy(in, s.rsSlot[slotStd]);
  while (found && s.intMainteErr == 0) {
    run.status = 0;
    if (ApplierRun::cancelled()) break;
    if (!run.guarded([&] {
          applyBlock(run, copy, mode, ind);
          found = !in.eof();
        })) {
      break;
    }
  }
  if (ApplierRun::stopped() || !run.numbersDiffer()) return;
  run.takeUpdateNumber();
  run.finish();
}

}  // namespace vqm
