/*
 * Checks strconvWide and strconvNarrow against tables of input and expected output. strconvWide
 * turns half-width ASCII, yen and cent signs and katakana into full-width forms, and joins a
 * katakana with a following voiced or semi-voiced mark where one full-width letter exists for the
 * pair. strconvNarrow goes the other way: it splits such letters into a base letter and a mark,
 * and it leaves characters that have no half-width form as they are. Two round-trip tests run
 * whole character ranges through both conversions, and they also require that the full-width text
 * encodes to CP932.
 */
#include "text/width.h"
#include "text/cp932.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

TEST(StrConv, Wide) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"Abc 123", u"Ａｂｃ　１２３"},
      {u"!~\\\"'", u"！～＼＂＇"},
      {u"ｶﾞｷﾞｸﾞｹﾞｺﾞ", u"ガギグゲゴ"},
      {u"ｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ", u"ザジズゼゾダヂヅデド"},
      {u"ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", u"バビブベボパピプペポ"},
      {u"ｳﾞｨｰﾅｽ", u"ヴィーナス"},
      {u"ﾃﾞｰﾀ更新", u"データ更新"},
      {u"ﾒﾝﾃﾅﾝｽ｡｢ｱ｣､･ｦｧｯｬ", u"メンテナンス。「ア」、・ヲァッャ"},
      // a mark that cannot join stays a mark of its own
      {u"ｱﾞ", u"ア゛"},
      {u"ｶﾟ", u"カ゜"},
      {u"ｯﾞ", u"ッ゛"},
      {u"ﾞｶ", u"゛カ"},
      {u"ﾞﾞ", u"゛゛"},
      {u"ﾟ", u"゜"},
      {u"漢字ひらがなカタカナ", u"漢字ひらがなカタカナ"},
      {u"¥¢", u"￥￠"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::strconvWide(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
  }
}

TEST(StrConv, Narrow) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"Ａｂｃ　１２３", u"Abc 123"},
      {u"！～＼＂＇－", u"!~\\\"'-"},
      {u"ガギグゲゴ", u"ｶﾞｷﾞｸﾞｹﾞｺﾞ"},
      {u"パピプペポ", u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
      {u"ヴィーナス", u"ｳﾞｨｰﾅｽ"},
      {u"種類：差分更新", u"種類:差分更新"},
      {u"メンテナンス。「ア」、・ヲァッャ゛゜", u"ﾒﾝﾃﾅﾝｽ｡｢ｱ｣､･ｦｧｯｬﾞﾟ"},
      {u"ツヅッ", u"ﾂﾂﾞｯ"},
      {u"ヵヶヮヰヱ", u"ヵヶヮヰヱ"},      // no half-width forms
      {u"￥￠￡￢￣￤", u"￥￠￡￢￣￤"},  // narrow forms not in CP932
      {u"ひらがな漢字", u"ひらがな漢字"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::strconvNarrow(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
  }
}

TEST(StrConv, EveryHalfWidthKanaRoundTripsThroughWideAndCp932) {
  QString half;
  // 0xFF61 through 0xFF9F is the whole half-width katakana block, with both marks included, so
  // each mark also makes the round trip on its own.
  for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) half += QChar(c);
  const QString wide = text::strconvWide(half);
  EXPECT_EQ(text::strconvNarrow(wide), half);
  bool ok = false;
  // The encoded bytes are dropped, and only the ok flag is checked, so every full-width form
  // produced here must exist in CP932.
  text::toCp932(wide, &ok);
  EXPECT_TRUE(ok);
}

TEST(StrConv, WideAsciiRoundTrips) {
  QString ascii;
  // 0x20 through 0x7E are the printable ASCII characters, with the space included, which widens to
  // the ideographic space as in the first Wide case.
  for (char16_t c = 0x20; c <= 0x7E; ++c) ascii += QChar(c);
  const QString wide = text::strconvWide(ascii);
  EXPECT_EQ(text::strconvNarrow(wide), ascii);
  bool ok = false;
  text::toCp932(wide, &ok);
  EXPECT_TRUE(ok);
}

}  // namespace
