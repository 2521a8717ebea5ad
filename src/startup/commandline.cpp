/*
 * Reads the operation from the command line: its first word, taken only as digits with an optional
 * minus that fit an int.
 */
#include "startup/commandline.h"

namespace vqm {

std::optional<int> wholeNumber(QStringView text) {
  // Only a minus is allowed, so "+1" gives nullopt; toInt then rejects "99999999999".
  const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
  if (digits.isEmpty()) return std::nullopt;
  for (const QChar c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  bool fits = false;
  const int n = text.toInt(&fits);
  return fits ? std::optional<int>(n) : std::nullopt;
}

QString typedOperation(const QString& rest) {
  const qsizetype blank = rest.indexOf(u' ');
  return blank >= 0 ? rest.left(blank) : rest;
}

bool unattendedStart(const QString& line) {
  if (line.isEmpty()) return false;
  if (line.at(0) == u'r') return true;
  return wholeNumber(typedOperation(line)) == -1;
}

}  // namespace vqm
