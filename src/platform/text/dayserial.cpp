#include "text/dayserial.h"

#include <array>
#include <bit>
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

namespace {

QDateTime build(double serial) {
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

}  // namespace

QDateTime fromDaySerial(double serial) {
  if (!std::isfinite(serial)) return QDateTime();
  // A local date-time asks the time zone (a file look-up) each time it is built, and tables hold
  // few distinct dates: the last ones built are kept, found by their exact bits.
  struct Built {
    quint64 bits = ~quint64{0};  // the bits of a NaN, which never comes here
    QDateTime value;
  };
  thread_local std::array<Built, 64> built;  // indexed by the top 6 bits of a product
  const auto bits = std::bit_cast<quint64>(serial);
  // Whole days leave the low bits of a double empty: multiplying spreads the high ones.
  Built& slot = built[(bits * 0x9E3779B97F4A7C15ULL) >> 58];
  if (slot.bits != bits) slot = {bits, build(serial)};
  return slot.value;
}

}  // namespace text
