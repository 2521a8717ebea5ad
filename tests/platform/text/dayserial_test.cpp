/*
 * Checks the day serial in both directions: the whole part counts days from day zero and the
 * fraction gives the time of day.
 */
#include "text/dayserial.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DaySerial, KnownDays) {
  struct Case {
    double serial;
    QDateTime when;
  };
  // A negative serial keeps the time running forward: -1.25 is day -1 at 06:00, not six hours
  // before day -1.
  const Case cases[] = {
      {0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {2, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
      {45000, QDateTime(QDate(2023, 3, 15), QTime(0, 0))},
      {45000.75, QDateTime(QDate(2023, 3, 15), QTime(18, 0))},
      {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},  // the fraction runs forward
      {-657434, QDateTime(QDate(100, 1, 1), QTime(0, 0))},
      {2958465, QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::fromDaySerial(c.serial), c.when) << c.serial;
    EXPECT_DOUBLE_EQ(text::toDaySerial(c.when), c.serial) << c.serial;
  }
  EXPECT_EQ(text::toDaySerial(QDate(2023, 3, 15)), 45000);
}

TEST(DaySerial, StoredFractionsRoundToTheMillisecond) {
  // A time stored as a binary fraction comes back to the millisecond, across midnight too.
  EXPECT_EQ(text::fromDaySerial(45000 + 1.0 / 3), QDateTime(QDate(2023, 3, 15), QTime(8, 0)));
  // This fraction lies within half a millisecond of midnight, so it rounds into the next day.
  EXPECT_EQ(text::fromDaySerial(45000.9999999999), QDateTime(QDate(2023, 3, 16), QTime(0, 0)));
  const QDateTime t(QDate(2024, 5, 15), QTime(10, 11, 12, 345));
  EXPECT_EQ(text::fromDaySerial(text::toDaySerial(t)), t);
}

// NaN and infinity give an invalid QDateTime, not a date.
TEST(DaySerial, NotANumberGivesNoDate) {
  EXPECT_FALSE(text::fromDaySerial(std::nan("")).isValid());
  EXPECT_FALSE(text::fromDaySerial(INFINITY).isValid());
}

}  // namespace
