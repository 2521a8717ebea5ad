#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace text {

// Format: the old runtime's formatting of numbers, dates and texts by pattern.
//
// Number patterns: "0" a digit that is always written, "#" a digit written only when it is
// significant, "," in the whole part groups thousands, "." the decimal point ("#,###,##0.0",
// "0000", "####0.00", "##0"). Rounding is half away from zero on the number's 15-digit
// decimal form (so 1.005 with "0.00" gives "1.01", as the runtime printed it). Text before
// the first and after the last placeholder is copied. A value that prints as zero has no
// minus sign. Empty pattern: as cstr().
//
// Date patterns: yyyy, yy, m, mm, d, dd, h, hh, n, nn, s, ss, in either case; m/mm is the
// minute right after an hour or right before a second ("hh:mm:ss", "hhmmss"), otherwise the
// month ("yyyy/mm/dd", "yymmdd", "mm/dd"). Text in double quotes and a character after "\"
// are copied; other characters are copied as they are. Times are rounded to the second.
//
// Text patterns: "@@@@@" right-aligns in as many characters (a longer text stays whole).
QString format(double v, const QString& pattern);  // a date pattern reads v as a day serial
QString format(const QDateTime& dt, const QString& pattern);
QString format(const QDate& d, const QString& pattern);
QString format(const QTime& t, const QString& pattern);
// A text that reads as a number (parseNumber) takes a number pattern like that number; any
// other text comes back unchanged, except under a text pattern.
QString format(const QString& s, const QString& pattern);

// A date or time converted to text without a pattern, in the Japanese system's forms: the
// short date "yyyy/MM/dd", the time "H:mm:ss" (hour without a leading zero), and the general
// date: date and time, only the date at midnight, only the time on day 0 (1899-12-30).
QString dateText(const QDate& d);
QString timeText(const QTime& t);
QString generalDate(const QDateTime& dt);

}  // namespace text
