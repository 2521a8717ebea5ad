// The unit-price patterns (kind 14) and initial values (kind 15): entries of a header in T230
// and a detail row in T231, added under the target's next numbers.

#include "kind_fixture.h"

#include "hierarchy_core/m200branches.h"

#include "common/slots.h"
#include "common/state.h"

using namespace vqm;
using namespace kindtest;

namespace {

using db::FieldType;

// Key00 is unique on the entry number, so heads() lists headers in number order.
db::TableDef t230() {
  return dbtest::table(
      "T230",
      {dbtest::field("L000", FieldType::Long), dbtest::field("L001", FieldType::Long),
       dbtest::field("A008", FieldType::Text, 20), dbtest::field("I000", FieldType::Integer),
       dbtest::field("M900", FieldType::Memo)},
      {dbtest::index("Key00", {"L000"}, true)});
}

db::TableDef t231() {
  // 3 key fields and 30 compared memo fields: M100–M119 and M150–M159.
  std::vector<db::FieldDef> fields = {dbtest::field("L000", FieldType::Long),
                                      dbtest::field("L001", FieldType::Long),
                                      dbtest::field("D000", FieldType::Date)};
  for (int n = 100; n < 120; ++n)
    fields.push_back(dbtest::field(QString("M%1").arg(n), FieldType::Memo));
  for (int n = 150; n < 160; ++n)
    fields.push_back(dbtest::field(QString("M%1").arg(n), FieldType::Memo));
  return dbtest::table("T231", fields, {dbtest::index("Key00", {"L000", "L001"}, true)});
}

QVariantList head(int entry, const QString& a008, int i000 = 0, int l001 = 0,
                  const QVariant& m900 = kNull) {
  // The order follows t230: L000 entry, L001, A008 name, I000, M900.
  return {entry, l001, a008, i000, m900};
}

// A detail row whose content is M100 (and M159, so the last field counts too).
QVariantList detail(int entry, const QString& content, int seq = 0,
                    const QVariant& d000 = day(2024, 4, 1)) {
  QVariantList row = {entry, seq, d000};
  // Memo index 0 is M100 and index 29 is M159. Both hold the content, so a change in either field
  // breaks the match.
  for (int n = 0; n < 30; ++n) row << (n == 0 || n == 29 ? QVariant(content) : kNull);
  return row;
}

const QStringList kDetailFields = {"L000", "L001", "M100"};
const QString kMark = "代理店=data;";

class PatternCopyTest : public KindTest {
 protected:
  void openCopy(int kind, const Rows& srcHeads, const Rows& srcDetails, const Rows& dstHeads,
                const Rows& dstDetails, int inttiku = 0) {
    // Position 0 is the header table T230 and position 1 the detail table T231.
    open(kind, slotUser, {{t230(), srcHeads}, {t231(), srcDetails}},
         {{t230(), dstHeads}, {t231(), dstDetails}});
    call.inttiku = inttiku;
  }
  QStringList heads() const { return rows(0); }
  // Only the key and M100, enough to show which content landed under which number.
  QStringList details() const { return rows(1, kDetailFields); }
};

TEST_F(PatternCopyTest, PatternsReplaceTheirNamesakesAndTwinsAndTakeTheNextNumbers) {
  openCopy(14, {head(100001, "K1"), head(100002, "N2"), head(100004, "K9", 1), head(100006, "Z")},
           {detail(100001, "x"), detail(100002, "c3"), detail(100004, "c1")},
           {head(100003, "K3"), head(100005, "K1"), head(20000001, "K9")},
           {detail(100003, "c3"), detail(100005, "c1"), detail(20000001, "c9"),
            detail(20000001, "c9b", 1)});
  // Trace: the highest target number below 20000000 is 100005, so the copies take 100006–100008.
  // Each matched target header goes along with its detail rows. 20000001 is matched by K9's name,
  // so both of its detail rows go.
  m200PatternCopy(call);
  EXPECT_EQ(call.lngErr, 0);
  // K1 by its name, N2 by its content, K9 (I000 1: by name only) with both its detail rows; the
  // numbers follow the highest below 20000000; Z has no detail row and takes no number.
  EXPECT_EQ(heads(), (QStringList{"100006,0,K1,0,", "100007,0,N2,0,", "100008,0,K9,1,"}));
  EXPECT_EQ(details(), (QStringList{"100006,0,x", "100007,0,c3", "100008,0,c1"}));
  EXPECT_EQ(log(), QStringList());
}

TEST_F(PatternCopyTest, ContentCountsItsDateAndEveryComparedField) {
  struct Case {
    QVariantList target;
    bool replaced;
  };
  QVariantList otherLast = detail(100001, "c");
  // M159 of the target copy: 3 key fields, then memo index 29.
  otherLast[3 + 29] = "other";  // M159
  const Case cases[] = {
      {detail(100001, "c"), true},
      {detail(100001, "c", 0, day(2024, 5, 1)), false},
      {otherLast, false},
  };
  for (const Case& c : cases) {
    restart();
    openCopy(14, {head(100001, "new")}, {detail(100001, "c")}, {head(100001, "old")}, {c.target});
    m200PatternCopy(call);
    // A replaced target leaves one header; a mismatch keeps the old one next to the new one.
    EXPECT_EQ(heads().size(), c.replaced ? 1 : 2);
  }
}

TEST_F(PatternCopyTest, AnEmptyTargetNumbersFrom100001) {
  openCopy(14, {head(100001, "A"), head(100002, "B")}, {detail(100001, "a"), detail(100002, "b")},
           {}, {});
  m200PatternCopy(call);
  EXPECT_EQ(heads(), (QStringList{"100001,0,A,0,", "100002,0,B,0,"}));
}

TEST_F(PatternCopyTest, TwoIncomingPatternsOfOneNameLeaveTheSecond) {
  // Both headers share the name A. The second replaces the first as its namesake, and only its
  // number and detail row are left.
  openCopy(14, {head(100001, "A"), head(100002, "A")}, {detail(100001, "a"), detail(100002, "b")},
           {}, {});
  m200PatternCopy(call);
  EXPECT_EQ(heads(), QStringList{"100002,0,A,0,"});
  EXPECT_EQ(details(), QStringList{"100002,0,b"});
}

TEST_F(PatternCopyTest, DistrictPatternsGoOnTheFirstFileAndDistrictFilesMarkTheirs) {
  struct Case {
    int inttiku;
    bool applied;
    QStringList heads;
  };
  const Case cases[] = {
      {-1, false, {"100002,0,B,0,-", "100003,0,N,0,x=1;代理店=data;"}},
      {0, false, {"100002,0,B,0,-", "100003,0,N,0,x=1;"}},
      {-1, true, {"100001,0,A,0,代理店=data;", "100002,0,B,0,-", "100003,0,N,0,x=1;代理店=data;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inttiku << " " << c.applied);
    restart();
    openCopy(14, {head(100001, "N", 0, 0, "x=1;")}, {detail(100001, "n")},
             {head(100001, "A", 0, 0, kMark), head(100002, "B")},
             {detail(100001, "a"), detail(100001, "a2", 1), detail(100002, "b")}, c.inttiku);
    if (c.applied) markApplied(14);
    m200PatternCopy(call);
    EXPECT_EQ(heads(), c.heads);
    // Once applied, A's second detail row stays as well, which adds one detail row.
    EXPECT_EQ(details().size(), c.heads.size() + (c.applied ? 1 : 0));
  }
}

TEST_F(PatternCopyTest, AnIncomingL001ClearsTheTargetsMarks) {
  // Incoming L001 is 1 and the target's headers hold 1 and 2.
  openCopy(14, {head(100001, "N", 0, 1)}, {detail(100001, "n")},
           {head(100001, "A", 0, 1), head(100002, "B", 0, 2)},
           {detail(100001, "a"), detail(100002, "b")});
  m200PatternCopy(call);
  // The target's L001 values are reset to 0. N keeps its L001 of 1 and takes 100003 because its
  // content differs from both target entries.
  EXPECT_EQ(heads(), (QStringList{"100001,0,A,0,-", "100002,0,B,0,-", "100003,1,N,0,"}));
}

TEST_F(PatternCopyTest, InitialValuesDropDanglingRowsAndFollowTheLastNumber) {
  openCopy(15, {head(1, "S1", 0, 5), head(2, "S2"), head(3, "S3")},
           {detail(1, "s1"), detail(3, "s3")},
           {head(2, "T2", 0, 1), head(3, "T3"), head(100001, "P")},
           {detail(2, "t2"), detail(4, "t4"), detail(100001, "p")});
  // Trace: target 3 has no detail row and detail 4 has no header, so both are dropped. S2 has no
  // detail row and is left out. The highest initial value left is 2, so S1 gets 3 and S3 gets 4;
  // the pattern 100001 is not counted.
  m200PatternCopy(call);
  EXPECT_EQ(call.lngErr, 0);
  // 3 lost its detail row and 4 its header; the target's L001 mark clears the incoming ones;
  // every initial value counts as district data.
  EXPECT_EQ(heads(), (QStringList{"2,1,T2,0,-", "3,0,S1,0,代理店=data;", "4,0,S3,0,代理店=data;",
                                  "100001,0,P,0,-"}));
  EXPECT_EQ(details(), (QStringList{"2,0,t2", "3,0,s1", "4,0,s3", "100001,0,p"}));
}

TEST_F(PatternCopyTest, InitialValuesNumberFromOneAndStopBelowThePatterns) {
  openCopy(15, {head(1, "S1")}, {detail(1, "s1")}, {}, {});
  m200PatternCopy(call);
  EXPECT_EQ(heads(), QStringList{"1,0,S1,0,代理店=data;"});

  restart();
  openCopy(15, {head(1, "S1"), head(2, "S2")}, {detail(1, "s1"), detail(2, "s2")},
           {head(99998, "T")}, {detail(99998, "t")});
  m200PatternCopy(call);
  EXPECT_EQ(call.lngErr, -1);
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_EQ(heads(), (QStringList{"99998,0,T,0,-", "99999,0,S1,0,代理店=data;"}));
  // The record names the last number used, the installed file and the header table.
  EXPECT_EQ(log(),
            QStringList{"1|新規失敗|初期値設定の番号99999まで使用|" + targetPath() + "|T230|"});
}

TEST_F(PatternCopyTest, InitialValuesOfTheFirstFileReplaceTheDistrictOnes) {
  // The marked T1 is deleted along with its detail row, so S1 numbers after T2 and gets 3.
  openCopy(15, {head(1, "S1")}, {detail(1, "s1")}, {head(1, "T1", 0, 0, kMark), head(2, "T2")},
           {detail(1, "t1"), detail(2, "t2")});
  m200PatternCopy(call);
  EXPECT_EQ(heads(), (QStringList{"2,0,T2,0,-", "3,0,S1,0,代理店=data;"}));
  EXPECT_EQ(details(), (QStringList{"2,0,t2", "3,0,s1"}));
}

TEST_F(PatternCopyTest, AFailedDeletionIsLoggedWithItsTableAndEndsTheBranch) {
  openCopy(14, {head(100001, "N")}, {detail(100001, "n")}, {head(100001, "A", 0, 0, kMark)},
           {detail(100001, "a")});
  reopenTargetReadOnly();
  m200PatternCopy(call);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|更新失敗|")) << records[0].toStdString();
  // The failing table is the detail table T231, not the header table.
  EXPECT_TRUE(records[0].endsWith("|" + targetPath() + "|T231|"));
  EXPECT_NE(call.lngErr, 0);
}

TEST_F(PatternCopyTest, ACancelEndsTheWalksBetweenEntries) {
  openCopy(14, {head(100001, "A"), head(100002, "B")}, {detail(100001, "a"), detail(100002, "b")},
           {}, {});
  cancelAtYield(3);  // after the first entry: two rows of the L001 check, then the first copy
  m200PatternCopy(call);
  // Only entry A was copied before the cancel, so B has neither a header nor a detail row.
  EXPECT_EQ(heads().size(), 1);
  EXPECT_EQ(details().size(), 1);
}

}  // namespace
