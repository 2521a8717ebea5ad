#pragma once

// The Japanese era calendar that the old platform's date formats offered ("ggg ee"): Qt has
// none. Eras from Meiji on, each from the day it began.

#include <QDate>
#include <QString>

#include <optional>

namespace text {

struct EraDate {
  QString name;  // "明治", "大正", "昭和", "平成", "令和"
  int year = 0;  // 1 in the era's first year
};

// The era of a day; nullopt before Meiji (1868-01-25) or for an invalid day.
std::optional<EraDate> eraOf(const QDate& day);

// Formats a day by a pattern in which "ggg" is the era's name and "ee" its year in two digits
// ("e" without the leading zero); everything else is copied. A day outside the eras gives "".
QString formatEra(const QDate& day, const QString& pattern);

// The Western year of an era's year: nullopt for an unknown name or a year below 1.
std::optional<int> westernYear(const QString& eraName, int eraYear);

// The era year written in text such as "令和 05年度" or "令和5": the Western year it stands
// for; a text of digits alone is taken as a Western year. nullopt when no year can be read.
std::optional<int> parseEraYear(const QString& text);

}  // namespace text
