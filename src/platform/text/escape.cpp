/*
 * Turns one line of text into a form with no raw control characters, and back. escapeChar and
 * escapeLine write backslash escapes, unescapeLine reads them, and hexDigit reads the two digits
 * of a \xHH escape. A text written by escapeLine reads back unchanged under unescapeLine, strict
 * or not, whatever `literal` holds.
 */
#include "text/escape.h"

namespace text {
namespace {

// Gives the value 0 to 15 of a hex digit in either case, and -1 for any other character.
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

}  // namespace

void escapeChar(QString& out, QChar c) {
  switch (c.unicode()) {
    case '\\':
      out += QLatin1String("\\\\");
      return;
    case '\n':
      out += QLatin1String("\\n");
      return;
    case '\r':
      out += QLatin1String("\\r");
      return;
    case '\t':
      out += QLatin1String("\\t");
      return;
    default:
      break;
  }
  // Any other control below 0x20, and DEL, becomes two upper-case hex digits, so 0x7F gives \x7F.
  // Characters from 0x80 up are kept as they are.
  if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
    out += QLatin1String("\\x") +
           QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    return;
  }
  out += c;
}

QString escapeLine(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) escapeChar(out, c);
  return out;
}

std::optional<QString> unescapeLine(QStringView raw, QStringView literal, bool strict) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw.at(i);
    if (c != QLatin1Char('\\')) {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing after it to escape.
    if (i + 1 == raw.size()) {
      if (strict) return std::nullopt;
      out += c;
      continue;
    }
    const QChar next = raw.at(++i);
    switch (next.unicode()) {
      case 'n':
        out += QLatin1Char('\n');
        continue;
      case 'r':
        out += QLatin1Char('\r');
        continue;
      case 't':
        out += QLatin1Char('\t');
        continue;
      case 'x': {
        // Both digits must exist and be hex. A \x with fewer falls to the unknown-escape handling
        // below, which keeps the backslash and the x and then reads what follows as ordinary text.
        const int high = i + 2 < raw.size() ? hexDigit(raw.at(i + 1)) : -1;
        const int low = high >= 0 ? hexDigit(raw.at(i + 2)) : -1;
        if (low >= 0) {
          out += QChar(char16_t(high * 16 + low));
          i += 2;
          continue;
        }
        break;
      }
      default:
        if (next == QLatin1Char('\\') || literal.contains(next)) {
          out += next;
          continue;
        }
        break;
    }
    // Every escape not handled above ends here. Strict rejects the whole line; otherwise both
    // characters are copied, so \d stays \d.
    if (strict) return std::nullopt;
    out += QLatin1Char('\\');
    out += next;
  }
  return out;
}

}  // namespace text
