/*
 * Checks the conversions in text/convert.h against tables of inputs and results: lenient number
 * reading, rounding casts with range checks, strict whole-text parsing, number text, date text and
 * exact decimal increment. Each error test uses errorOf, so it checks both that a throw happens
 * and which error number it carries.
 */
#include "text/convert.h"
#include "text/error.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Returns the number of the RuntimeError that f throws, or 0 when f returns normally; any other
// exception passes through and fails the test.
int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const text::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// val reads only as far as a number goes, and gives 0 when none starts the text. Blanks, tabs and
// line feeds are skipped even between digits, so " \t\n-1 2.5 x" gives -12.5, but a carriage
// return or a comma ends the number. &H with up to four digits wraps as a signed 16-bit value, so
// &HFFFF is -1 while &H10000 is 65536.
TEST(Val, ReadsTheLeadingNumber) {
  struct Case {
    const char16_t* in;
    double out;
  };
  const Case cases[] = {
      {u"123", 123},
      {u"  42abc", 42},
      {u"1 2 3", 123},
      {u" \t\n-1 2.5 x", -12.5},
      {u"1,234", 1},
      {u"+7", 7},
      {u"-1", -1},
      {u"--5", 0},
      {u"- 5", -5},
      {u"abc", 0},
      {u"", 0},
      {u".5", 0.5},
      {u"5.", 5},
      {u"1.2.3", 1.2},
      {u"1e3", 1000},
      {u"1D2", 100},
      {u"2.5E-1x", 0.25},
      {u"1e", 1},
      {u"1e+", 1},
      {u"0012", 12},
      {u"12円", 12},
      {u"&H1F", 31},
      {u"&hff", 255},
      {u"&HFFFF", -1},
      {u"&H8000", -32768},
      {u"&H10000", 65536},
      {u"&HFFFFFFFF", -1},
      {u"&O17", 15},
      {u"&O8", 0},
      {u"&X1", 0},
      {u"&H", 0},
      {u"１２", 0},  // full-width digits are not read
      {u"　1", 0},   // nor is the full-width blank skipped
      {u"1\r2", 1},
  };
  for (const Case& c : cases) {
    const QString in = QString::fromUtf16(c.in);
    EXPECT_DOUBLE_EQ(text::val(in), c.out) << in.toStdString();
  }
}

// An exponent or a hex value past the range throws overflow, while an exponent that underflows
// gives 0.
TEST(Val, OverflowIsTheRuntimeError) {
  EXPECT_EQ(errorOf([] { text::val(u"1E400"); }), text::kErrOverflow);
  EXPECT_EQ(errorOf([] { text::val(u"&H100000000"); }), text::kErrOverflow);
  EXPECT_EQ(text::val(u"1E-400"), 0);
}

// An exact half goes to the even neighbour, and the range check runs after rounding, which is why
// -32768.5 still fits.
TEST(Cint, RoundsHalfToEven) {
  struct Case {
    double in;
    int out;
  };
  const Case cases[] = {{0.5, 0},         {1.5, 2},          {2.5, 2},       {3.5, 4},
                        {-0.5, 0},        {-1.5, -2},        {-2.5, -2},     {2.4999, 2},
                        {2.5001, 3},      {-2.6, -3},        {32767, 32767}, {-32768, -32768},
                        {32767.4, 32767}, {-32768.5, -32768}};
  for (const Case& c : cases) EXPECT_EQ(text::cint(c.in), c.out) << c.in;
  EXPECT_EQ(text::clng(2147483646.5), 2147483646);
  EXPECT_EQ(text::clng(-2147483648.5), -2147483648LL);
}

// cint overflows on values that round outside the 16-bit range (32767.5 rounds to 32768) and on
// NaN; clng has the 32-bit range, so 40000 fits there.
TEST(Cint, OutOfRangeOverflows) {
  for (const double v : {32767.5, 32768.0, -32768.6, -40000.0, std::nan("")}) {
    EXPECT_EQ(errorOf([v] { text::cint(v); }), text::kErrOverflow) << v;
  }
  for (const double v : {2147483647.5, -2147483649.0, 1e20}) {
    EXPECT_EQ(errorOf([v] { text::clng(v); }), text::kErrOverflow) << v;
  }
  EXPECT_EQ(text::clng(40000.0), 40000);
}

// cdbl takes the whole text as one number, with grouping commas, a leading or trailing sign,
// parentheses for a negative value, a currency sign, full-width digits and blanks, or an &H or &O
// prefix.
TEST(Cdbl, ReadsNumbersAsTheJapaneseRuntime) {
  struct Case {
    const char16_t* in;
    double out;
  };
  const Case cases[] = {
      {u"12", 12},   {u"  12  ", 12},  {u"1,234", 1234},    {u"1,234.5", 1234.5}, {u"-12", -12},
      {u"+12", 12},  {u"12-", -12},    {u"(12)", -12},      {u"\\1,000", 1000},   {u"¥500", 500},
      {u"-\\5", -5}, {u"１２３", 123}, {u"－１．５", -1.5}, {u"　7　", 7},        {u"1e3", 1000},
      {u".5", 0.5},  {u"5.", 5},       {u"&H10", 16},       {u"&HFFFF", -1},      {u"&O10", 8},
      {u"0012", 12},
  };
  for (const Case& c : cases) {
    const QString in = QString::fromUtf16(c.in);
    EXPECT_DOUBLE_EQ(text::cdbl(in), c.out) << in.toStdString();
  }
}

