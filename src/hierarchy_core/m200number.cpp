/*
 * Gives the target book's added top nodes order numbers of a range of their own: kind 1 always,
 * kind 6 only when blnShowBefore is set, and neither for a sibling edition or when blnSabunFile is
 * 1.
 */
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200path.h"

#include "common/edition.h"
#include "common/state.h"

namespace vqm {

namespace {

const QString kData = QStringLiteral("data");

bool added(const M200TopNode& n) { return m200NodeMark(n, QStringLiteral("追加")) == kData; }
bool shownBefore(const M200TopNode& n) {
  return m200NodeMark(n, QStringLiteral("階層前")) == kData;
}
bool never(const M200TopNode&) { return false; }

// Kind 1: the added nodes from 1000, then those shown before the standard nodes from 1.
void numberBaseUnitPrices(M200Call& call) {
  const int slot = call.rsTarget[0];
  const bool done = m200NumberNodes(
      call, slot, m200TopGroup(slot, call.lngBookFrom), 1000,
      [](const M200TopNode& n) { return added(n) && !shownBefore(n); }, never, false);
  if (!done || g().intCancel != 0) return;
  // The group is read again, so the nodes just moved to 1000 and up now trail it; for example A
  // (added, shown before, 5), B (standard, 10), C (added, 20) end as A 1, B 10, C 1000.
  m200NumberNodes(
      call, slot, m200TopGroup(slot, call.lngBookFrom), 1, added,
      [](const M200TopNode& n) { return n.l003 >= 1000; }, false);
}

}  // namespace

void m200NumberAdded(M200Call& call) {
  const ProcessState& s = g();
  if (siblingEdition(s.ProKubu) || s.blnSabunFile == 1) return;
  if (call.intla1 == 6 && s.blnShowBefore) {
    const int slot = call.rsTarget[0];
    m200NumberNodes(call, slot, m200TopGroup(slot, call.lngBookFrom), 1, added, never, true);
  } else if (call.intla1 == 1) {
    numberBaseUnitPrices(call);
  }
}

}  // namespace vqm
