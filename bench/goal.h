#pragma once

// A benchmark's goal lines, "... ratio R (goal <= G)". A ratio over its goal, as printed, makes
// the benchmark end with 1 once all its lines are out, so that a script or CI sees it.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace bench {

inline int& ratiosOverGoal() {
  static int count = 0;
  return count;
}

// Ours over the reference's. A reference that took no time (or was never measured) compares
// nothing: no number, which counts as over its goal.
inline double ratio(double ours, double reference) {
  return std::isfinite(reference) && reference > 0 ? ours / reference
                                                   : std::numeric_limits<double>::quiet_NaN();
}

// "ratio R (goal <= G)": R with `decimals` digits and judged as shown, G as written. A ratio
// that is no number or infinite shows no goal met, and counts as over it.
inline std::string ratioText(double ratio, const char* goal, int decimals = 2) {
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.*f", decimals, ratio);
  const double judged = std::strtod(shown, nullptr);
  if (!std::isfinite(judged) || judged > std::strtod(goal, nullptr)) ++ratiosOverGoal();
  return std::string("ratio ") + shown + " (goal <= " + goal + ")";
}

// The exit status: 1 when the sides did not agree or a ratio was over its goal.
inline int exitStatus(bool sidesAgree) {
  if (ratiosOverGoal() > 0) std::printf("over its goal: %d ratio(s)\n", ratiosOverGoal());
  std::fflush(stdout);
  return sidesAgree && ratiosOverGoal() == 0 ? 0 : 1;
}

}  // namespace bench
