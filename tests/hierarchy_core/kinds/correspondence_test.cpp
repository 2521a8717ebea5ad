// The correspondence-code kinds: district rows deleted once per kind and run, every incoming
// code added under a free serial and free dates.

#include "kind_fixture.h"

#include "hierarchy_core/m200branches.h"

#include "common/slots.h"
#include "common/state.h"

#include "support/sysdb_fixture.h"

#include <QDir>
#include <QFile>

using namespace vqm;
using namespace kindtest;

namespace {

// Key00 is unique on book and code, so rows(1) lists rows in book then code order, and it is also
// the clash a serial has to avoid; Key01 groups book, node and both dates, the combination the
// 2100 test expects to stay unique.
db::TableDef detailDef(const QString& name) {
  using db::FieldType;
  return dbtest::table(
      name,
      {dbtest::field("L000", FieldType::Long), dbtest::field("A000", FieldType::Text, 30),
       dbtest::field("A004", FieldType::Text, 20), dbtest::field("D000", FieldType::Date),
       dbtest::field("D001", FieldType::Date), dbtest::field("M900", FieldType::Memo),
       dbtest::field("C000", FieldType::Currency)},
      {dbtest::index("Key00", {"L000", "A000"}, true),
       dbtest::index("Key01", {"L000", "A004", "D000", "D001"})});
}

// The default dates of every row built by row(); cell() prints them as 2024-04-01 and 2025-03-31
// in the expected strings.
const QVariant kApr = day(2024, 4, 1);
const QVariant kMar = day(2025, 3, 31);

// A row of book, code ("^" a carriage return), node, the fiscal year, M900 and a price.
QVariantList row(int book, const QString& code, const QString& node, const QVariant& m900 = kNull,
                 int price = 1) {
  // The order follows detailDef's fields: L000, A000, A004, D000, D001, M900, C000.
  return {book, cr(code), node, kApr, kMar, m900, price};
}

// Runs m200Correspondence on one T214 table per side and checks the installed rows, the log, the
// message boxes and the run's error.
class CorrespondenceTest : public KindTest {
 protected:
  // Kind 21 (T214, book 0) of an added-data file unless said otherwise.
  void open21(const Rows& source, const Rows& target, int inttiku = 0) {
    // With one table per side, open() names T214 at both positions, so the tests read the result
    // through rows(1).
    open(21, slotUser, {{detailDef("T214"), source}}, {{detailDef("T214"), target}});
    // Set after open() because the fixture leaves inttiku at the call's default. These tests use 0
    // for added data and -1 for a district file; 5 shows an unexpected value.
    call.inttiku = inttiku;
  }
  // The installed file's path, which ends each expected log record together with the table name.
  QString tgt() const { return targetPath(); }
};

TEST_F(CorrespondenceTest, EachRowTakesItsOwnCodeOrTheFirstFreeSerialOfItsBase) {
  // The walk takes the rows in code order.
  open21(
      {
          row(0, "B1^05", "n1"),     // free: keeps its serial
          row(0, "C^01", "n5"),      // taken: C^02
          row(0, "C^50", "n2"),      // taken, and so are C^01 and C^02 by now: C^03
          row(0, "D^50", "n3"),      // taken: counts from 01 again
          row(0, "^07", "n4"),       // no base
          row(0, "X0000001", "n6"),  // no carriage return: passed over
      },
      {row(0, "C^01", "t1"), row(0, "C^50", "t2"), row(0, "D^50", "t3"), row(0, "^07", "t4")});
  // Trace: C^01 is taken, so it gets C^02. For C^50, C^01 and the just-added C^02 are both taken,
  // so it gets C^03. D^50 is taken and D^01 is free. The base-less ^07 is taken and falls to ^01.
  // X0000001 has no carriage return and is left out.
  m200Correspondence(call);
  EXPECT_EQ(call.lngErr, 0);
  EXPECT_EQ(rows(1), (QStringList{
                         "0,^01,n4,2024-04-01,2025-03-31,-,1",
                         "0,^07,t4,2024-04-01,2025-03-31,-,1",
                         "0,B1^05,n1,2024-04-01,2025-03-31,-,1",
                         "0,C^01,t1,2024-04-01,2025-03-31,-,1",
                         "0,C^02,n5,2024-04-01,2025-03-31,-,1",
                         "0,C^03,n2,2024-04-01,2025-03-31,-,1",
                         "0,C^50,t2,2024-04-01,2025-03-31,-,1",
                         "0,D^01,n3,2024-04-01,2025-03-31,-,1",
                         "0,D^50,t3,2024-04-01,2025-03-31,-,1",
                     }));
  EXPECT_EQ(log(), QStringList());
  // The run-wide error stays clear when every row found a code.
  EXPECT_EQ(g().intMainteErr, 0);
}

// Trace: A^01 (n1) clashes with Z^01's fiscal year, and 2100-01-01 is free for n1. A^02 (n2) finds
// Z^03 holding that day for n2, so it takes 2100-01-02. A^03 (n2) then finds that day taken by
// A^02 and gets 2100-01-03.
TEST_F(CorrespondenceTest, ARowWhoseNodeHoldsItsDatesTakesTheFirstFreeDayFrom2100) {
  open21({row(0, "A^01", "n1"), row(0, "A^02", "n2"), row(0, "A^03", "n2")},
         {row(0, "Z^01", "n1"),
          row(0, "Z^02", "n2"),
          {0, cr("Z^03"), "n2", day(2100, 1, 1), day(2100, 1, 1), kNull, 1}});
  m200Correspondence(call);
  EXPECT_EQ(rows(1), (QStringList{
                         "0,A^01,n1,2100-01-01,2100-01-01,-,1",
                         "0,A^02,n2,2100-01-02,2100-01-02,-,1",
                         "0,A^03,n2,2100-01-03,2100-01-03,-,1",
                         "0,Z^01,n1,2024-04-01,2025-03-31,-,1",
                         "0,Z^02,n2,2024-04-01,2025-03-31,-,1",
                         "0,Z^03,n2,2100-01-01,2100-01-01,-,1",
                     }));
}

TEST_F(CorrespondenceTest, ACodeWithoutAFreeSerialFailsTheCallAndIsLogged) {
  Rows target;
  // Fills E^01 through E^99, so base E has no serial left.
  for (int n = 1; n <= 99; ++n)
    target.push_back(
        row(0, QStringLiteral("E^%1").arg(n, 2, 10, QChar('0')), QStringLiteral("t%1").arg(n)));
  // A^01 comes in first. E^50 then finds no free serial, so the call fails before F^01 is reached.
  open21({row(0, "A^01", "n1"), row(0, "E^50", "n2"), row(0, "F^01", "n3")}, target);
  m200Correspondence(call);
  EXPECT_EQ(call.lngErr, -1);
  EXPECT_EQ(g().intMainteErr, -1);
  // The one record names the used-up base and the last serial, then the target file and table.
  EXPECT_EQ(log(), QStringList{"1|更新失敗|E^99 連番99番号まで使用|" + tgt() + "|T214|"});
  const QStringList after = rows(1);
  // The 99 E rows plus A^01.
  EXPECT_EQ(after.size(), 100);  // A^01 came in; E^50 and what follows did not
  EXPECT_EQ(after.first(), "0,A^01,n1,2024-04-01,2025-03-31,-,1");
}

// Only the first district file of a run (inttiku -1, kind not yet marked) deletes rows. It deletes
// only book-0 rows whose code holds a carriage return and whose M900 carries the non-empty
// district mark.
TEST_F(CorrespondenceTest, DistrictRowsGoOnTheFirstDistrictFileOfTheKindOnly) {
  const QString mark = "代理店=data;";
  const Rows target = {
      row(0, "A^01", "t1", mark),        // district code: goes
      row(0, "A^02", "t2"),              // no mark: stays
      row(0, "A^03", "t3", "代理店=;"),  // empty mark: stays
      row(0, "A0004", "t4", mark),       // no carriage return: stays
      row(1, "A^05", "t5", mark),        // another book: stays
  };
  struct Case {
    int inttiku;
    bool applied;
    QStringList kept;
  };
  const QStringList all = {"0,A^01", "0,A^02", "0,A^03", "0,A0004", "1,A^05"};
  // Case 1 deletes A^01. Case 2 is already marked applied and keeps all rows. Case 3 is added data
  // and keeps all rows.
  for (const Case& c : {Case{-1, false, {"0,A^02", "0,A^03", "0,A0004", "1,A^05"}},
                        Case{-1, true, all}, Case{0, false, all}}) {
    SCOPED_TRACE(testing::Message() << c.inttiku << " " << c.applied);
    // Each case needs fresh files and state, because the previous case changed the target and may
    // have marked the kind.
    restart();
    open21({}, target, c.inttiku);
    if (c.applied) markApplied(21);
    m200Correspondence(call);
    QStringList kept;
    // Compares book and code only, the first two fields of each row.
    for (const QString& r : rows(1)) kept << r.section(',', 0, 1);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(call.lngErr, 0);
  }
}

TEST_F(CorrespondenceTest, DistrictRowsComeInMarkedAndAnUnknownDataClassIsWarnedAbout) {
  open21({row(0, "A^01", "n1", "x=1;")}, {}, -1);
  m200Correspondence(call);
  // A district file appends the mark to the incoming M900.
  EXPECT_EQ(rows(1), QStringList{"0,A^01,n1,2024-04-01,2025-03-31,x=1;代理店=data;,1"});

  restart();
  open21({row(0, "A^01", "n1", "x=1;")}, {}, 5);
  m200Correspondence(call);
  // An unknown data class copies the row unmarked and shows two warnings, differing only in the
  // number after the program tag.
  EXPECT_EQ(rows(1), QStringList{"0,A^01,n1,2024-04-01,2025-03-31,x=1;,1"});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm200] 5 (m200mnt) inttiku  = 5");
  EXPECT_EQ(boxes[1].text, "予期しない select 文です。[vqmm200] 6 (m200mnt) inttiku  = 5");
}

