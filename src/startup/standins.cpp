/*
 * Each call is recorded as "routine(arguments)". Only an active call then yields once and looks up
 * what was asked of it. A raise throws before err is returned.
 */
#include "startup/standins.h"

#include "startup/state.h"

#include "text/error.h"

namespace vqm {

int standIn(const QString& routine, const QString& arguments, bool active) {
  ProcessState& s = g();
  const QString call = routine + QLatin1Char('(') + arguments + QLatin1Char(')');
  s.stubs.calls << call;
  if (!active) return 0;
  s.events.doEvents();
  auto found = s.stubs.act.find(call);
  // An entry for the exact call, such as "Mainte(0,-1)", wins; the routine-wide entry is used only
  // when there is none.
  if (found == s.stubs.act.end()) found = s.stubs.act.find(routine);
  if (found == s.stubs.act.end()) return 0;
  const StandIn act = found->second;
  if (act.action) act.action();
  if (act.cancel != 0) s.intCancel = act.cancel;
  if (act.raise != 0) {
    throw text::RuntimeError(act.raise, routine + QStringLiteral("で実行時ｴﾗｰが発生しました。"));
  }
  return act.err;
}

}  // namespace vqm
