/*
 * Formats numbers, dates, times and texts by a pattern, in the manner of an older runtime. Each
 * public format overload chooses its path from the pattern alone, in this order: empty, text (only
 * @), date (any date-letter token) or number. Number patterns are parsed into a NumberPattern and
 * filled from scaledDigits, which rounds on decimal digits rather than on the binary value. Date
 * patterns are split into tokens, and each token is filled from a value first rounded to the
 * second by toSecond. Numbers and dates cross over through day serials.
 */
#include "text/format.h"

#include "text/convert.h"
#include "text/dayserial.h"

#include <cmath>
#include <vector>

namespace text {
namespace {

// ---- numbers ----

bool isPlaceholder(QChar c) { return c == u'0' || c == u'#'; }

// A number pattern split into the text copied around it and the shape of its digits; numberPattern
// fills the counts.
struct NumberPattern {
  QString prefix;
  QString suffix;
  int minWhole = 0;  // digits written even when they are leading zeros
  bool group = false;
  bool point = false;
  int minFraction = 0;
  int maxFraction = 0;
};

NumberPattern numberPattern(const QString& p) {
  NumberPattern n;
  qsizetype first = -1, last = -1;
  for (qsizetype i = 0; i < p.size(); ++i) {
    if (isPlaceholder(p[i])) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) {
    n.prefix = p;
    return n;
  }
  qsizetype end = last + 1;
  const qsizetype point = p.indexOf(u'.', first);
  // A point right after the last placeholder still belongs to the number, so "0." keeps its point
  // and prints 3 as "3.".
  if (point >= 0 && point <= end) end = std::max(end, point + 1);
  n.prefix = p.left(first);
  n.suffix = p.mid(end);
  const QString body = p.mid(first, end - first);
  const qsizetype dot = body.indexOf(u'.');
  const QString whole = dot < 0 ? body : body.left(dot);
  n.point = dot >= 0;
  // Whole-part placeholders from the first 0 on are always written: "#,##0" gives minWhole 1, and
  // "00#" gives 3.
  const qsizetype firstZero = whole.indexOf(u'0');
  for (qsizetype i = 0; i < whole.size(); ++i) {
    if (whole[i] == u',') n.group = true;
    if (firstZero >= 0 && i >= firstZero && isPlaceholder(whole[i])) ++n.minWhole;
  }
  // minFraction is the position of the last 0 after the point, and maxFraction the count of all
  // placeholders there, so "0.0#" gives 1 and 2.
  if (n.point) {
    int count = 0;
    for (const QChar c : body.mid(dot + 1)) {
      if (!isPlaceholder(c)) continue;
      ++count;
      if (c == u'0') n.minFraction = count;
    }
    n.maxFraction = count;
  }
  return n;
}

// |v| times 10^decimals, rounded half away from zero on its 15-significant-digit decimal
// form, as a digit string without leading zeros.
QString scaledDigits(double a, int decimals) {
  if (a == 0) return QStringLiteral("0");
  // Gives fifteen significant digits and their exponent; keep counts the digits that stay. For
  // 1.005 with 2 decimals: mantissa 100500000000000, exponent 0, keep 3, n is 100, and the next
  // digit 5 rounds it to 101.
  const QString e = QString::number(a, 'e', 14);  // d.dddddddddddddde+xx
  const QString mantissa = e.left(1) + e.mid(2, 14);
  const int exponent = e.mid(e.indexOf(u'e') + 1).toInt();
  const int keep = exponent + 1 + decimals;
  QString n;
  // More digits are wanted than the mantissa holds, so zeros pad it: 1e15 with no decimals keeps
  // 16 digits.
  if (keep >= mantissa.size()) {
    n = mantissa + QString(keep - mantissa.size(), u'0');
  } else if (keep >= 0) {
    n = mantissa.left(keep);
    if (mantissa[keep] >= u'5') {
      qsizetype i = n.size() - 1;
      while (i >= 0 && n[i] == u'9') n[i--] = u'0';
      if (i < 0) {
        n.prepend(u'1');
      } else {
        n[i] = QChar(n[i].unicode() + 1);
      }
    }
  }
  while (!n.isEmpty() && n.front() == u'0') n.remove(0, 1);
  return n.isEmpty() ? QStringLiteral("0") : n;
}

// Puts a comma every three digits counted from the right: 1234567 gives 1,234,567.
QString grouped(const QString& digits) {
  QString r;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) r += u',';
    r += digits[i];
  }
  return r;
}

