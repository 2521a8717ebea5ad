#pragma once

#include "os/clock.h"

#include <QDateTime>

#include <functional>
#include <vector>

namespace vqmtest {

// A clock that stands still until someone sleeps: sleep advances now() at once and records
// the pause, so tests never wait.
class FakeClock final : public os::Clock {
 public:
  explicit FakeClock(QDateTime start);

  QDateTime now() const override { return now_; }
  void sleep(int ms) override;

  void setNow(const QDateTime& now) { now_ = now; }
  const std::vector<int>& sleeps() const { return sleeps_; }

  // Runs after each pause with the number of pauses so far, so that a test can change the
  // world at a chosen pause (a lock file goes, a damaged file is repaired).
  std::function<void(int)> onSleep;

 private:
  QDateTime now_;
  std::vector<int> sleeps_;
};

}  // namespace vqmtest
