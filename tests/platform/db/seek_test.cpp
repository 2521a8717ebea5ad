// Seek and walk on a two-field index holding Nulls, case variants, ties and the "ﾝ" sentinel.

#include "support/db_fixture.h"
#include "text/dayserial.h"

using namespace dbtest;

namespace {

const QVariant kNull;

// Rows in insertion order: A000 names the row, Key00 is (B000, L000), Key01 is A000.
struct Row {
  const char* name;
  QVariant b;
  QVariant l;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"r1", "abc", 1},     {"r2", "ABC", 1}, {"r3", "abc", 10}, {"r4", kNull, 5},
      {"r5", "abd", kNull}, {"r6", "ﾝ", 1},   {"r7", "9", 1},    {"r8", "Z", 3},
      {"r9", "abc", kNull}, {"r10", "あ", 1}, {"r11", "Ａ", 1},  {"r12", "abc", 2},
  };
  return r;
}

// Key00 order: Null lowest, then "9", the "abc" group (Null, ties by insertion, numbers as
// numbers), "abd", "Z" (case-insensitive), then by code point: "あ", "Ａ", "ﾝ".
const QStringList kKeyOrder = {"r4", "r7", "r9", "r1",  "r2",  "r12",
                               "r3", "r5", "r8", "r10", "r11", "r6"};

class SeekTest : public DbTest {
 protected:
  void SetUp() override {
    database_ = ws().createDatabase(path("seek.mdb"), "");
    database_.createTable(
        table("Data",
              {field("A000", db::FieldType::Text, 10), field("B000", db::FieldType::Text, 10),
               field("L000", db::FieldType::Long)},
              {index("Key00", {"B000", "L000"}), index("Key01", {"A000"}, true)}));
    db::Recordset rs = database_.openRecordset("Data");
    for (const Row& r : rows()) addRow(rs, {r.name, r.b, r.l});
  }

  db::Database database_;
};

TEST_F(SeekTest, WalksEachIndexInKeyOrder) {
  db::Recordset rs = database_.openRecordset("Data");
  EXPECT_EQ(rs.index(), "");
  QStringList insertion;
  for (const Row& r : rows()) insertion << r.name;
  EXPECT_EQ(column(rs, "A000"), insertion);

  rs.setIndex("Key00");
  EXPECT_EQ(rs.value("A000").toString(), "r4");  // setIndex leaves the first row current
  EXPECT_EQ(column(rs, "A000"), kKeyOrder);

  QStringList backwards;
  for (rs.moveLast(); !rs.bof(); rs.movePrevious()) backwards.prepend(rs.value("A000").toString());
  EXPECT_EQ(backwards, kKeyOrder);
}

struct SeekCase {
  const char* op;
  QVariantList key;
  const char* expected;  // A000 of the row found, or "nomatch"
};

TEST_F(SeekTest, FindsTheRowEachOperatorAndKeyAsks) {
  const std::vector<SeekCase> cases = {
      {"=", {"abc", 1}, "r1"},  // first of two ties
      {"=", {"ABC", 1}, "r1"},
      {"=", {"abc", 2}, "r12"},
      {"=", {"abc", 10}, "r3"},
      {"=", {"abc", 3}, "nomatch"},
      {"=", {"abc"}, "r9"},  // partial key: first row of the group
      {"=", {"ABD"}, "r5"},
      {"=", {"ab"}, "nomatch"},
      {"=", {kNull}, "r4"},
      {"=", {kNull, 5}, "r4"},
      {"=", {"abc", kNull}, "r9"},
      {"=", {"Ａ"}, "r11"},
      {"=", {"ａ"}, "nomatch"},   // only ASCII letters fold
      {"=", {9}, "r7"},           // a number sought on a text field
      {"=", {kNull, "5"}, "r4"},  // a text sought on a number field
      {">=", {"abc", 1}, "r1"},
      {">=", {"abc", 3}, "r3"},
      {">=", {"abc"}, "r9"},
      {">=", {"ab"}, "r9"},
      {">=", {kNull}, "r4"},
      {">=", {"z"}, "r8"},
      {">=", {"ﾝ"}, "r6"},
      {">=", {"ﾝ", 2}, "nomatch"},
      {">", {"abc", 1}, "r12"},
      {">", {"abc"}, "r9"},  // a missing field is below Null
      {">", {"abc", kNull}, "r1"},
      {">", {kNull, 5}, "r7"},
      {">", {"9", 1}, "r9"},
      {">", {"zzz"}, "r10"},
      {">", {"Z", 3}, "r10"},
      {">", {"ﾝ", 1}, "nomatch"},
      {">", {9, 1}, "r9"},        // a number passed on a text field
      {">", {"abc", "2"}, "r3"},  // a text passed on a number field
      {">=", {"ABC", 11}, "r5"},
      {"<=", {"abc", 1}, "r2"},  // last of two ties
      {"<=", {"abc"}, "r3"},     // a missing field is above every value: the group's last row
      {"<=", {"ab"}, "r7"},      // no such group: the row before where it would be
      {"<=", {"ABD", kNull}, "r5"},
      {"<=", {"0"}, "r4"},
      {"<=", {"ﾝ"}, "r6"},
      {"<=", {kNull}, "r4"},
      {"<", {"abc", 10}, "r12"},
      {"<", {"abc", kNull}, "r7"},
      {"<", {"abd"}, "r3"},
      {"<", {"9"}, "r4"},
      {"<", {kNull, 5}, "nomatch"},
  };
  db::Recordset rs = database_.openRecordset("Data");
  rs.setIndex("Key00");
  for (const SeekCase& c : cases) {
    const QString op = c.op;
    QStringList keyText;
    for (const QVariant& v : c.key) keyText << (db::isNull(v) ? "Null" : v.toString());
    SCOPED_TRACE(QString("seek %1 [%2]").arg(op, keyText.join(", ")).toStdString());

    rs.seek(op, c.key);
    const bool forward = op.startsWith('=') || op.startsWith('>');
    if (QString(c.expected) == "nomatch") {
      EXPECT_TRUE(rs.noMatch());
      EXPECT_EQ(forward ? rs.eof() : rs.bof(), true);
      EXPECT_EQ(errorOf([&] { rs.value("A000"); }), db::kErrNoCurrentRecord);
      continue;
    }
    EXPECT_FALSE(rs.noMatch());
    ASSERT_FALSE(rs.eof() || rs.bof());
    EXPECT_EQ(rs.value("A000").toString(), c.expected);
    // The cursor sits in the index, so walking on continues from the row found.
    const qsizetype at = kKeyOrder.indexOf(c.expected);
    rs.moveNext();
    if (at + 1 < kKeyOrder.size())
      EXPECT_EQ(rs.value("A000").toString(), kKeyOrder[at + 1]);
    else
      EXPECT_TRUE(rs.eof());
  }
}