QString formatNumber(double v, const QString& pattern) {
  const NumberPattern p = numberPattern(pattern);
  if (p.prefix == pattern) return pattern;  // no placeholder at all
  QString n = scaledDigits(std::fabs(v), p.maxFraction);
  // Zero is judged after rounding, so -0.001 under "0.00" prints 0.00 with no minus sign.
  const bool zero = n == u"0";
  // Left-pads so that the whole part has at least one digit. For 0.05 under "#.##", n becomes 005,
  // whole 0 and fraction 05; the whole zero is then dropped because minWhole is 0, which gives
  // .05.
  if (n.size() <= p.maxFraction) n = n.rightJustified(p.maxFraction + 1, u'0');
  QString whole = n.left(n.size() - p.maxFraction);
  QString fraction = n.right(p.maxFraction);
  while (!whole.isEmpty() && whole.front() == u'0') whole.remove(0, 1);
  whole = whole.rightJustified(p.minWhole, u'0');
  while (fraction.size() > p.minFraction && fraction.back() == u'0') fraction.chop(1);
  QString r = (v < 0 && !zero) ? QStringLiteral("-") : QString();
  r += p.prefix + (p.group ? grouped(whole) : whole);
  if (p.point) r += u'.' + fraction;
  return r + p.suffix;
}

// ---- dates ----

struct Token {
  char16_t letter = 0;  // y m d h n s in lower case, or 0 for literal text
  int count = 0;
  QString literal;
};

bool isDateLetter(QChar c) { return QStringView(u"ymdhns").contains(c.toLower()); }

// Neighbouring literal characters merge into one token. A run of one date letter, in any case,
// becomes one token with its length, so "hh:mm" gives h with count 2, ":", then m with count 2. A
// quote with no closing quote takes the rest of the pattern, and a trailing backslash is dropped.
std::vector<Token> dateTokens(const QString& p) {
  std::vector<Token> tokens;
  auto literal = [&tokens](const QString& s) {
    if (tokens.empty() || tokens.back().letter != 0) tokens.push_back(Token{});
    tokens.back().literal += s;
  };
  for (qsizetype i = 0; i < p.size(); ++i) {
    const QChar c = p[i];
    if (c == u'"') {
      const qsizetype close = p.indexOf(u'"', i + 1);
      const qsizetype end = close < 0 ? p.size() : close;
      literal(p.mid(i + 1, end - i - 1));
      i = end;
    } else if (c == u'\\') {
      if (i + 1 < p.size()) literal(QString(p[++i]));
    } else if (isDateLetter(c)) {
      const QChar l = c.toLower();
      int count = 1;
      while (i + 1 < p.size() && p[i + 1].toLower() == l) {
        ++count;
        ++i;
      }
      tokens.push_back(Token{l.unicode(), count, QString()});
    } else {
      literal(QString(c));
    }
  }
  return tokens;
}

// One date letter outside quotes and escapes is enough to make the whole pattern a date pattern.
bool isDatePattern(const QString& p) {
  for (const Token& t : dateTokens(p)) {
    if (t.letter != 0) return true;
  }
  return false;
}

// The letter of the nearest date token before (step -1) or after (step 1) token i.
char16_t neighbour(const std::vector<Token>& tokens, size_t i, int step) {
  for (qsizetype j = static_cast<qsizetype>(i) + step;
       j >= 0 && j < static_cast<qsizetype>(tokens.size()); j += step) {
    if (tokens[j].letter != 0) return tokens[j].letter;
  }
  return 0;
}

QString number(int v, int count) {
  // Two or more letters pad to two digits; one letter writes the value as it is.
  return count >= 2 ? QString::number(v).rightJustified(2, u'0') : QString::number(v);
}

// The runtime showed date values to the second, rounding the milliseconds.
QDateTime toSecond(const QDateTime& dt) {
  const QTime t = dt.time();
  const int ms = t.msec();
  QDate d = dt.date();
  // Milliseconds from 500 up round to the next second, so 23:59:59.500 becomes 0:00:00 of the next
  // day.
  int secs = t.msecsSinceStartOfDay() / 1000 + (ms >= 500 ? 1 : 0);
  if (secs >= 86400) {
    secs -= 86400;
    d = d.addDays(1);
  }
  return QDateTime(d, QTime(0, 0).addSecs(secs));
}

