/*
 * Checks era formatting and reading back: in a pattern, ggg takes the era name, ee the two-digit
 * year within the era and e the unpadded year. parseEraYear turns era text, or plain digits, back
 * into a western year.
 */
#include "text/era.h"

#include <gtest/gtest.h>

namespace {

struct Boundary {
  QDate day;
  const char* text;
};

// The last day of each era and the first of the next.
TEST(Era, EachEraBeginsOnItsOwnDay) {
  // Year 1 of each era starts on the era's own first day, not at a new year, so the two days of
  // each pair fall in different eras.
  const Boundary cases[] = {
      {QDate(1868, 1, 25), "明治 01年度"},  {QDate(1912, 7, 29), "明治 45年度"},
      {QDate(1912, 7, 30), "大正 01年度"},  {QDate(1926, 12, 24), "大正 15年度"},
      {QDate(1926, 12, 25), "昭和 01年度"}, {QDate(1989, 1, 7), "昭和 64年度"},
      {QDate(1989, 1, 8), "平成 01年度"},   {QDate(2019, 4, 30), "平成 31年度"},
      {QDate(2019, 5, 1), "令和 01年度"},   {QDate(2087, 12, 31), "令和 69年度"},
      {QDate(1900, 1, 1), "明治 33年度"},
  };
  for (const Boundary& c : cases) {
    EXPECT_EQ(text::formatEra(c.day, QStringLiteral("ggg ee年度")), QString::fromUtf8(c.text))
        << c.day.toString(Qt::ISODate).toStdString();
  }
  // A day before the first era, or an invalid date, formats as an empty string.
  EXPECT_EQ(text::formatEra(QDate(1868, 1, 24), QStringLiteral("ggg ee")), QString());
  EXPECT_EQ(text::formatEra(QDate(), QStringLiteral("ggg ee")), QString());
  EXPECT_EQ(text::formatEra(QDate(2024, 6, 1), QStringLiteral("ggge年")),
            QStringLiteral("令和6年"));
}

TEST(Era, AYearIsReadBackFromTheEraTextOrDigits) {
  EXPECT_EQ(text::parseEraYear(QStringLiteral("令和 05年度")), 2023);
  EXPECT_EQ(text::parseEraYear(QStringLiteral("平成31")), 2019);
  EXPECT_EQ(text::parseEraYear(QStringLiteral("昭和 64年度")), 1989);
  EXPECT_EQ(text::parseEraYear(QStringLiteral("2024")), 2024);
  // Year 0, an unknown era name or an era with no year gives no value.
  EXPECT_EQ(text::parseEraYear(QStringLiteral("令和 00年度")), std::nullopt);
  EXPECT_EQ(text::parseEraYear(QStringLiteral("寛永 3年")), std::nullopt);
  EXPECT_EQ(text::parseEraYear(QStringLiteral("令和")), std::nullopt);
  EXPECT_EQ(text::westernYear(QStringLiteral("大正"), 1), 1912);
}

}  // namespace
