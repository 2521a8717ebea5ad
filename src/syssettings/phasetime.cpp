/*
 * Both functions read the process clock held by g(); 1234 ms, for example, gives 1.234.
 */
#include "syssettings/phasetime.h"

#include "common/state.h"

#include "text/convert.h"

#include <cmath>

namespace vqm {

QDateTime phaseStart() { return g().clock->now(); }

QString phaseSeconds(const QDateTime& start) {
  const double seconds = static_cast<double>(start.msecsTo(g().clock->now())) / 1000.0;
  return text::cstr(std::floor(seconds * 10000.0 + 0.5) / 10000.0);
}

}  // namespace vqm