// parseNumber must return no value for exactly the texts where cdbl throws type mismatch.
TEST(Cdbl, NotANumberIsTypeMismatch) {
  const char16_t* bad[] = {u"",    u"  ",  u"abc", u"12abc", u"1 2",  u"1.2.3",   u"1e",
                           u"-",   u".",   u",",   u"--1",   u"(-1)", u"1,2.3,4", u"&H",
                           u"&HG", u"&O8", u"-x",  u"1-1",   u"99.x"};
  for (const char16_t* b : bad) {
    const QString in = QString::fromUtf16(b);
    EXPECT_EQ(errorOf([&] { text::cdbl(in); }), text::kErrTypeMismatch) << in.toStdString();
    EXPECT_FALSE(text::parseNumber(in).has_value()) << in.toStdString();
  }
}

// A bad text gives type mismatch and a number out of range gives overflow, so the error tells the
// two apart.
TEST(Cint, OfTextRoundsAndChecks) {
  EXPECT_EQ(text::cint(u"2.5"), 2);
  EXPECT_EQ(text::cint(u"3.5"), 4);
  EXPECT_EQ(text::clng(u"1,234,567"), 1234567);
  EXPECT_EQ(text::cint(u" -1 "), -1);
  EXPECT_EQ(errorOf([] { text::cint(u"32768"); }), text::kErrOverflow);
  EXPECT_EQ(errorOf([] { text::cint(u"-x"); }), text::kErrTypeMismatch);
  EXPECT_EQ(errorOf([] { text::clng(u""); }), text::kErrTypeMismatch);
}

// At most 15 significant digits are shown, so 0.1 + 0.2 prints as 0.3; from 1E+15 up and below
// 0.0001 the exponent form is used.
TEST(Cstr, GeneralNumberForm) {
  struct Case {
    double in;
    const char* out;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {12, "12"},
      {-12.5, "-12.5"},
      {0.5, "0.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"},
      {1e15, "1E+15"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1.2345, "1.2345"},
      {std::floor(12.34567 * 10000 + 0.5) / 10000, "12.3457"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::cstr(c.in), QString::fromLatin1(c.out)) << c.in;
}

// A time with no date falls on day serial zero; two-digit years, mixed separators and trailing
// text are type mismatches.
TEST(Cdate, ReadsTheFormsTheToolWrites) {
  EXPECT_EQ(text::cdate(u"2024/05/15"), QDateTime(QDate(2024, 5, 15), QTime(0, 0)));
  EXPECT_EQ(text::cdate(u"2024/5/1"), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
  EXPECT_EQ(text::cdate(u"2024-05-15"), QDateTime(QDate(2024, 5, 15), QTime(0, 0)));
  EXPECT_EQ(text::cdate(u" 2024/05/15 9:05:03 "), QDateTime(QDate(2024, 5, 15), QTime(9, 5, 3)));
  EXPECT_EQ(text::cdate(u"2024/05/15 23:59"), QDateTime(QDate(2024, 5, 15), QTime(23, 59)));
  EXPECT_EQ(text::cdate(u"13:30:00"), QDateTime(QDate(1899, 12, 30), QTime(13, 30)));
  const char16_t* bad[] = {
      u"",      u"2024/02/30",       u"2024/13/01", u"24/05/15",  u"2024/05/15x",
      u"25:00", u"2024/05/15 12:60", u"20240515",   u"2024/05-15"};
  for (const char16_t* b : bad) {
    const QString in = QString::fromUtf16(b);
    EXPECT_EQ(errorOf([&] { text::cdate(in); }), text::kErrTypeMismatch) << in.toStdString();
  }
}

// The increment works on the digits of the text, so 20-digit values beyond 64 bits stay exact; the
// result is zero-padded to the width and grows by one digit on a final carry.
TEST(DecimalPlusOne, IsExactBeyondSixtyFourBits) {
  EXPECT_EQ(text::decimalPlusOne(u"00000000000000000001", 20), u"00000000000000000002"_qs);
  EXPECT_EQ(text::decimalPlusOne(u"12345678901234567899", 20), u"12345678901234567900"_qs);
  EXPECT_EQ(text::decimalPlusOne(u"99999999999999999999", 20), u"100000000000000000000"_qs);
  EXPECT_EQ(text::decimalPlusOne(u"0009", 4), u"0010"_qs);
  EXPECT_EQ(text::decimalPlusOne(u" 12 ", 4), u"0013"_qs);
  for (const char16_t* bad : {u"", u"12a4", u"-1", u"1 2"}) {
    EXPECT_EQ(errorOf([bad] { text::decimalPlusOne(QString::fromUtf16(bad), 4); }),
              text::kErrTypeMismatch);
  }
}

TEST(RuntimeError, CarriesTheJapaneseDescription) {
  EXPECT_EQ(text::RuntimeError(text::kErrOverflow).description(), u"オーバーフローしました。"_qs);
  EXPECT_EQ(text::RuntimeError(text::kErrTypeMismatch).description(), u"型が一致しません。"_qs);
}

}  // namespace
