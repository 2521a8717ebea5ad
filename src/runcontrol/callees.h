#pragma once

#include "common/callees.h"

namespace vqm {

// The run's table of callees (g().callees) with every entry that a test did not replace bound
// to the real routine.
const RunCallees& runCallees();

}  // namespace vqm
