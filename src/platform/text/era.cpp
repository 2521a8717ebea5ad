/*
 * Maps days to Japanese eras and back, using one table of era start days. eraOf takes the first
 * era that began on or before the day, so the latest-first order of kEras is what makes the search
 * right. formatEra builds on eraOf. westernYear and parseEraYear go the other way, by name, with
 * the era's first year counted as year 1.
 */
#include "text/era.h"

#include <array>

namespace text {
namespace {

struct Era {
  const char16_t* name;
  int year;
  int month;
  int day;
  QDate start() const { return QDate(year, month, day); }
};

// The days each era began, latest first.
constexpr std::array<Era, 5> kEras{{
    {u"令和", 2019, 5, 1},
    {u"平成", 1989, 1, 8},
    {u"昭和", 1926, 12, 25},
    {u"大正", 1912, 7, 30},
    {u"明治", 1868, 1, 25},
}};

QString nameOf(const Era& era) { return QString::fromUtf16(era.name); }

}  // namespace

std::optional<EraDate> eraOf(const QDate& day) {
  if (!day.isValid()) return std::nullopt;
  for (const Era& era : kEras) {
    // 2019-04-30 is before the start of 令和, so it falls to 平成 and gives 2019 - 1989 + 1 = 31.
    if (day >= era.start()) return EraDate{nameOf(era), day.year() - era.year + 1};
  }
  return std::nullopt;
}

QString formatEra(const QDate& day, const QString& pattern) {
  const std::optional<EraDate> era = eraOf(day);
  if (!era) return QString();
  QString out;
  for (int i = 0; i < pattern.size();) {
    const QStringView rest = QStringView(pattern).mid(i);
    // Longer tokens are tried first so that "ee" is not read as two "e"s; "gg" or a lone "g" is
    // copied as text.
    if (rest.startsWith(u"ggg")) {
      out += era->name;
      i += 3;
    } else if (rest.startsWith(u"ee")) {
      // Padded to two digits: year 5 gives "05", and 31 stays "31".
      out += QStringLiteral("%1").arg(era->year, 2, 10, QLatin1Char('0'));
      i += 2;
    } else if (rest.startsWith(u'e')) {
      out += QString::number(era->year);
      i += 1;
    } else {
      out += pattern.at(i);
      i += 1;
    }
  }
  return out;
}

std::optional<int> westernYear(const QString& eraName, int eraYear) {
  if (eraYear < 1) return std::nullopt;
  for (const Era& era : kEras) {
    // Example: 平成 31 gives 1989 + 31 - 1 = 2019. The year is not checked against the era's end.
    if (nameOf(era) == eraName) return era.year + eraYear - 1;
  }
  return std::nullopt;
}

// Reads the first run of digits after any leading non-digits: "令和 05年度" gives 5, and then 2019 + 5
// - 1 = 2023.
std::optional<int> parseEraYear(const QString& text) {
  const QString t = text.trimmed();
  QString digits;
  int at = 0;
  while (at < t.size() && !t.at(at).isDigit()) ++at;
  while (at < t.size() && t.at(at).isDigit()) digits += t.at(at++);
  bool ok = false;
  const int number = digits.toInt(&ok);
  if (!ok) return std::nullopt;
  for (const Era& era : kEras) {
    if (t.startsWith(nameOf(era))) return westernYear(nameOf(era), number);
  }
  // Digits alone are a Western year.
  if (t == digits) return number;
  return std::nullopt;
}

}  // namespace text
