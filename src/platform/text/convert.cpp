/*
 * Implements the runtime's text-to-number, text-to-date and digit-counter conversions. There are
 * two readers of numbers. val scans loosely: it drops blanks and stops at the first character that
 * cannot continue a number. parseNumber, which cdbl and the text forms of cint and clng use, first
 * narrows full-width characters and strips the sign, yen and parentheses, then requires the whole
 * rest to be a number. Both readers end in radixValue for &H/&O or in decimalValue. Integer
 * conversions round half to even before checking the range, and failures throw RuntimeError with
 * the runtime's numbers.
 */
#include "text/convert.h"

#include "text/error.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace text {
namespace {

// CR is not a Val blank, so a CR ends the number instead of being skipped.
bool isValBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

int hexDigit(QChar c) {
  if (isDigit(c)) return c.unicode() - u'0';
  const char16_t l = c.toLower().unicode();
  // Serves octal as well: radixValue rejects any digit at or above the radix, so '8' ends an octal
  // number. A non-hex character such as 'g' gives -1.
  return (l >= u'a' && l <= u'f') ? l - u'a' + 10 : -1;
}

// The runtime's &H and &O literals: up to 16 bits they are an Integer, up to 32 bits a
// Long, both signed. Nothing when the digits run beyond 32 bits.
std::optional<double> signedRadixValue(quint64 v) {
  // Reinterprets the low bits as two's complement: 0xFFFF gives -1 and 0x7FFF stays 32767, while
  // 0x10000 falls to the 32-bit branch and stays 65536.
  if (v <= 0xFFFF) return static_cast<double>(static_cast<qint16>(v));
  if (v <= 0xFFFFFFFF) return static_cast<double>(static_cast<qint32>(v));
  return std::nullopt;
}

// Reads the digits of radix 16 or 8 from `digits` (blanks already removed where allowed).
// `all` demands that every character is a digit.
std::optional<double> radixValue(QStringView digits, int radix, bool all) {
  quint64 v = 0;
  for (const QChar c : digits) {
    const int d = hexDigit(c);
    // In val's mode a stray character just ends the digits, so "&H1Fz" reads 0x1F = 31; in the
    // strict mode the whole text is rejected.
    if (d < 0 || d >= radix) {
      if (all) return std::nullopt;
      break;
    }
    v = v * radix + d;
    // Checked after every digit, so v cannot wrap a quint64 and at most eight hex digits pass. No
    // digits at all leave v at 0.
    if (v > 0xFFFFFFFF) return std::nullopt;
  }
  return signedRadixValue(v);
}

// A plain ASCII number ("-12.5E3", ".5", "5.") to a double; from_chars does not depend on
// the process locale. Nothing when out of range.
std::optional<double> decimalValue(const QByteArray& ascii) {
  QByteArray s = ascii;
  bool negative = false;
  // The sign is stripped because std::from_chars refuses a leading '+'.
  if (!s.isEmpty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove(0, 1);
  }
  // from_chars knows only E, so the runtime's D exponent is rewritten: "1D3" reads 1000.
  s.replace('D', 'E').replace('d', 'E');
  // A lone sign or point, which val can pass, counts as 0.
  if (s.isEmpty() || s == ".") return 0.0;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.constData(), s.constData() + s.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Too small is zero; too large is the runtime's overflow.
    const qsizetype e = s.indexOf('E');
    // A negative exponent marks underflow: "1E-400" gives 0, while "1E400" gives nothing, which
    // callers raise as overflow.
    if (e >= 0 && s.at(e + 1) == '-') return 0.0;
    return std::nullopt;
  }
  // Any unread tail rejects the text.
  if (ec != std::errc() || end != s.constData() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

// Full-width digits, signs and blanks as the Japanese runtime read them in numbers.
QString narrowNumberChars(QStringView s) {
  QString r = s.toString();
  for (QChar& c : r) {
    const char16_t u = c.unicode();
    // Full-width forms U+FF01 to U+FF5E sit 0xFEE0 above ASCII, so full-width '5' (U+FF15) becomes
    // '5' and full-width '-' becomes '-'.
    if (u >= 0xFF01 && u <= 0xFF5E) {
      c = QChar(u - 0xFEE0);
    } else if (u == 0x3000) {
      c = QChar(u' ');
    } else if (u == 0xFFE5 || u == 0x00A5) {
      c = QChar(u'\\');
    }
  }
  return r;
}

// Unlike isValBlank, this also counts CR.
bool isParseBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Sign, yen sign and parentheses around a number are taken off here; `body` keeps the rest.
struct Decorations {
  bool negative = false;
};

// Order matters. After trimming and parentheses, a sign may stand before or after the yen ("-\5"
// or "\-5"), and a trailing sign ("5-") is taken only if none was seen. Parentheses already count
// as the sign, so "(-5)" leaves "-5" in body and plainNumber rejects it.
Decorations stripDecorations(QString& body) {
  Decorations d;
  auto trim = [&body] {
    qsizetype b = 0, e = body.size();
    while (b < e && isParseBlank(body.at(b))) ++b;
    while (e > b && isParseBlank(body.at(e - 1))) --e;
    body = body.mid(b, e - b);
  };
  trim();
  // The size check keeps a lone "(" from being taken as both brackets.
  if (body.startsWith(u'(') && body.endsWith(u')') && body.size() >= 2) {
    d.negative = true;
    body = body.mid(1, body.size() - 2);
    // Trimmed again so that "( 5 )" reads as 5.
    trim();
  }
  bool signSeen = d.negative;
  auto takeSign = [&] {
    if (signSeen || body.isEmpty()) return;
    if (body.front() == u'-' || body.front() == u'+') {
      d.negative = body.front() == u'-';
      signSeen = true;
      body.remove(0, 1);
    }
  };
  auto takeYen = [&] {
    if (!body.isEmpty() && body.front() == u'\\') body.remove(0, 1);
  };
  takeSign();
  takeYen();
  takeSign();
  if (!signSeen && !body.isEmpty() && (body.back() == u'-' || body.back() == u'+')) {
    d.negative = body.back() == u'-';
    body.chop(1);
  }
  return d;
}

// The digits part after stripDecorations: 1,234.5E-3 with separators only before the point.
std::optional<QByteArray> plainNumber(QStringView s) {
  QByteArray out;
  qsizetype i = 0;
  int digits = 0;
  while (i < s.size() && (isDigit(s[i]) || s[i] == u',')) {
    if (s[i] != u',') {
      out += char(s[i].unicode());
      ++digits;
    }
    ++i;
  }
  if (i < s.size() && s[i] == u'.') {
    out += '.';
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      out += char(s[i++].unicode());
      ++digits;
    }
  }
  // A point without a digit on either side fails here, while "5." and ".5" pass.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && QStringView(u"EeDd").contains(s[i])) {
    out += 'E';
    ++i;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) out += char(s[i++].unicode());
    // An exponent letter needs at least one digit, so "1E" fails here, whereas val ignores it.
    if (i == s.size() || !isDigit(s[i])) return std::nullopt;
    while (i < s.size() && isDigit(s[i])) out += char(s[i++].unicode());
  }
  if (i != s.size()) return std::nullopt;
  return out;
}

