#pragma once

#include <QDateTime>

namespace text {

// The old runtime's date value: days since 1899-12-30, the fraction being the time of day.
// Before that day the integer part counts back while the fraction still runs forward
// (-1.25 is 1899-12-29 06:00).
double toDaySerial(const QDateTime& dt);
double toDaySerial(const QDate& d);
QDateTime fromDaySerial(double serial);  // invalid for NaN and infinities

}  // namespace text