TEST_F(SeekTest, DeleteAndKeyEditAmongTiesKeepInsertionOrder) {
  db::Recordset rs = database_.openRecordset("Data");
  rs.setIndex("Key00");
  rs.seek("=", {"abc", 2});
  rs.edit();
  rs.setValue("L000", 1);  // joins r1 and r2, after them: it was inserted last
  rs.update();
  EXPECT_EQ(rs.value("A000").toString(), "r12");
  rs.movePrevious();
  EXPECT_EQ(rs.value("A000").toString(), "r2");

  rs.seek("=", {"abc", 1});
  rs.deleteRecord();
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "r2");
  rs.deleteRecord();
  rs.movePrevious();
  EXPECT_EQ(rs.value("A000").toString(), "r9");
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "r12");
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "r3");
}

TEST_F(SeekTest, SeeksOnAnotherIndexAfterSwitching) {
  db::Recordset rs = database_.openRecordset("data");  // table names are case-insensitive
  EXPECT_EQ(rs.name(), "Data");
  rs.setIndex("Key01");
  EXPECT_EQ(rs.value("A000").toString(), "r1");
  rs.seek("=", {"R10"});
  ASSERT_FALSE(rs.noMatch());
  EXPECT_EQ(rs.value("b000").toString(), "あ");
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "r11");
}

}  // namespace

// The tool's widest keys: eight fields of mixed types, sought on full and partial keys with
// values of another type than the field's.
TEST_F(DbTest, SeeksOnEightFieldKeysOfMixedTypes) {
  db::Database d = ws().createDatabase(path("wide.mdb"), "");
  d.createTable(table(
      "T210",
      {field("A000", db::FieldType::Text, 10), field("L000", db::FieldType::Long),
       field("I000", db::FieldType::Integer), field("D000", db::FieldType::Date),
       field("A001", db::FieldType::Text, 10), field("L001", db::FieldType::Long),
       field("I001", db::FieldType::Integer), field("A002", db::FieldType::Text, 10),
       field("M010", db::FieldType::Memo)},
      {index("Key00", {"A000", "L000", "I000", "D000", "A001", "L001", "I001", "A002"}, true)}));
  db::Recordset rs = d.openRecordset("T210");
  const QDateTime day(QDate(2024, 4, 1), QTime(0, 0));
  for (int n = 0; n < 4; ++n) {
    addRow(rs, {"K", 7, 3, day.addDays(n), "0", 1, n, "x", QString("row%1").arg(n)});
  }
  addRow(rs, {"K", 7, 3, day, "1", 0, 0, "x", "row-a001"});
  rs.setIndex("Key00");

  struct Case {
    const char* op;
    QVariantList key;
    const char* expected;  // M010 of the row found, nullptr for no match
  };
  const Case cases[] = {
      {"=", {"k", "7", 3, day.addDays(2), 0, 1, 2, "X"}, "row2"},  // text case, "7" on a Long
      {"=", {"K", 7, 3, day.addDays(2), 0, 1, 1, "x"}, nullptr},
      {"=", {"K", 7, "3"}, "row0"},
      {">", {"K", 7, 3, day}, "row0"},  // missing trailing fields count lowest
      {">=", {"K", 7, 3, text::fromDaySerial(text::toDaySerial(day) + 1)}, "row1"},
      {"<", {"K", 7, 3, day.addDays(3)}, "row2"},
      {"<=", {"K", 7, 3, day.addDays(3), "0", 1, 3, "x"}, "row3"},
      {"<=", {"K", 7, 3, day}, "row-a001"},  // the last row of the day, whatever follows
      {"<=", {"K", 7}, "row3"},
      {"<=", {"K", 6}, nullptr},
      {"=", {"K", 7, 3, day, 1}, "row-a001"},  // 1 sought on the text field A001 is "1"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 %2").arg(c.op).arg(c.key.size()).toStdString());
    rs.seek(c.op, c.key);
    ASSERT_EQ(rs.noMatch(), c.expected == nullptr);
    if (c.expected) {
      EXPECT_EQ(rs.value("M010").toString(), QString(c.expected));
    }
  }
}
