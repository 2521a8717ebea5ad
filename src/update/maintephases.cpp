/*
 * Six of the mode phases ignore the run they are given and only set intMainteErr from notBuilt
 * with their own name.
 */
#include "update/maintephases.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {
namespace {

// A non-zero intMainteErr is what ends the frame's loops after the phase returns.
void standIn(const char* routine) { g().intMainteErr = notBuilt(QString::fromLatin1(routine)); }

}  // namespace

void mainteStdCheck(MainteRun& /*run*/) { standIn("mainteStdCheck"); }
void mainteTankaCheck(MainteRun& /*run*/) { standIn("mainteTankaCheck"); }
void mainteTikuCheck(MainteRun& /*run*/) { standIn("mainteTikuCheck"); }
void mainteStdApply(MainteRun& /*run*/) { standIn("mainteStdApply"); }
void mainteTankaApply(MainteRun& /*run*/) { standIn("mainteTankaApply"); }
void mainteTikuApply(MainteRun& /*run*/) { standIn("mainteTikuApply"); }

}  // namespace vqm
