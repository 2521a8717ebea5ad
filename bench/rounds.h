#pragma once

// Benchmarks that run their sides in several rounds and compare the medians: on a machine
// that other work keeps busy, single runs vary by half their time.

#include "peak_meter.h"
#include "timing.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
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

// A finished file put at its name as the engine puts one: renamed, and the folder synced so that
// the name is on the disk too.
inline void renameDurably(const QString& from, const QString& to) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    throw std::runtime_error("cannot rename " + from.toStdString());
  }
  syncFile(QFileInfo(to).absolutePath());
}

// Every side starts its round on a fresh copy written through to the disk: a copy left as
// dirty pages would be written by the first commit of whichever side got it.
inline void freshCopy(const QString& from, const QString& to) {
  QFile::remove(to);
  if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy " + to.toStdString());
  syncFile(to);
}

// One round of several sides, each going first in turn: round r starts with side r mod n and
// goes on in order (of two sides, the first goes first in even rounds), so that no side always
// finds the machine as another left it.
template <typename... Sides>
void inTurn(int round, Sides&&... sides) {
  const std::array<std::function<void()>, sizeof...(Sides)> all = {std::ref(sides)...};
  for (size_t k = 0; k < all.size(); ++k) all[(static_cast<size_t>(round) + k) % all.size()]();
}

template <typename... Sides>
void inTurns(int rounds, Sides&&... sides) {
  for (int round = 0; round < rounds; ++round) inTurn(round, sides...);
}

}  // namespace bench