// Works from the floor so negatives round to even too: -2.5 has floor -3 and diff 0.5, and
// fmod(-3, 2) is -1, so the result is -2.
double roundHalfEven(double v) {
  const double f = std::floor(v);
  const double diff = v - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

template <typename T>
T toInteger(double v) {
  // NaN fails every comparison and would slip past the range check below.
  if (std::isnan(v)) throw RuntimeError(kErrOverflow);
  const double r = roundHalfEven(v);
  // The check is on the rounded value: 32767.5 rounds to 32768 and overflows qint16, while
  // -32768.4 rounds to -32768 and fits. Infinities also fail here.
  if (r < std::numeric_limits<T>::min() || r > std::numeric_limits<T>::max()) {
    throw RuntimeError(kErrOverflow);
  }
  return static_cast<T>(r);
}

}  // namespace

double val(QStringView s) {
  QString compact;  // the text with the blanks that Val ignores taken out
  compact.reserve(s.size());
  for (const QChar c : s) {
    if (!isValBlank(c)) compact += c;
  }
  // An '&' followed by anything but H or O reads 0; "&H" with no digits also reads 0.
  if (compact.startsWith(u'&')) {
    const QChar kind = compact.size() > 1 ? compact.at(1).toUpper() : QChar();
    const int radix = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
    if (radix == 0) return 0;
    const auto v = radixValue(QStringView(compact).mid(2), radix, false);
    // More than 32 bits of digits is the runtime's overflow.
    if (!v) throw RuntimeError(kErrOverflow);
    return *v;
  }
  QByteArray number;
  qsizetype i = 0;
  if (i < compact.size() && (compact[i] == u'-' || compact[i] == u'+')) {
    number += char(compact[i++].unicode());
  }
  bool point = false;
  // Only one point is taken, so "1.2.3" reads 1.2.
  while (i < compact.size() && (isDigit(compact[i]) || (!point && compact[i] == u'.'))) {
    point = point || compact[i] == u'.';
    number += char(compact[i++].unicode());
  }
  if (i < compact.size() && QStringView(u"EeDd").contains(compact[i])) {
    QByteArray exponent("E");
    qsizetype j = i + 1;
    if (j < compact.size() && (compact[j] == u'-' || compact[j] == u'+')) {
      exponent += char(compact[j++].unicode());
    }
    const qsizetype firstDigit = j;
    while (j < compact.size() && isDigit(compact[j])) exponent += char(compact[j++].unicode());
    if (j > firstDigit) number += exponent;  // "1E" is just 1
  }
  // A text with no digit before the exponent, such as "-", "." or "E5", gives 0 rather than going
  // to decimalValue.
  const QByteArray mantissa =
      number.left(number.indexOf('E') < 0 ? number.size() : number.indexOf('E'));
  bool anyDigit = false;
  for (const char c : mantissa) anyDigit = anyDigit || (c >= '0' && c <= '9');
  if (!anyDigit) return 0;
  const auto v = decimalValue(number);
  if (!v) throw RuntimeError(kErrOverflow);
  return *v;
}

