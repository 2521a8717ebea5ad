#pragma once

// Until the work that builds a routine lands, its body is a stand-in: it logs that the
// routine is not built yet and fails its step, so that nothing is ever reported as done that
// was not done. Tests that need another answer replace the routine in the run's table of
// callees (startup/callees.h).

#include <QString>

namespace vqm {

// The error number a stand-in fails its step with.
inline constexpr int kNotBuilt = 1;

// Logs "<routine>: not built yet" to the text log and the trace and, when tell is set (the
// routine is one that reports its own failures to the user), shows it in an error box.
// Returns kNotBuilt.
int notBuilt(const QString& routine, bool tell = false);

}  // namespace vqm
