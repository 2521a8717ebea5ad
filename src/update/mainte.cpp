/*
 * Drives one maintenance run: MainteRun frames it, start runs first, then the mode's check and
 * apply routines run through run.guard with the optional pre-revision, user-list and version-up
 * steps between. sub receives run.cdc afterwards, and endOfRun is skipped when the run updated
 * itself.
 */
#include "update/mainte.h"

#include "common/state.h"
#include "update/maintephases.h"
#include "update/mainterun.h"
#include "update/versionup.h"

#include "text/error.h"

namespace vqm {
namespace {

struct ModePhases {
  void (*check)(MainteRun&);
  void (*apply)(MainteRun&);
};

// Modes other than 0, 1, 2 and 6 yield nullptr, which phases rejects.
const ModePhases* phasesOf(int mode) {
  static constexpr ModePhases kDiff{mainteDiffCheck, mainteDiffApply};
  static constexpr ModePhases kStd{mainteStdCheck, mainteStdApply};
  static constexpr ModePhases kTanka{mainteTankaCheck, mainteTankaApply};
  static constexpr ModePhases kTiku{mainteTikuCheck, mainteTikuApply};
  switch (mode) {
    case 0:
      return &kDiff;
    case 1:
      return &kStd;
    case 2:
      return &kTanka;
    case 6:
      return &kTiku;
    default:
      return nullptr;
  }
}

bool userListDue(const MainteRun& run) {
  // Mode 1 lists users only for cdc 2 with strMainte[13] empty; mode 0 does for any cdc but -1, so
  // cdc -2 still lists.
  if (run.mode == 1) return run.cdc == 2 && g().strMainte[13].isEmpty();
  return run.mode == 0 && run.cdc != -1;
}

void phases(MainteRun& run) {
  ProcessState& s = g();
  const ModePhases* mode = phasesOf(run.mode);
  if (mode == nullptr) {
    s.intMainteErr = -1;
    throw text::RuntimeError(text::kErrInvalidCall,
                             QStringLiteral("mode=") + QString::number(run.mode));
  }
  if (run.mode == 1) run.guard([&] { maintePreRevision(run); });
  if (userListDue(run)) run.guard([&] { mainteUserList(run); });
  // cdc -1, -2 and -3 skip the check and the version-up.
  if (run.cdc >= 0 || run.cdc < -3) {
    run.guard([&] { mode->check(run); });
    if (run.versionUp) run.guard([&] { mainteVersionUp(run, run.strWorkDir); });
  }
  // Cleared before the apply steps, since a refused newer file sets it to -1 during the check.
  s.intSkipFile = 0;
  // A file refused as newer never keeps the others from being applied.
  if (s.intMainteErr == -3) s.intMainteErr = 0;
  run.guard([&] { run.singleSet(); });
  run.guard([&] { mode->apply(run); });
}

}  // namespace

void Mainte(int& mode, int& sub) {
  MainteRun run(mode, sub);
  run.guard([&] { run.start(); });
  run.guard([&] { phases(run); });
  sub = run.cdc;
  if (!run.selfUpdated) run.endOfRun();
}

}  // namespace vqm
