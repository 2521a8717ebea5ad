#pragma once

#include <QDateTime>

namespace os {

// Every reading of the time and every pause goes through here, so that tests can fix the
// date and never really wait (the lock-file wait alone can last 30 s).
class Clock {
 public:
  virtual ~Clock();
  virtual QDateTime now() const = 0;
  // now() in milliseconds since the epoch, for measuring spans read after every row: a local
  // time turned into them looks the time zone up.
  virtual qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
  // Blocks the calling thread; it does not yield to the event loop.
  virtual void sleep(int ms) = 0;
};

class SystemClock final : public Clock {
 public:
  QDateTime now() const override;
  qint64 msecsSinceEpoch() const override;
  void sleep(int ms) override;
};

}  // namespace os
