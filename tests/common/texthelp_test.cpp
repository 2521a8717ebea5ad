// Text and list helpers.

#include "common/texthelp.h"

#include "db/dberror.h"
#include "support/db_fixture.h"

#include <gtest/gtest.h>

using namespace vqm;

namespace {

TEST(KeyValue, Get) {
  struct Case {
    const char* list;
    const char* key;
    const char* value;
  };
  // A key matches a whole entry name, case-sensitively. A missing key sets the value to empty,
  // overwriting "before".
  const Case cases[] = {
      {"ab=1;b=2", "b", "2"},  // the entry ab is not taken for b
      {"a=1;b=2;", "a", "1"}, {"a=1;b=2;", "b", "2"},
      {"a=1;b=2", "c", ""},   {"a=1;B=2", "b", ""},       // case matters
      {"a=;b=2", "a", ""},    {"a=1;b=2;b=3", "b", "2"},  // the first entry wins
      {"xb=1", "b", ""},      {"", "a", ""},
      {";", "a", ""},
  };
  for (const Case& c : cases) {
    QString value = "before";
    keyvalget(c.list, c.key, value);
    EXPECT_EQ(value, QString(c.value)) << c.list << " / " << c.key;
  }
}

TEST(KeyValue, Set) {
  struct Case {
    const char* list;
    const char* key;
    const char* value;
    const char* result;
  };
  // An empty value removes the entry together with its ";". A new key is appended with a ";" after
  // it, after first adding a ";" when the list lacks one. So "a=1;c=3" with c set to "" becomes
  // "a=1;;".
  const Case cases[] = {
      {"a=1;b=2;c=3;", "b", "9", "a=1;b=9;c=3;"},
      {"a=1;b=2;c=3;", "b", "", "a=1;c=3;"},
      {"a=1", "d", "4", "a=1;d=4;"},
      {"a=1;", "d", "4", "a=1;d=4;"},
      {"", "d", "4", "d=4;"},
      {"a=1;c=3", "c", "", "a=1;;"},  // no final ";": removing leaves an empty entry
      {"c=3", "c", "", ";"},          // removing the only entry leaves a lone ";"
      {"c=3", "c", "5", "c=5;"},
      {"a=1;b=2;", "a", "7", "a=7;b=2;"},
      {"a=1;b=2;", "a", "", "b=2;"},
      {"a=1;c=3", "c", "55", "a=1;c=55;"},
      {"a=1;b=2;", "x", "", "a=1;b=2;"},  // removing an absent key changes nothing
      {"a=1", "x", "", "a=1"},
      {"ab=1;b=2", "b", "3", "ab=1;b=3;"},
      {"ab=1", "b", "3", "ab=1;b=3;"},
      {"a=1;b=2;b=3;", "b", "", "a=1;b=3;"},  // only the first entry goes
  };
  for (const Case& c : cases) {
    QString list = c.list;
    keyvalset(list, c.key, c.value);
    EXPECT_EQ(list, QString(c.result)) << c.list << " / " << c.key << " = " << c.value;
  }
}

// Setting Dir again replaces it where it stands, so the order stays Dir, Gen.
TEST(KeyValue, SetThenGetRoundTrips) {
  QString list;
  keyvalset(list, "Dir", "/data/vq");
  keyvalset(list, "Gen", "3");
  keyvalset(list, "Dir", "/backup");
  QString value;
  keyvalget(list, "Dir", value);
  EXPECT_EQ(value, "/backup");
  keyvalget(list, "Gen", value);
  EXPECT_EQ(value, "3");
  EXPECT_EQ(list, "Dir=/backup;Gen=3;");
}

TEST(FieldGet, Fields) {
  struct Case {
    const char* text;
    const char* delimiter;
    int n;
    const char* field;
  };
  // Fields count from 1. A field past the end, n of 0 or an empty delimiter gives "". A delimiter
  // may be several characters, as "::" shows.
  const Case cases[] = {
      {"a,b", ",", 3, ""},       {"a,b", ",", 2, "b"}, {"a,b", ",", 1, "a"},
      {"", ",", 1, ""},          {"", ",", 2, ""},     {"a,,c", ",", 2, ""},
      {"a,,c", ",", 3, "c"},     {"a,b,", ",", 3, ""}, {"種類:標準改訂", ":", 2, "標準改訂"},
      {"a::b::c", "::", 2, "b"}, {"a,b", ",", 0, ""},  {"a,b", "", 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fieldget(c.text, c.delimiter, c.n), QString(c.field))
        << c.text << " / " << c.delimiter << " / " << c.n;
  }
}

TEST(NumOnly, KeepsSignPointAndDigitsInOrder) {
  // Only ASCII digits, "-" and "." are kept, in their order and wherever they stand, so "-12a.3-"
  // keeps both minus signs.
  EXPECT_EQ(numonly("1,234.5円"), "1234.5");
  EXPECT_EQ(numonly("-12a.3-"), "-12.3-");
  EXPECT_EQ(numonly("１２３"), "");  // full-width digits are not kept
  EXPECT_EQ(numonly(""), "");
}

TEST(AryInit, DimensionedOrNot) {
  DynamicStrArray names;
  // 0 before emplace; -1 once dimensioned, even while empty.
  EXPECT_EQ(aryinit(names), 0);
  names.emplace();
  EXPECT_EQ(aryinit(names), -1);
  names->append("a");
  EXPECT_EQ(aryinit(names), -1);
}

TEST(QSortStr, SortsTheRangeByCharacterCode) {
  // Order is by character code: "" first, "10" before "9", capitals before small letters,
  // half-width katakana last.
  QStringList a = {"b.lzh", "A.mdb", "a.mdb", "ｱ", "10", "9", "", "b.lzh", "Z"};
  qsortstr(a, 0, static_cast<int>(a.size()) - 1);
  EXPECT_EQ(a, QStringList({"", "10", "9", "A.mdb", "Z", "a.mdb", "b.lzh", "b.lzh", "ｱ"}));

  QStringList part = {"z", "c", "b", "a", "y"};
  // Both bounds are inclusive, so only items 1 to 3 move.
  qsortstr(part, 1, 3);
  EXPECT_EQ(part, QStringList({"z", "a", "b", "c", "y"}));
}

TEST(QSortStr, EmptyOrSingleRangeChangesNothing) {
  QStringList a = {"b", "a"};
  qsortstr(a, 1, 1);
  qsortstr(a, 1, 0);
  QStringList empty;
  // A range whose low bound is not below its high bound is left as it is, even 0 to -1 on an empty
  // list.
  qsortstr(empty, 0, -1);
  EXPECT_EQ(a, QStringList({"b", "a"}));
  EXPECT_TRUE(empty.isEmpty());
}

TEST(QSortStr, RangeOutsideTheArrayRaisesAndChangesNothing) {
  QStringList a = {"b", "a"};
  // A bound outside the list raises kErrSubscript, and the list is unchanged.
  EXPECT_EQ(dbtest::errorOf([&] { qsortstr(a, 0, 2); }), db::kErrSubscript);
  EXPECT_EQ(dbtest::errorOf([&] { qsortstr(a, -1, 1); }), db::kErrSubscript);
  EXPECT_EQ(a, QStringList({"b", "a"}));
}

TEST(QSortStr, LargeSortedAndReversedInputs) {
  QStringList up;
  // Zero-padded to six digits, so character order matches numeric order and the reversed copy must
  // sort back to up.
  for (int i = 0; i < 20000; ++i) up << QString("%1").arg(i, 6, 10, QLatin1Char('0'));
  QStringList down(up.rbegin(), up.rend());
  QStringList same(3000, "x");
  qsortstr(down, 0, static_cast<int>(down.size()) - 1);
  qsortstr(same, 0, static_cast<int>(same.size()) - 1);
  EXPECT_EQ(down, up);
  EXPECT_EQ(same, QStringList(3000, "x"));
}

}  // namespace