QString formatDate(const QDateTime& value, const QString& pattern) {
  const QDateTime dt = toSecond(value);
  const QDate d = dt.date();
  const QTime t = dt.time();
  const std::vector<Token> tokens = dateTokens(pattern);
  QString r;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& k = tokens[i];
    switch (k.letter) {
      case 0:
        r += k.literal;
        break;
      case u'y':
        // Four or more y write the full year, two or three write the last two digits, and a single
        // y writes the day of the year.
        if (k.count >= 4) {
          r += QString::number(d.year()).rightJustified(4, u'0');
        } else if (k.count >= 2) {
          r += QString::number(d.year() % 100).rightJustified(2, u'0');
        } else {
          r += QString::number(d.dayOfYear());
        }
        break;
      case u'm': {
        // Only the nearest date tokens count, and literal text between them is skipped. In "hh:mm"
        // the m follows h and is the minute; in "yyyy/mm" it follows y and is the month.
        const bool minute = neighbour(tokens, i, -1) == u'h' || neighbour(tokens, i, 1) == u's';
        r += number(minute ? t.minute() : d.month(), k.count);
        break;
      }
      case u'd':
        r += number(d.day(), k.count);
        break;
      case u'h':
        r += number(t.hour(), k.count);
        break;
      case u'n':
        r += number(t.minute(), k.count);
        break;
      case u's':
        r += number(t.second(), k.count);
        break;
    }
  }
  return r;
}

// ---- texts ----

bool isTextPattern(const QString& p) {
  if (p.isEmpty()) return false;
  for (const QChar c : p) {
    if (c != u'@') return false;
  }
  return true;
}

}  // namespace

QString format(double v, const QString& pattern) {
  // An empty pattern gives cstr's text, and a text pattern aligns that same text.
  if (pattern.isEmpty()) return cstr(v);
  if (isTextPattern(pattern)) return format(cstr(v), pattern);
  // fromDaySerial reads v as a day count before the date is formatted.
  if (isDatePattern(pattern)) return formatDate(fromDaySerial(v), pattern);
  return formatNumber(v, pattern);
}

QString format(const QDateTime& dt, const QString& pattern) {
  if (pattern.isEmpty()) return generalDate(dt);
  if (isTextPattern(pattern)) return format(generalDate(dt), pattern);
  if (isDatePattern(pattern)) return formatDate(dt, pattern);
  return formatNumber(toDaySerial(dt), pattern);
}

QString format(const QDate& d, const QString& pattern) {
  return format(QDateTime(d, QTime(0, 0)), pattern);
}

QString format(const QTime& t, const QString& pattern) {
  // Day 0 carries the time alone, so generalDate writes only the time.
  return format(QDateTime(QDate(1899, 12, 30), t), pattern);
}

QString format(const QString& s, const QString& pattern) {
  if (pattern.isEmpty()) return s;
  if (isTextPattern(pattern)) return s.rightJustified(pattern.size(), u' ');
  // A text that reads as a number is tested before the date case. Under a date pattern it is
  // therefore read as a day serial, not parsed as a date.
  if (const auto v = parseNumber(s)) return format(*v, pattern);
  if (isDatePattern(pattern)) {
    try {
      return formatDate(cdate(s), pattern);
    } catch (const std::exception&) {
      return s;  // not a date either: the runtime gave the text back
    }
  }
  return s;
}

QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

QString timeText(const QTime& t) {
  // This is rounded like the other date output, so a time from 23:59:59.5 on prints 0:00:00.
  return toSecond(QDateTime(QDate(1899, 12, 30), t)).time().toString(QStringLiteral("H:mm:ss"));
}

QString generalDate(const QDateTime& value) {
  const QDateTime dt = toSecond(value);
  // Both tests use the rounded value, so 23:59:59.6 counts as midnight of the next day. Day 0 is
  // tested first, so 1899-12-30 00:00 prints 0:00:00 rather than a date.
  const bool midnight = dt.time() == QTime(0, 0);
  const bool dayZero = dt.date() == QDate(1899, 12, 30);
  if (dayZero) return timeText(dt.time());
  if (midnight) return dateText(dt.date());
  return dateText(dt.date()) + u' ' + timeText(dt.time());
}

}  // namespace text
