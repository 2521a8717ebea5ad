#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace text {

// Val: the number at the start of a text. Leading blanks are skipped and blanks, tabs and
// line feeds between the characters of the number are ignored; reading stops at the first
// other character, so a text without a leading number gives 0. Takes a sign, a decimal point
// (always "."), an exponent (E or D) and the &H / &O prefixes (hexadecimal and octal, read as
// 16-bit or 32-bit signed like the old runtime: "&HFFFF" is -1). Only ASCII digits count.
// Raises kErrOverflow when the number is beyond the range of a double.
double val(QStringView s);

// CInt / CLng of a number: rounds half to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); a result
// outside the type's range raises kErrOverflow.
qint16 cint(double v);
qint32 clng(double v);

// CDbl / CInt / CLng of a text, read as the Japanese runtime read numbers: blanks around it,
// thousands separators ("1,234"), a leading or trailing sign, parentheses for a negative
// number, the yen sign ("\" or "¥"), an exponent, &H / &O, and full-width digits and signs.
// Anything else, or an empty text, raises kErrTypeMismatch.
double cdbl(QStringView s);
qint16 cint(QStringView s);
qint32 clng(QStringView s);

// The strict read above without raising: nothing when the text is not a number.
std::optional<double> parseNumber(QStringView s);

// CDate / DateValue of a text in the forms the tool writes: "yyyy/m/d" (or with "-"),
// optionally followed by a blank and "h:mm" or "h:mm:ss", or a time alone (on day 0,
// 1899-12-30). Anything else, or a day that does not exist, raises kErrTypeMismatch.
QDateTime cdate(QStringView s);

// CStr / Str of a number without its leading blank: at most 15 significant digits, no
// trailing zeros, exponent form from 1E+15 up and below 0.0001 ("1E-05").
QString cstr(double v);

// A whole number held as text that needs more digits than a double or a 64-bit integer
// keeps exact (the old runtime's Decimal), plus one, written with at least `width` digits
// and leading zeros. Blanks around the digits are allowed; anything else raises
// kErrTypeMismatch.
QString decimalPlusOne(QStringView digits, int width);

}  // namespace text
