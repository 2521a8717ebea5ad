#include "text/dayserial.h"

#include <cmath>

namespace text {
namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

}  // namespace

double toDaySerial(const QDate& d) { return static_cast<double>(kEpoch.daysTo(d)); }

double toDaySerial(const QDateTime& dt) {
  const double days = toDaySerial(dt.date());
  const double frac = dt.time().msecsSinceStartOfDay() / kMsPerDay;
  return days < 0 ? days - frac : days + frac;
}

QDateTime fromDaySerial(double serial) {
  if (!std::isfinite(serial)) return QDateTime();
  const double whole = std::trunc(serial);
  const double frac = std::fabs(serial - whole);
  qint64 ms = std::llround(frac * kMsPerDay);
  qint64 days = static_cast<qint64>(whole);
  if (ms >= static_cast<qint64>(kMsPerDay)) {  // rounding reached the next day
    ms -= static_cast<qint64>(kMsPerDay);
    days += 1;
  }
  return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

}  // namespace text
