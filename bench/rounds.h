#pragma once

// Benchmarks that run their sides in several rounds and compare the medians: on a machine
// that other work keeps busy, single runs vary by half their time.

#include "peak_meter.h"
#include "timing.h"

#include <algorithm>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One side's times over the rounds, and its highest peak of resident memory.
struct Side {
  std::vector<double> ms;
  double peak = 0;
  double growth = 0;

  template <typename Work>
  void time(Work&& work) {
    const PeakMeter meter;
    const auto start = Clock::now();
    work();
    ms.push_back(msSince(start));
    peak = std::max(peak, meter.peakMiB());
    growth = std::max(growth, meter.growthMiB());
  }
  double medianMs() const { return median(ms); }
};

}  // namespace bench
