/*
 * Runs the general path's hierarchy copy, hands off the detail pass, and turns prepared nodes into
 * added ones. m200CopyHierarchy runs the special-node pass and then the hierarchy update. For kind
 * 1, or kind 6 with blnShowBefore set, it then promotes nodes marked "追加準備" to new order numbers
 * counted from a base taken from the book's top group. m200DetailHandOff runs the detail update
 * and records which special-row reset the completion step will run.
 */
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200path.h"

#include "hierarchy_parts/m200kai.h"
#include "hierarchy_parts/m200mei.h"
#include "hierarchy_parts/m200next.h"

#include "common/edition.h"
#include "common/logs.h"
#include "common/state.h"
#include "common/texthelp.h"

namespace vqm {

namespace {

const QString kData = QStringLiteral("data");

QString prepared(const M200TopNode& n) { return m200NodeMark(n, QStringLiteral("追加準備")); }
bool added(const M200TopNode& n) { return m200NodeMark(n, QStringLiteral("追加")) == kData; }

// The final order number of a prepared node from its provisional one: the k-th node the copy
// inserted stands at base - k.
qint32 promotedOrder(const M200Call& call, const M200TopNode& n, qint32 base, bool hasAdded,
                     qint32 lastAdded) {
  // Example: base 500, provisional order 3, no added nodes and kind 1 give 500 - 3 + 1000 = 1497.
  const qint32 behind = hasAdded ? lastAdded : (call.intla1 == 1 ? 1000 : 0);
  return base - n.l003 + behind;
}

QString promotedMarks(const M200Call& call, const M200TopNode& n) {
  QString marks = n.m900;
  // Only the exact entry "追加準備=data;" is renamed; a last entry without its ";" is left as it is.
  marks.replace(QStringLiteral("追加準備=data;"), QStringLiteral("追加=data;"));
  if (call.intla1 == 1 && g().blnShowBefore) {
    keyvalset(marks, QStringLiteral("階層前"), kData);
  }
  return marks;
}

void promote(M200Call& call) {
  bool hasAdded = false;
  const qint32 base = m200PromoteBase(call, hasAdded);
  const qint32 lastAdded =
      M200NextAddL003(g().blnShowBefore ? -1 : 0, call.intla1, call.rsTarget[0], 0, 7, 0);
  m200PromoteRows(call, base, hasAdded, lastAdded);
}

}  // namespace

qint32 m200PromoteBase(M200Call& call, bool& hasAdded) {
  hasAdded = false;
  for (const M200TopNode& n : m200TopGroup(call.rsTarget[0], call.lngBookFrom)) {
    // Added nodes passed on the way set hasAdded; the first node that is neither prepared nor
    // added gives the base.
    if (!prepared(n).isEmpty()) continue;
    if (!added(n)) return n.l003;
    hasAdded = true;
  }
  // 9999 when every node is prepared or added.
  return 9999;
}

void m200PromoteRows(M200Call& call, qint32 base, bool hasAdded, qint32 lastAdded) {
  ProcessState& s = g();
  const int slot = call.rsTarget[0];
  const bool kind6 = call.intla1 == 6;
  for (const M200TopNode& n : m200TopGroup(slot, call.lngBookFrom)) {
    // A cancel ends the loop and leaves later prepared nodes unpromoted.
    if (s.intCancel != 0) return;
    if (prepared(n) == kData) {
      const QString marks = promotedMarks(call, n);
      const M200EditFail fail =
          m200SetOrder(call, slot, n, promotedOrder(call, n, base, hasAdded, lastAdded), &marks);
      // The first failed edit stops the promotion, and only kind 6 logs it.
      if (fail != M200EditFail::None) {
        if (kind6) m200LogNodeEdit(call, fail);
        return;
      }
    }
    s.events.doEvents();
  }
  if (!kind6 || s.intCancel != 0) return;
  m200NumberNodes(
      call, slot, m200TopGroup(slot, call.lngBookFrom), 1, added,
      [](const M200TopNode&) { return false; }, true);
}

void m200CopyHierarchy(M200Call& call) {
  ProcessState& s = g();
  const bool sabun = s.blnSabunFile == 1;
  if (!sabun) {
    traceput(QStringLiteral(",[M200MntKaiTokushu]　階層L002=-1 開始"));
    // The special nodes' outcome is left to their own records.
    if (M200MntKaiTokushu(call.intla1, call.rsTwin, call.rsSrc, call.rsOther, call.rsTarget,
                          call.lngBookFrom, -1, -1, call.lngBookTo, 0, call.inttiku,
                          call.intmode) == 0) {
      s.events.doEvents();
    }
  }
  m200Trace(call, 8);
  // A difference file (blnSabunFile 1) skips both passes, but the trace step still runs.
  if (sabun) return;
  traceput(QStringLiteral(",[M200MntKai]　階層更新　開始"));
  // A non-zero result ends the copy before any promotion.
  if (M200MntKai(call.intla1, call.rsTwin, call.rsSrc, call.rsOther, call.rsTarget,
                 call.lngBookFrom, 7, 7, call.lngBookTo, 0, call.inttiku, call.intmode) != 0) {
    return;
  }
  if (siblingEdition(s.ProKubu)) return;
  if (call.intla1 != 1 && !(call.intla1 == 6 && s.blnShowBefore)) return;
  promote(call);
}

int m200DelHantei(int inttiku, const QString& srcDetailTable) {
  // District data never needs a reset; added data maps T114 to 1 and T128 or T154 to 2.
  if (inttiku == -1) return 0;
  if (srcDetailTable == QLatin1String("T114")) return 1;
  if (srcDetailTable == QLatin1String("T128") || srcDetailTable == QLatin1String("T154")) {
    return 2;
  }
  return 0;
}

void m200DetailHandOff(M200Call& call) {
  ProcessState& s = g();
  m200Trace(call, 9);
  traceput(QStringLiteral(",[M200MntMei]　明細更新　開始"));
  const int result = M200MntMei(call.intla1, call.rsTwin, call.rsSrc, call.rsOther, call.rsTarget,
                                call.lngBookTo, call.inttiku, call.intmode);
  // A failed detail pass leaves no special-row reset.
  call.intDelHantei = result != 0 ? 0 : m200DelHantei(call.inttiku, s.rsSlot[call.rsSrc[1]].name());
}

}  // namespace vqm
