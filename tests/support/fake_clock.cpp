/*
 * Each pause is recorded, the fake time moves forward by it, and then onSleep is given the count
 * of pauses so far.
 */
#include "support/fake_clock.h"

#include <utility>

namespace vqmtest {

FakeClock::FakeClock(QDateTime start) : now_(std::move(start)) {}

void FakeClock::sleep(int ms) {
  sleeps_.push_back(ms);
  now_ = now_.addMSecs(ms);
  if (onSleep) onSleep(static_cast<int>(sleeps_.size()));
}

}  // namespace vqmtest
