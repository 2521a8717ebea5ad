// The output-sheet and print patterns (kinds 11, 16): district patterns cleared on the first
// file, every incoming pattern replacing those of its A011 under a newly numbered code.

#include "kind_fixture.h"

#include "hierarchy_core/m200branches.h"

#include "common/slots.h"
#include "common/state.h"

using namespace vqm;
using namespace kindtest;

namespace {

using db::FieldType;

// Header layout of T280. Its unique Key00 lets one code hold several rows told apart by L003, as
// the rows at L003 0 and 1 do. The columns run in the order pat() builds, so each pat() list fills
// the fields by position.
db::TableDef t280() {
  return dbtest::table(
      "T280",
      {dbtest::field("L000", FieldType::Long), dbtest::field("D000", FieldType::Date),
       dbtest::field("D001", FieldType::Date), dbtest::field("A000", FieldType::Text, 30),
       dbtest::field("L003", FieldType::Long), dbtest::field("A011", FieldType::Text, 20),
       dbtest::field("M900", FieldType::Memo), dbtest::field("A010", FieldType::Text, 20)},
      {dbtest::index("Key00", {"L000", "D000", "D001", "A000", "L003"}, true)});
}

// Detail layout of T281. Key00 ends in L001, the sequence of a detail within its code, and the
// columns run in the order det() builds.
db::TableDef t281() {
  return dbtest::table(
      "T281",
      {dbtest::field("L000", FieldType::Long), dbtest::field("D000", FieldType::Date),
       dbtest::field("D001", FieldType::Date), dbtest::field("A000", FieldType::Text, 30),
       dbtest::field("L001", FieldType::Long), dbtest::field("A010", FieldType::Text, 20)},
      {dbtest::index("Key00", {"L000", "D000", "D001", "A000", "L001"}, true)});
}

// A code of a head and a 20-digit serial.
QString code(const QString& head, const QString& serial) {
  // Pads the serial to 20 digits, so code("XYZ", "41") is "XYZ" followed by eighteen zeros and
  // "41". A serial longer than 20 is left as it is, because rightJustified does not truncate by
  // default.
  return head + serial.rightJustified(20, QLatin1Char('0'));
}

// Rows built with kApr and kMar share one validity span. A row given another from-date, such as
// 2023-04-01, is a pattern "at other dates".
const QVariant kApr = day(2024, 4, 1);
const QVariant kMar = day(2025, 3, 31);

// The header row, in T280 column order: book, from, to, code, L003, A011, M900, and the note in
// A010. M900 is null unless given.
QVariantList pat(int book, const QString& c, int l003, const QString& a011,
                 const QVariant& m900 = kNull, const QString& note = "",
                 const QVariant& from = kApr) {
  // The list is in column order, so setting values by position lines each one up with its T280
  // field.
  return {book, from, kMar, c, l003, a011, m900, note};
}
// The detail row, in T281 column order; seq goes to L001 and the note to A010.
QVariantList det(int book, const QString& c, int seq, const QString& note,
                 const QVariant& from = kApr) {
  return {book, from, kMar, c, seq, note};
}

// Target rows whose M900 carries this text are the district patterns. The expected results show it
// appended to the M900 of every copied row at L003 0, and standing alone where that M900 was null.
const QString kMark = "代理店=data;";
// Columns compared for headers. The dates are left out because every case but one uses kApr and
// kMar.
const QStringList kPatFields = {"L000", "A000", "L003", "A011", "M900", "A010"};
const QStringList kDetFields = {"L000", "A000", "L001", "A010"};

class SheetPatternTest : public KindTest {
 protected:
  // Positions 0 and 1 hold header and details on both sides, which is why patterns() reads
  // position 0 and details() position 1.
  void openPatterns(int kind, const Rows& srcPat, const Rows& srcDet, const Rows& dstPat,
                    const Rows& dstDet) {
    open(kind, slotUser, {{t280(), srcPat}, {t281(), srcDet}},
         {{t280(), dstPat}, {t281(), dstDet}});
  }
  // Rows of position 0 over kPatFields. As the expected lists show, a null M900 prints as "-".
  QStringList patterns() const { return rows(0, kPatFields); }
  QStringList details() const { return rows(1, kDetFields); }

