/*
 * Turns texts, numbers and message-box answers into name parts made only of letters, digits and
 * underscores.
 */
#include "support/param_names.h"

#include "ui/msgbox.h"

namespace vqmtest {

std::string namePart(const QString& text) {
  std::string out;
  bool gap = false;  // plain characters left out since the last part written
  auto add = [&](const std::string& part) {
    // An underscore goes only between written parts, so skipped characters at either end add none:
    // " a b " gives "a_b".
    if (gap && !out.empty()) out += '_';
    out += part;
    gap = false;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const bool nextIsDigit = i + 1 < text.size() && text[i + 1].isDigit();
    if (c < 0x80 && QChar(c).isLetterOrNumber()) {
      add(std::string(1, static_cast<char>(c)));
    } else if (c == u'-' && nextIsDigit) {
      add("Minus");
    } else if (c < 0x80) {
      gap = true;
    } else {
      add("u" + QString::number(c, 16).toUpper().toStdString());
    }
  }
  // A text of skipped characters only, such as "  ", writes nothing and reads "Blank".
  if (out.empty()) return text.isEmpty() ? "Empty" : "Blank";
  return out;
}

std::string namePart(long long number) { return namePart(QString::number(number)); }

std::string answerName(int answer) {
  switch (answer) {
    case ui::vbOK:
      return "OK";
    case ui::vbCancel:
      return "Cancel";
    case ui::vbAbort:
      return "Abort";
    case ui::vbRetry:
      return "Retry";
    case ui::vbIgnore:
      return "Ignore";
    case ui::vbYes:
      return "Yes";
    case ui::vbNo:
      return "No";
  }
  // Any other value is named from its number, so 42 gives "Answer42" and -1 gives "AnswerMinus1".
  return "Answer" + namePart(answer);
}

}  // namespace vqmtest
