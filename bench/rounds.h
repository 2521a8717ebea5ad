#pragma once

// Benchmarks that run their sides in several rounds and compare the medians: on a machine
// that other work keeps busy, single runs vary by half their time.

#include "peak_meter.h"
#include "timing.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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

inline void syncFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) throw std::runtime_error("cannot sync " + path.toStdString());
}

// Every side starts its round on a fresh copy written through to the disk: a copy left as
// dirty pages would be written by the first commit of whichever side got it.
inline void freshCopy(const QString& from, const QString& to) {
  QFile::remove(to);
  if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy " + to.toStdString());
  syncFile(to);
}

// One round of two sides: `first` goes first in even rounds, `second` in odd ones, so that
// neither always finds the machine as the other left it.
template <typename First, typename Second>
void inTurn(int round, First&& first, Second&& second) {
  if (round % 2 == 0) {
    first();
    second();
  } else {
    second();
    first();
  }
}

template <typename First, typename Second>
void inTurns(int rounds, First&& first, Second&& second) {
  for (int round = 0; round < rounds; ++round) inTurn(round, first, second);
}

}  // namespace bench
