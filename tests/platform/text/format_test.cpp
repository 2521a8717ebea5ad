/*
 * Checks text::format for dates, day serials, numbers and texts, and the date and time texts that
 * take no pattern. A date is rounded to the second before its fields are filled in, and a number
 * is rounded on its decimal form. A text is formatted as a number or as a date when it reads as
 * one, and is returned unchanged otherwise.
 */
#include "text/format.h"
#include "text/dayserial.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

// The morning has one-digit fields where the evening has two-digit ones, so every case shows both
// padded and unpadded output.
const QDateTime kMorning(QDate(2024, 5, 7), QTime(9, 5, 3));
const QDateTime kEvening(QDate(1999, 12, 31), QTime(23, 4, 59));

TEST(Format, DatePatterns) {
  struct Case {
    const char* pattern;
    const char* morning;
    const char* evening;
  };
  // mm means minutes right after an hour or right before seconds and the month elsewhere; n always
  // means minutes. Quoted text, backslash-escaped letters and characters that are not pattern
  // letters pass through unchanged.
  const Case cases[] = {
      {"yyyy/mm/dd", "2024/05/07", "1999/12/31"},
      {"yyyy/MM/dd", "2024/05/07", "1999/12/31"},
      {"hh:mm:ss", "09:05:03", "23:04:59"},
      {"yymmdd", "240507", "991231"},
      {"hhmmss", "090503", "230459"},
      {"yyyymmdd", "20240507", "19991231"},
      {"yyyy/mm/dd hh:mm:ss", "2024/05/07 09:05:03", "1999/12/31 23:04:59"},
      {"mm/dd", "05/07", "12/31"},
      {"mmdd", "0507", "1231"},
      {"m/d h:n:s", "5/7 9:5:3", "12/31 23:4:59"},
      {"hh:nn", "09:05", "23:04"},
      {"mm:ss", "05:03", "04:59"},  // minutes before seconds
      {"yyyy\"年\"m\"月\"", "2024年5月", "1999年12月"},
      {"yyyy年m月d日", "2024年5月7日", "1999年12月31日"},
      {"\\d\\a\\y d", "day 7", "day 31"},
  };
  for (const Case& c : cases) {
    const QString p = QString::fromUtf8(c.pattern);
    EXPECT_EQ(text::format(kMorning, p), QString::fromUtf8(c.morning)) << c.pattern;
    EXPECT_EQ(text::format(kEvening, p), QString::fromUtf8(c.evening)) << c.pattern;
  }
}

// 23:59:59.600 rounds up to the next midnight, so the date moves too; 499 milliseconds round down.
TEST(Format, DateValuesRoundToTheSecond) {
  const QDateTime almost(QDate(2024, 5, 7), QTime(23, 59, 59, 600));
  EXPECT_EQ(text::format(almost, u"yyyy/mm/dd hh:mm:ss"_qs), u"2024/05/08 00:00:00"_qs);
  const QDateTime under(QDate(2024, 5, 7), QTime(10, 0, 0, 499));
  EXPECT_EQ(text::format(under, u"hh:mm:ss"_qs), u"10:00:00"_qs);
}

// A number given a date pattern is read as a day serial, so serial + 0.5 is noon on the same day.
TEST(Format, NumberWithDatePatternIsADaySerial) {
  const double serial = text::toDaySerial(QDate(2024, 5, 7));
  EXPECT_EQ(text::format(serial, u"yyyymmdd"_qs), u"20240507"_qs);
  EXPECT_EQ(text::format(serial + 0.5, u"yyyy/mm/dd hh:mm"_qs), u"2024/05/07 12:00"_qs);
  EXPECT_EQ(text::format(QDate(2024, 5, 7), u"yyyy/mm/dd"_qs), u"2024/05/07"_qs);
  EXPECT_EQ(text::format(QTime(7, 8, 9), u"hhmmss"_qs), u"070809"_qs);
}

