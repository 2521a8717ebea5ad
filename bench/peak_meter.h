#pragma once

// Peak resident memory of one case of a benchmark, read from /proc/self/status.

#include <malloc.h>

#include <fstream>
#include <string>

namespace bench {

inline long statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

// The peak resident size from here on; freed heap goes back first so it does not count.
class PeakMeter {
 public:
  PeakMeter() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    startKb_ = statusKb("VmRSS");
  }
  double peakMiB() const { return statusKb("VmHWM") / 1024.0; }
  double growthMiB() const { return (statusKb("VmHWM") - startKb_) / 1024.0; }

 private:
  long startKb_ = 0;
};

}  // namespace bench
