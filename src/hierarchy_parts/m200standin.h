#pragma once

#include "common/standins.h"
#include "common/state.h"

#include <QString>

namespace vqm {

// A hierarchy routine that is not built yet fails its step, and the run with it: the
// hierarchy code reports its failures through intMainteErr.
inline int m200StandIn(const QString& routine) {
  g().intMainteErr = notBuilt(routine);
  return -1;
}

}  // namespace vqm