TEST(Format, NumberPatterns) {
  struct Case {
    double v;
    const char* pattern;
    const char* out;
  };
  // 0 always prints a digit and # prints one only when needed, so 0 with "#" gives empty text, and
  // "0.##" keeps a bare point for 1. Halves round away from zero, 1.005 rounds to 1.01 because
  // rounding uses the decimal digits, and a result that rounds to zero loses its minus sign.
  const Case cases[] = {
      {12, "0000", "0012"},
      {12345, "0000", "12345"},
      {0, "0000", "0000"},
      {-5, "0000", "-0005"},
      {123, "000000", "000123"},
      {7, "00000", "00007"},
      {3, "00", "03"},
      {1, "0", "1"},
      {2.5, "0", "3"},  // half away from zero, unlike CInt
      {-2.5, "0", "-3"},
      {0.4, "0", "0"},
      {-0.4, "0", "0"},  // no "-0"
      {1234567.89, "#,###,##0.0", "1,234,567.9"},
      {0, "#,###,##0.0", "0.0"},
      {0.04, "#,###,##0.0", "0.0"},
      {0.05, "#,###,##0.0", "0.1"},
      {999.96, "#,###,##0.0", "1,000.0"},
      {12345678901.0, "#,###,##0.0", "12,345,678,901.0"},
      {-1234.56, "#,###,##0.0", "-1,234.6"},
      {1234.5, "#,##0", "1,235"},
      {999, "#,##0", "999"},
      {1.005, "0.00", "1.01"},  // rounded on the decimal form
      {1.5, "####0.00", "1.50"},
      {12345, "####0", "12345"},
      {0, "##0", "0"},
      {0, "#", ""},
      {0.5, "#.0", ".5"},
      {1, "0.##", "1."},
      {1.25, "0.##", "1.25"},
      {1e20, "0", "100000000000000000000"},
      {0.000123, "0.0000", "0.0001"},
      {42, "0円", "42円"},
      {42, "", "42"},
      {12, "@@@@@", "   12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::format(c.v, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.out))
        << c.v << " " << c.pattern;
  }
}

// @ pads to its count with spaces on the left and leaves longer text whole; a null text gives only
// spaces.
TEST(Format, Texts) {
  EXPECT_EQ(text::format(u"12"_qs, u"@@@@@"_qs), u"   12"_qs);
  EXPECT_EQ(text::format(u"1234567"_qs, u"@@@@@"_qs), u"1234567"_qs);
  EXPECT_EQ(text::format(QString(), u"@@@@@"_qs), u"     "_qs);
  EXPECT_EQ(text::format(u"12"_qs, u"0000"_qs), u"0012"_qs);  // a number in a text
  EXPECT_EQ(text::format(u"1E1"_qs, u"000"_qs), u"010"_qs);
  EXPECT_EQ(text::format(u"ab9"_qs, u"000"_qs), u"ab9"_qs);  // not a number: unchanged
  EXPECT_EQ(text::format(u"2024/5/7"_qs, u"yyyymmdd"_qs), u"20240507"_qs);
  EXPECT_EQ(text::format(u"abc"_qs, u"yyyymmdd"_qs), u"abc"_qs);
}

// With no pattern, the hour is not padded, a midnight time is left out, and a time on day zero is
// shown alone. An empty pattern gives the same text as generalDate.
TEST(Format, TextsWithoutPattern) {
  EXPECT_EQ(text::dateText(QDate(2024, 5, 7)), u"2024/05/07"_qs);
  EXPECT_EQ(text::timeText(QTime(9, 5, 3)), u"9:05:03"_qs);
  EXPECT_EQ(text::timeText(QTime(23, 0, 0)), u"23:00:00"_qs);
  EXPECT_EQ(text::generalDate(kMorning), u"2024/05/07 9:05:03"_qs);
  EXPECT_EQ(text::generalDate(QDateTime(QDate(2024, 5, 7), QTime(0, 0))), u"2024/05/07"_qs);
  EXPECT_EQ(text::generalDate(QDateTime(QDate(1899, 12, 30), QTime(13, 0))), u"13:00:00"_qs);
  EXPECT_EQ(text::generalDate(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), u"0:00:00"_qs);
  EXPECT_EQ(text::format(kMorning, QString()), u"2024/05/07 9:05:03"_qs);
}

}  // namespace
