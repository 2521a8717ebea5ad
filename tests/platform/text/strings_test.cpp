/*
 * Checks the string helpers: instr and instrRev give positions counted from 1 and 0 for no match,
 * trim drops only the ASCII space, and like matches patterns of the kind used for file names. All
 * comparisons are case-exact.
 */
#include "text/strings.h"
#include "text/error.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

TEST(Instr, Positions) {
  struct Case {
    const char16_t* s;
    const char16_t* find;
    int start;
    int out;
  };
  // An empty search text is found at the start position while that position lies inside the text,
  // so start 3 gives 3 and start 4 gives 0. An empty text never matches, and start 0 throws.
  const Case cases[] = {
      {u"abcabc", u"bc", 1, 2},      {u"abcabc", u"bc", 3, 5}, {u"abcabc", u"bc", 6, 0},
      {u"abc", u"x", 1, 0},          {u"abc", u"", 1, 1},      {u"abc", u"", 3, 3},
      {u"abc", u"", 4, 0},           {u"", u"", 1, 0},         {u"", u"a", 1, 0},
      {u"abc", u"abcd", 1, 0},       {u"ABC", u"b", 1, 0},  // exact comparison
      {u"データ\\VQM", u"\\", 1, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::instr(QString::fromUtf16(c.s), QString::fromUtf16(c.find), c.start), c.out)
        << QString::fromUtf16(c.s).toStdString() << " " << c.start;
  }
  EXPECT_THROW(text::instr(u"abc"_qs, u"a"_qs, 0), text::RuntimeError);
}

// A match must end at or before instrRev's start position, so with start 5 the "bc" at 5 does not
// fit and 2 is found. An empty search returns the length, and a start past the end gives 0.
TEST(Instr, FromTheEnd) {
  EXPECT_EQ(text::instrRev(u"C:\\VQ\\Data\\a.mdb"_qs, u"\\"_qs), 11);
  EXPECT_EQ(text::instrRev(u"abcabc"_qs, u"bc"_qs), 5);
  EXPECT_EQ(text::instrRev(u"abcabc"_qs, u"bc"_qs, 5), 2);  // must fit in the first 5
  EXPECT_EQ(text::instrRev(u"abcabc"_qs, u"bc"_qs, 6), 5);
  EXPECT_EQ(text::instrRev(u"abc"_qs, u"x"_qs), 0);
  EXPECT_EQ(text::instrRev(u"abc"_qs, QString()), 3);
  EXPECT_EQ(text::instrRev(u"abc"_qs, u"a"_qs, 4), 0);
  EXPECT_EQ(text::instrRev(QString(), u"a"_qs), 0);
  EXPECT_THROW(text::instrRev(u"abc"_qs, u"a"_qs, 0), text::RuntimeError);
}

// Tabs, line ends and full-width blanks stay, and an all-blank text trims to empty.
TEST(Trim, OnlyTheAsciiBlank) {
  EXPECT_EQ(text::trim(u"  a b  "_qs), u"a b"_qs);
  EXPECT_EQ(text::ltrim(u"  a  "_qs), u"a  "_qs);
  EXPECT_EQ(text::rtrim(u"  a  "_qs), u"  a"_qs);
  EXPECT_EQ(text::trim(u"\t a\r\n"_qs), u"\t a\r\n"_qs);
  EXPECT_EQ(text::trim(u"　全角　"_qs), u"　全角　"_qs);
  EXPECT_EQ(text::trim(u"   "_qs), QString());
}

TEST(Like, Patterns) {
  struct Case {
    const char16_t* s;
    const char16_t* pattern;
    bool out;
  };
  // # matches one digit, ? one character and * any run; a bracket list, a negated list or a range
  // matches one character. [-] and [*] match those characters literally, [] matches nothing and is
  // passed over, and an unclosed list or a backwards range never matches.
  const Case cases[] = {
      {u"0012.lzh", u"####.lzh", true},
      {u"012.lzh", u"####.lzh", false},
      {u"00a2.lzh", u"####.lzh", false},
      {u"0012.lzh.bak", u"####.lzh", false},
      {u"基礎単価2024.mdb", u"基礎単価*.mdb", true},
      {u"基礎単価.mdb", u"基礎単価*.mdb", true},
      {u"単価表.mdb", u"基礎単価*.mdb", false},
      {u"基礎_202401_1234567_標準", u"基礎_??????_???????_標準", true},
      {u"基礎_20240_1234567_標準", u"基礎_??????_???????_標準", false},
      {u"a.mdb", u"*", true},
      {u"", u"*", true},
      {u"", u"?", false},
      {u"abc", u"a*c", true},
      {u"abcbc", u"a*bc", true},
      {u"abcbd", u"a*bc", false},
      {u"aXb", u"a[XYZ]b", true},
      {u"aQb", u"a[XYZ]b", false},
      {u"aQb", u"a[!XYZ]b", true},
      {u"aXb", u"a[!XYZ]b", false},
      {u"k5", u"k[0-9]", true},
      {u"kx", u"k[a-f]", false},
      {u"a-", u"a[-]", true},
      {u"ab", u"a[]b", true},
      {u"a*b", u"a[*]b", true},
      {u"axb", u"a[*]b", false},
      {u"A.MDB", u"a.mdb", false},  // exact: callers lower-case both sides
      {u"abc", u"a[bc", false},     // unclosed list
      {u"k5", u"k[9-0]", false},    // backwards range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::like(QString::fromUtf16(c.s), QString::fromUtf16(c.pattern)), c.out)
        << QString::fromUtf16(c.s).toStdString() << " Like "
        << QString::fromUtf16(c.pattern).toStdString();
  }
}

}  // namespace