qint16 cint(double v) { return toInteger<qint16>(v); }
qint32 clng(double v) { return toInteger<qint32>(v); }

std::optional<double> parseNumber(QStringView s) {
  QString body = narrowNumberChars(s);
  const Decorations d = stripDecorations(body);
  if (body.isEmpty()) return std::nullopt;
  std::optional<double> v;
  // At least one character must follow "&H". A bare "&H" falls to plainNumber, which rejects it.
  if (body.size() > 2 && body.front() == u'&' &&
      (body.at(1).toUpper() == u'H' || body.at(1).toUpper() == u'O')) {
    v = radixValue(QStringView(body).mid(2), body.at(1).toUpper() == u'H' ? 16 : 8, true);
  } else if (const auto plain = plainNumber(body)) {
    v = decimalValue(*plain);
  }
  if (!v) return std::nullopt;
  // The sign applies after the radix read, so "(&HFFFF)" is -(-1) = 1.
  return d.negative ? -*v : *v;
}

double cdbl(QStringView s) {
  const auto v = parseNumber(s);
  if (!v) throw RuntimeError(kErrTypeMismatch);
  return *v;
}

qint16 cint(QStringView s) { return cint(cdbl(s)); }
qint32 clng(QStringView s) { return clng(cdbl(s)); }

QString cstr(double v) {
  if (v == 0) return QStringLiteral("0");  // also -0
  // 'G' writes an upper-case exponent and drops trailing zeros.
  return QString::number(v, 'G', 15);
}

namespace {

// 1 to `maxDigits` ASCII digits, as a number; -1 otherwise.
int smallNumber(QStringView s, int maxDigits) {
  // -1 makes the QDate or QTime built from it invalid, so one bad part rejects the whole date or
  // time.
  if (s.isEmpty() || s.size() > maxDigits) return -1;
  int v = 0;
  for (const QChar c : s) {
    if (!isDigit(c)) return -1;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v;
}

std::optional<QDate> datePart(QStringView s) {
  const QChar sep = s.contains(u'/') ? u'/' : u'-';
  const auto parts = s.split(sep);
  // The year must be four characters; the month and day may have one or two, as in "2024/1/5".
  if (parts.size() != 3 || parts[0].size() != 4) return std::nullopt;
  const QDate d(smallNumber(parts[0], 4), smallNumber(parts[1], 2), smallNumber(parts[2], 2));
  if (!d.isValid()) return std::nullopt;
  return d;
}

std::optional<QTime> timePart(QStringView s) {
  const auto parts = s.split(u':');
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  // Without a seconds part the seconds are 0.
  const int sec = parts.size() == 3 ? smallNumber(parts[2], 2) : 0;
  const QTime t(smallNumber(parts[0], 2), smallNumber(parts[1], 2), sec);
  if (!t.isValid()) return std::nullopt;
  return t;
}

}  // namespace

QDateTime cdate(QStringView s) {
  const QStringView t = s.trimmed();
  // The first blank splits the date from the time, and the time part is trimmed.
  const qsizetype blank = t.indexOf(u' ');
  std::optional<QDate> d;
  std::optional<QTime> time;
  if (blank >= 0) {
    d = datePart(t.left(blank));
    time = timePart(t.mid(blank + 1).trimmed());
    if (!d || !time) throw RuntimeError(kErrTypeMismatch);
  } else if (t.contains(u':')) {
    time = timePart(t);
  } else {
    d = datePart(t);
  }
  if (!d && !time) throw RuntimeError(kErrTypeMismatch);
  // A date alone gets midnight; a time alone gets day 0.
  return QDateTime(d.value_or(QDate(1899, 12, 30)), time.value_or(QTime(0, 0)));
}

// Adds one digit by digit from the right. Trailing 9s become 0 and carry, and an all-9 number
// gains a leading 1: "999" gives "1000". Leading zeros are then dropped and the result is padded
// to width, so ("007", 5) gives "00008". A longer result is not cut.
QString decimalPlusOne(QStringView digits, int width) {
  const QStringView t = digits.trimmed();
  QString d;
  for (const QChar c : t) {
    if (!isDigit(c)) throw RuntimeError(kErrTypeMismatch);
    d += c;
  }
  if (d.isEmpty()) throw RuntimeError(kErrTypeMismatch);
  qsizetype i = d.size() - 1;
  while (i >= 0 && d[i] == u'9') d[i--] = u'0';
  if (i < 0) {
    d.prepend(u'1');
  } else {
    d[i] = QChar(d[i].unicode() + 1);
  }
  while (d.size() > 1 && d.front() == u'0') d.remove(0, 1);
  return d.rightJustified(width, u'0');
}

}  // namespace text