// bookOf(23) is 1, so the copy starts inside the source table at book 1 and stops at book 2.
TEST_F(CorrespondenceTest, TheCopyWalksTheBookOfTheKindWhereverItBegins) {
  // Kind 23 keeps book 1: the rows of book 0 before it and of book 2 after it stay out.
  open(23, slotUser,
       {{detailDef("T254"),
         {row(0, "A^01", "n0"), row(1, "B^01", "n1"), row(1, "C^01", "n2"), row(2, "D^01", "n3")}}},
       {{detailDef("T254"), {}}});
  m200Correspondence(call);
  EXPECT_EQ(rows(1), (QStringList{"1,B^01,n1,2024-04-01,2025-03-31,-,1",
                                  "1,C^01,n2,2024-04-01,2025-03-31,-,1"}));
}

TEST_F(CorrespondenceTest, AFailedWriteEndsTheBranchWithItsRecord) {
  // The marked Z^01 under inttiku -1 makes the first write a deletion.
  open21({row(0, "A^01", "n1"), row(0, "B^01", "n2")}, {row(0, "Z^01", "t1", "代理店=data;")}, -1);
  // Reopening read-only makes that deletion fail.
  reopenTargetReadOnly();
  m200Correspondence(call);
  EXPECT_NE(call.lngErr, 0);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);  // the copy after the failed deletion writes nothing more
  EXPECT_TRUE(records[0].startsWith("1|削除失敗|")) << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|" + tgt() + "|T214|"));
  // The branch copies its failure into the run-wide error.
  EXPECT_EQ(g().intMainteErr, call.lngErr);
}

