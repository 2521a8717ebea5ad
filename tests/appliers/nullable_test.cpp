// Field comparisons where Null takes part: date-times compare as their texts do.

#include "appliers/nullable.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace vqm;

namespace {

TEST(SameValueTest, DateTimesCompareAsTheirTextsDo) {
  const QDateTime day(QDate(2020, 4, 1), QTime(0, 0));
  const QDateTime later(QDate(2020, 4, 1), QTime(0, 0, 0, 1));
  const QDateTime utc(QDate(2020, 4, 1), QTime(0, 0), Qt::UTC);
  const struct {
    QVariant a;
    QVariant b;
  } cases[] = {
      {day, day},
      {day, QDateTime(QDate(2020, 4, 2), QTime(0, 0))},
      {day, later},  // a millisecond apart
      {day, utc},    // the same figures in another zone
      {utc, QDateTime(QDate(2020, 4, 1), QTime(0, 0), Qt::UTC)},
      {day, QStringLiteral("2020-04-01T00:00:00.000")},
      {QDateTime(QDate(12000, 1, 1), QTime(0, 0)), QDateTime(QDate(13000, 1, 1), QTime(0, 0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.a.toString() + " / " + c.b.toString()));
    EXPECT_EQ(sameValue(c.a, c.b).isTrue(), c.a.toString() == c.b.toString());
  }
  EXPECT_FALSE(sameValue(day, QVariant()).isTrue());
  EXPECT_FALSE((!sameValue(day, QVariant())).isTrue());  // Null: neither true nor false
}

}  // namespace
