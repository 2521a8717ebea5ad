/*
 * Checks that escapeLine writes backslash, CR, LF, tab and other control characters as escapes
 * while leaving non-ASCII text as it is, and that unescapeLine undoes this.
 */
#include "text/escape.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

TEST(Escape, LinesRoundTripAndUnknownEscapesFollowTheMode) {
  const QString text = u"C:\\dir\r\n\tA\u0001=\u3042"_qs;
  const QString line = text::escapeLine(text);
  EXPECT_EQ(line, u"C:\\\\dir\\r\\n\\tA\\x01=\u3042"_qs);
  EXPECT_EQ(text::unescapeLine(line, u"", true), text);

  struct Case {
    const char16_t* raw;
    bool strict;
    std::optional<QString> expected;
  };
  // The second argument lists characters that may be quoted with a backslash. An unknown escape, a
  // trailing backslash or a cut \x escape is kept as written when not strict; in strict mode it
  // gives no value.
  const Case cases[] = {
      {u"C:\\dir", false, u"C:\\dir"_qs},  // written by hand: kept as it stands
      {u"C:\\dir", true, std::nullopt},
      {u"a\\=b", false, u"a=b"_qs},  // a listed character quoted
      {u"tail\\", false, u"tail\\"_qs},
      {u"tail\\", true, std::nullopt},
      {u"\\x4", false, u"\\x4"_qs},  // a cut hex escape
      {u"\\x4", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.raw).toStdString());
    EXPECT_EQ(text::unescapeLine(QString::fromUtf16(c.raw), u"=", c.strict), c.expected);
  }
}

}  // namespace
