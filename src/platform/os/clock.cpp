/*
 * SystemClock gives Qt's wall clock and a blocking thread sleep; pauses of zero or less return at
 * once.
 */
#include "os/clock.h"

#include <QThread>

namespace os {

Clock::~Clock() = default;

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::msecsSinceEpoch() const { return QDateTime::currentMSecsSinceEpoch(); }

void SystemClock::sleep(int ms) {
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace os