TEST_F(CorrespondenceTest, TheTraceCountsEveryHundredthRow) {
  // Turns the trace on and points it at a fresh directory, where the branch writes VQS4.log.
  g().intLogFlg = 1;
  g().strLogDir = path("log");
  QDir().mkpath(g().strLogDir);
  Rows source;
  // Exactly 100 rows, so the count line appears once, carrying 100 and the code of the hundredth
  // row, A100^01.
  for (int n = 1; n <= 100; ++n)
    source.push_back(
        row(0, QStringLiteral("A%1^01").arg(n, 3, 10, QChar('0')), QStringLiteral("n%1").arg(n)));
  open21(source, {}, -1);
  m200Correspondence(call);
  QStringList markers;
  for (const QString& line : vqmtest::readLogLines(g().strLogDir + "/VQS4.log")) {
    const int at = line.indexOf("vqmm200[m200mnt],upd.mdb");
    // Skips the 24 characters of the marker itself and shows carriage returns as "^" so the codes
    // can be compared.
    if (at >= 0) markers << line.mid(at + 24).replace(QChar(13), QLatin1Char('^'));
  }
  EXPECT_EQ(markers, (QStringList{",4,1,,,,,,,", ",4,2,,,,,,,先を削除", ",4,4,,,,,,,",
                                  ",4,5,100,,,,,,A100^01", ",4,6,,,,,,,"}));
}

}  // namespace
