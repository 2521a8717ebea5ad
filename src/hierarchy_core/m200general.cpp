#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200path.h"

#include "common/state.h"

namespace vqm {

namespace {

// The stages after the first failure or a cancel change nothing and write no record.
bool going(const M200Call& call) { return call.lngErr == 0 && g().intCancel == 0; }

}  // namespace

void m200General(M200Call& call) {
  m200Prepare(call);
  m200Trace(call, 5);
  if (!going(call)) return;
  m200DistrictDeletions(call);
  m200Trace(call, 6);
  if (!going(call)) return;
  m200MatchNames(call);
  m200Trace(call, 7);
  m200NumberAdded(call);
  if (call.lngErr != 0) return;
  m200CopyHierarchy(call);
  if (call.lngErr != 0) return;
  m200DetailHandOff(call);
}

}  // namespace vqm