  // The target of the main case: a district pattern, a pattern of A011 "b" at other dates, a
  // pattern to keep, and a district pattern of another book.
  const Rows targetPat = {
      pat(0, code("XYZ", "1"), 0, "a", kMark, "district"),
      pat(0, code("XYZ", "1"), 1, "a", kNull, "district+"),
      pat(0, code("XYZ", "5"), 0, "b", kNull, "older", day(2023, 4, 1)),
      pat(0, code("XYZ", "41"), 0, "c", kNull, "keep"),
      pat(1, code("XYZ", "1"), 0, "a", kMark, "book 1"),
  };
  // Details of targetPat, one or two per code. The expectations show they leave or stay together
  // with their header.
  const Rows targetDet = {
      det(0, code("XYZ", "1"), 1, "district d1"),
      det(0, code("XYZ", "1"), 2, "district d2"),
      det(0, code("XYZ", "5"), 1, "older d", day(2023, 4, 1)),
      det(0, code("XYZ", "41"), 1, "keep d"),
      det(1, code("XYZ", "1"), 1, "book 1 d"),
  };
  // ABC7 brings two rows of A011 "b", and XYZ99 brings one of A011 "d". The book 1 row is not
  // copied in the expected result, and neither is its detail.
  const Rows sourcePat = {
      pat(0, code("ABC", "7"), 0, "b", "x=1;", "s1"),
      pat(0, code("ABC", "7"), 1, "b", "y=2;", "s1+"),
      pat(0, code("XYZ", "99"), 0, "d", kNull, "s2"),
      pat(1, code("QQQ", "1"), 0, "e", kNull, "other book"),
  };
  // Details follow the source headers' codes, and the expected results show them renumbered with
  // their header.
  const Rows sourceDet = {
      det(0, code("ABC", "7"), 1, "s1 d1"),
      det(0, code("ABC", "7"), 2, "s1 d2"),
      det(0, code("XYZ", "99"), 1, "s2 d"),
      det(1, code("QQQ", "1"), 1, "other book d"),
  };
};

TEST_F(SheetPatternTest, TheFirstFileClearsDistrictPatternsAndEachIncomingOneReplacesItsA011) {
  // The target starts empty of marks for kind 11, so this is the first file of the run and
  // district clearing applies.
  openPatterns(11, sourcePat, sourceDet, targetPat, targetDet);
  // Besides the district rows of book 0, the older XYZ5 row of A011 "b" is gone, replaced by ABC's
  // "b" rows even though its dates differ. XYZ99 becomes XYZ42 because XYZ41 is the highest code
  // of its head left.
  m200SheetPattern(call);
  EXPECT_EQ(call.lngErr, 0);
  // ABC: no code of its head at its dates, serial 1; XYZ follows the highest of its head.
  EXPECT_EQ(patterns(), (QStringList{
                            "0," + code("ABC", "1") + ",0,b,x=1;代理店=data;,s1",
                            "0," + code("ABC", "1") + ",1,b,y=2;,s1+",
                            "0," + code("XYZ", "41") + ",0,c,-,keep",
                            "0," + code("XYZ", "42") + ",0,d,代理店=data;,s2",
                            "1," + code("XYZ", "1") + ",0,a,代理店=data;,book 1",
                        }));
  // Details carry their header's new code: ABC7's two details move to ABC1, and XYZ99's to XYZ42.
  EXPECT_EQ(details(), (QStringList{
                           "0," + code("ABC", "1") + ",1,s1 d1",
                           "0," + code("ABC", "1") + ",2,s1 d2",
                           "0," + code("XYZ", "41") + ",1,keep d",
                           "0," + code("XYZ", "42") + ",1,s2 d",
                           "1," + code("XYZ", "1") + ",1,book 1 d",
                       }));
  // A clean run writes no log record.
  EXPECT_EQ(log(), QStringList());
}

TEST_F(SheetPatternTest, ALaterFileOfTheRunKeepsTheDistrictPatterns) {
  openPatterns(11, {}, {}, targetPat, targetDet);
  // With kind 11 marked as applied, this call counts as a later file of the run. With empty
  // sources, nothing is removed: 5 headers and 5 details stay.
  markApplied(11);
  m200SheetPattern(call);
  EXPECT_EQ(patterns().size(), 5);
  EXPECT_EQ(details().size(), 5);

  restart();
  // Both book 0 rows of code XYZ1 (L003 0 and 1) go, leaving 5 - 2 = 3. The XYZ5 row stays because
  // no incoming pattern of A011 "b" arrives.
  openPatterns(11, {}, {}, targetPat, targetDet);  // the first file: only the district pattern goes
  m200SheetPattern(call);
  EXPECT_EQ(patterns().size(), 3);
  // The two details of the district code go with it, leaving 5 - 2 = 3.
  EXPECT_EQ(details().size(), 3);
}

TEST_F(SheetPatternTest, TheSerialOfTheHeadCountsInTwentyDigits) {
  struct Case {
    QString found;
    QString made;  // "" when the head's serials are used up
  };
  // Each found serial is the only target code of head XYZ, and the new code must be one more. At
  // twenty nines no larger 20-digit serial exists, so the call fails.
  const Case cases[] = {
      {"41", code("XYZ", "42")},
      {"99999999999999999998", code("XYZ", "99999999999999999999")},
      {"99999999999999999999", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found.toStdString());
    restart();
    // Kind 16 with the source code XYZ3 of A011 "n" against a target holding only code XYZ<found>
    // of A011 "o". The A011 values differ, so the target row stays and the source gets a new
    // number.
    openPatterns(16, {pat(1, code("XYZ", "3"), 0, "n")}, {}, {pat(1, code("XYZ", c.found), 0, "o")},
                 {});
    m200SheetPattern(call);
    if (c.made.isEmpty()) {
      // Running out of serials gives -1 and a single record that names the target file and T280.
      // The target keeps its one row.
      EXPECT_EQ(call.lngErr, -1);
      EXPECT_EQ(log(), QStringList{"1|新規失敗|XYZ 連番使用済み|" + targetPath() + "|T280|"});
      EXPECT_EQ(patterns().size(), 1);
    } else {
      // The new row sorts last by code. Its null M900 receives only the mark, and its empty note
      // shows as nothing after the last comma.
      EXPECT_EQ(patterns().last(), "1," + c.made + ",0,n,代理店=data;,");
    }
  }
}

TEST_F(SheetPatternTest, TwoIncomingPatternsOfOneA011LeaveTheSecond) {
  // Both incoming rows have A011 "b". The second replaces the first after the first has been
  // copied, so only BBB1 stays.
  openPatterns(11,
               {pat(0, code("AAA", "1"), 0, "b", kNull, "first"),
                pat(0, code("BBB", "1"), 0, "b", kNull, "second")},
               {det(0, code("AAA", "1"), 1, "first d")}, {}, {});
  m200SheetPattern(call);
  EXPECT_EQ(patterns(), QStringList{"0," + code("BBB", "1") + ",0,b,代理店=data;,second"});
  // The first pattern's detail goes with it when the second replaces it, and the second has no
  // details, so none remain.
  EXPECT_EQ(details(), QStringList());
}

TEST_F(SheetPatternTest, AFailedRemovalAddsNothingOfThePattern) {
  openPatterns(11, sourcePat, sourceDet, targetPat, targetDet);
  // Marked as applied, no district clearing runs. The first change is the removal of the rows that
  // an incoming A011 replaces.
  markApplied(11);
  // A read-only target makes that removal fail. The record ends with T281, so the details are
  // removed before their header.
  reopenTargetReadOnly();
  m200SheetPattern(call);
  EXPECT_NE(call.lngErr, 0);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|削除失敗|")) << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|" + targetPath() + "|T281|"));
  // All five target headers remain and nothing of the incoming pattern is added.
  EXPECT_EQ(patterns().size(), 5);
}

TEST_F(SheetPatternTest, ACancelLeavesNoPatternInPart) {
  // An empty target means nothing is removed, so the counts show only what was copied.
  openPatterns(11, sourcePat, sourceDet, {}, {});
  cancelAtYield(1);  // within the first pattern's copy
  m200SheetPattern(call);
  // The first pattern is ABC7 with its two header rows and two details, now under ABC1.
  EXPECT_EQ(patterns().size(), 2);  // the first pattern whole, the second not begun
  EXPECT_EQ(details().size(), 2);
}

}  // namespace
