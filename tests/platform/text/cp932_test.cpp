/*
 * Checks the CP932 codec: round trips of Japanese text, fixed byte results, characters that have
 * two Unicode forms, unmappable characters, undefined bytes and line-end conversion.
 */
#include "text/cp932.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

TEST(Cp932, JapaneseTextRoundTrips) {
  const QString samples[] = {
      u"単価改定のデータ"_qs, u"ｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｰｧｨｩｪｫ｡｢｣､･"_qs,
      u"①Ⅰ㈱髙﨑∵"_qs,
      u"～∥－￠￡￢―"_qs,  // the forms CP932 itself decodes to
      u"abc\\~ 123"_qs,       QString(),
  };
  for (const QString& s : samples) {
    bool ok = false;
    // ok starts false, so a passing check proves toCp932 set it.
    const QByteArray b = text::toCp932(s, &ok);
    EXPECT_TRUE(ok) << s.toStdString();
    EXPECT_EQ(text::fromCp932(b), s) << s.toStdString();
  }
}

TEST(Cp932, KnownBytes) {
  EXPECT_EQ(text::toCp932(u"ｶﾞ"_qs), hex("b6de"));  // half-width stays single bytes
  EXPECT_EQ(text::toCp932(u"ガ"_qs), hex("834b"));
  EXPECT_EQ(text::toCp932(u"髙"_qs), hex("fbfc"));
  EXPECT_EQ(text::fromCp932(hex("8740878a")), u"①㈱"_qs);
}

// Each character here encodes to the same bytes as its partner but decodes to the partner.
// cp932Form maps both to that decoded form, so applying it a second time changes nothing.
TEST(Cp932, WaveDashFamilyMapsToRoundTripForms) {
  struct Case {
    char16_t from;
    char16_t to;
    const char* bytes;
  };
  const Case cases[] = {
      {0x301C, 0xFF5E, "8160"}, {0x2016, 0x2225, "8161"}, {0x2212, 0xFF0D, "817c"},
      {0x00A2, 0xFFE0, "8191"}, {0x00A3, 0xFFE1, "8192"}, {0x00AC, 0xFFE2, "81ca"},
      {0x00A6, 0xFFE4, "fa55"}, {0x2014, 0x2015, "815c"},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const QByteArray b = text::toCp932(QString(QChar(c.from)), &ok);
    EXPECT_TRUE(ok) << std::hex << int(c.from);
    EXPECT_EQ(b, hex(c.bytes)) << std::hex << int(c.from);
    EXPECT_EQ(text::fromCp932(b), QString(QChar(c.to))) << std::hex << int(c.from);
    EXPECT_EQ(text::cp932Form(c.from), c.to);
    EXPECT_EQ(text::cp932Form(c.to), c.to);
  }
  EXPECT_EQ(text::cp932Forms(u"\u00A5\u203E\u301Ca"_qs), u"\\~\uFF5Ea"_qs);
}

// An unmappable character becomes one '?' (a surrogate pair counts as one) and clears ok; ok
// starts true, so a false result proves it was written.
TEST(Cp932, CharacterWithoutFormIsReportedAndReplaced) {
  const QString cases[] = {u"€"_qs, u"한"_qs, u"𠮷"_qs /* surrogate pair: one '?' */};
  for (const QString& bad : cases) {
    bool ok = true;
    EXPECT_EQ(text::toCp932(u"a"_qs + bad + u"b"_qs, &ok), QByteArray("a?b"));
    EXPECT_FALSE(ok) << bad.toStdString();
  }
  bool ok = true;
  text::toCp932(QString(QChar(0xD800)), &ok);  // lone surrogate at the end
  EXPECT_FALSE(ok);
}

// An undefined byte, or a lead byte cut off at the end, decodes to U+FFFD and uses up only itself,
// so the bytes after it still decode.
TEST(Cp932, UndefinedBytesDecodeToReplacementAndDecodingGoesOn) {
  EXPECT_EQ(text::fromCp932(hex("41a04283")), u"A\uFFFDB\uFFFD"_qs);  // 0xA0; cut-off lead
  EXPECT_EQ(text::fromCp932(hex("ff8341")), u"\uFFFDア"_qs);
}

// Writing turns LF, CR and CRLF into CRLF, and each list entry, the last and any empty one
// included, ends in CRLF. Reading splits at CRLF, LF or a lone CR, adds no empty line after a
// final line end, and gives an empty list for no bytes.
TEST(Cp932, LineEnds) {
  EXPECT_EQ(text::toCp932Lines(u"a\nb\r\nc\rd"_qs), QByteArray("a\r\nb\r\nc\r\nd"));
  EXPECT_EQ(text::toCp932Lines(QStringList{u"一"_qs, QString()}), hex("88ea0d0a0d0a"));
  EXPECT_EQ(text::fromCp932Lines("a\r\nb\nc\r\r\nd\r\n"), (QStringList{"a", "b", "c", "", "d"}));
  EXPECT_EQ(text::fromCp932Lines("x"), QStringList{"x"});
  EXPECT_TRUE(text::fromCp932Lines("").isEmpty());
}

}  // namespace
