// The benchmarks' rule for their goal lines, which needs no timing: a figure that compares
// nothing never passes as a goal met.

#include "bench/goal.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Whether the line for this ratio counted as over a goal of 1.5.
bool countedOver(double ratio) {
  const int before = bench::ratiosOverGoal();
  bench::ratioText(ratio, "1.5");
  return bench::ratiosOverGoal() > before;
}

TEST(BenchGoal, ARatioIsJudgedAsPrintedAndOneThatIsNoNumberIsOver) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double ours;
    double reference;
    bool over;
  } cases[] = {
      {1.0, 2.0, false},    // under
      {1.504, 1.0, false},  // printed 1.50: at the goal
      {1.506, 1.0, true},   // printed 1.51
      {1.0, 0.0, true},     // a reference that took no time
      {0.0, 0.0, true},    {nan, 1.0, true}, {1.0, nan, true},
      {inf, 1.0, true},    {1.0, inf, true}, {1.0, -1.0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countedOver(bench::ratio(c.ours, c.reference)), c.over)
        << c.ours << " / " << c.reference;
  }
  // Ratios computed by hand are judged the same way.
  EXPECT_TRUE(countedOver(nan));
  EXPECT_TRUE(countedOver(-nan));
  EXPECT_TRUE(countedOver(inf));
  EXPECT_EQ(bench::exitStatus(true), 1);
}

}  // namespace
