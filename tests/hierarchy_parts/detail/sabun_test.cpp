// The detail copy of one (node, period) group of a differential update file.

#include "detail_fixture.h"

#include "hierarchy_parts/m200mei.h"

#include "common/state.h"

using namespace vqm;
using namespace detailtest;

namespace {

const QString kD = "DZ1";
// The group's period, shared by the copy's arguments and most source rows.
const QVariant kFrom = day(2024, 4, 1);
const QVariant kTo = day(2024, 9, 30);
// The update date that every source row carries; target rows of the group are compared with it.
const QVariant kUpdated = day(2024, 6, 1);

class SabunTest : public DetailTest {
 protected:
  // Copies the group of node N1 for the period kFrom to kTo, with kUpdated as the update date,
  // under intmode 206. cls and the code are split as in the ordinary copy.
  int copy(const QString& cls, const QString& code, int inttiku = 0, int kind = 1) {
    return M200MntMeiSub_Sabun(kind, kTwin, kSrc, kOther, kTgt, 0, code.left(1), cls,
                               code.mid(2, 1), code, "N1", kFrom.toDateTime(), kTo.toDateTime(),
                               kUpdated.toDateTime(), inttiku, 206);
  }
  // The group N1 in the period: two codes, one with two branches; the same code in another
  // period and under another node.
  static Rows source() {
    return {Detail{0, code(kD, 3), "N1", kFrom, kTo, kUpdated, 0, "s;"}.values(),
            Detail{0, code(kD, 3, 1), "N1", kFrom, kTo, kUpdated}.values(),
            Detail{0, code(kD, 3, 2), "N1", day(2024, 10, 1), day(2025, 3, 31), kUpdated}.values(),
            Detail{0, code(kD, 3, 4), "N2", kFrom, kTo, kUpdated}.values(),
            Detail{0, code(kD, 8), "N1", kFrom, kTo, kUpdated}.values()};
  }
};

// Only the "older" case replaces anything. The group's target row dated 2024-05-01, before
// 2024-06-01, goes, and the copies follow the highest serial left, 6: serial 3 becomes 7 with its
// branch 1, and serial 8 takes the next number, 8. A same or later date, no date, or no group row
// at all leaves the target unchanged.
TEST_F(SabunTest, OnlyAnOlderStateOfTheGroupIsReplaced) {
  const QString old = code(kD, 5);
  const QString other = code(kD, 6) + ",N1,2024-10-01,2025-03-31,-";
  struct Case {
    const char* what;
    Rows target;
    QStringList expected;
  };
  const QStringList copied = {code(kD, 7) + ",N1,2024-04-01,2024-09-30,s;",
                              code(kD, 7, 1) + ",N1,2024-04-01,2024-09-30,-",
                              code(kD, 8) + ",N1,2024-04-01,2024-09-30,-"};
  const Detail otherPeriod{
      0, code(kD, 6), "N1", day(2024, 10, 1), day(2025, 3, 31), day(2020, 1, 1)};
  // The group's row differs from case to case only in its update date.
  auto target = [&](const QVariant& updated) {
    return Rows{Detail{0, old, "N1", kFrom, kTo, updated}.values(), otherPeriod.values()};
  };
  const QString kept = old + ",N1,2024-04-01,2024-09-30,-";
  const Case cases[] = {
      {"older", target(day(2024, 5, 1)), QStringList{other} + copied},
      {"same date", target(kUpdated), {kept, other}},
      {"later", target(day(2024, 7, 1)), {kept, other}},
      {"no date", target(kNull), {kept, other}},
      {"no row of the group", {otherPeriod.values()}, {other}},
  };
  for (const Case& c : cases) {
    open({{41, source()}, {61, c.target}});
    EXPECT_EQ(copy("Z", code(kD, 3)), 0) << c.what;
    EXPECT_EQ(rows(61), c.expected) << c.what;
  }
}

// A group row with the same update date means nothing is written, and only steps 1 to 3 are
// traced.
TEST_F(SabunTest, TheSameFileTwiceWritesOnlyTheTraceLines) {
  g().intLogFlg = 1;
  open({{41, source()}, {61, {Detail{0, code(kD, 9), "N1", kFrom, kTo, kUpdated}.values()}}});
  EXPECT_EQ(copy("Z", code(kD, 3)), 0);
  EXPECT_EQ(rows(61), QStringList({code(kD, 9) + ",N1,2024-04-01,2024-09-30,-"}));
  const QString t = "vqmm200[m200mntmeisub_sabun],N1,";
  EXPECT_EQ(traceLines(), QStringList({t + "1,,,,,,,,", t + "2,,,,,,,,", t + "3,,,,,,,,"}));
}

// Clearing the older code 1 frees its serial, so the copies start again at 1. inttiku -1 marks
// every copied row.
TEST_F(SabunTest, DistrictFilesMarkTheCopiedRows) {
  open(
      {{41, source()}, {61, {Detail{0, code(kD, 1), "N1", kFrom, kTo, day(2024, 1, 1)}.values()}}});
  EXPECT_EQ(copy("Z", code(kD, 3), -1), 0);
  EXPECT_EQ(rows(61), QStringList({code(kD, 1) + ",N1,2024-04-01,2024-09-30,s;代理店=data;",
                                   code(kD, 1, 1) + ",N1,2024-04-01,2024-09-30,代理店=data;",
                                   code(kD, 2) + ",N1,2024-04-01,2024-09-30,代理店=data;"}));
}

// Class 0 code c maps to i through the twin and other-side rows that share node N1 and the default
// period. The older row of i takes the source's M900 and keeps code i, with no marker under
// inttiku 0.
TEST_F(SabunTest, ClassZeroTakesTheInstalledCodesOfItsOwnCodes) {
  const QString c = code("D01", 3);
  const QString i = code("D01", 40);
  open({{31,
         {Detail{0, c, "N1"}.values(),
          Detail{0, code("D01", 3, 1), "N1", day(2025, 4, 1), day(2025, 9, 30)}.values()}},
        {41, {Detail{0, c, "N1", kFrom, kTo, kUpdated, 0, "s;"}.values()}},
        {51,
         {Detail{0, i, "N1"}.values(),
          Detail{0, code("D01", 41), "N1", day(2025, 4, 1), day(2025, 9, 30)}.values()}},
        {61, {Detail{0, i, "N1", kFrom, kTo, day(2024, 2, 1), 0, "t;"}.values()}}});
  EXPECT_EQ(copy("0", c), 0);
  EXPECT_EQ(rows(61), QStringList({i + ",N1,2024-04-01,2024-09-30,s;"}));
}

// Both target rows are older. Cancelling at the first yield leaves code 1 deleted and code 2 in
// place, returns 0 and copies nothing.
TEST_F(SabunTest, ACancelDuringTheClearingKeepsTheDeletionsAndCopiesNothing) {
  open({{41, source()},
        {61,
         {Detail{0, code(kD, 1), "N1", kFrom, kTo, day(2024, 1, 1)}.values(),
          Detail{0, code(kD, 2), "N1", kFrom, kTo, day(2024, 1, 1)}.values()}}});
  cancelAtYield(1);
  EXPECT_EQ(copy("Z", code(kD, 3)), 0);
  EXPECT_EQ(rows(61), QStringList({code(kD, 2) + ",N1,2024-04-01,2024-09-30,-"}));
}

// The first delete fails on the read-only target. The call returns -1, leaves one 削除失敗 record, and
// the older row stays.
TEST_F(SabunTest, AFailedDeleteOfAClearedRowEndsTheCallWithOneRecord) {
  open(
      {{41, source()}, {61, {Detail{0, code(kD, 1), "N1", kFrom, kTo, day(2024, 1, 1)}.values()}}});
  reopenTargetReadOnly();
  EXPECT_EQ(copy("Z", code(kD, 3)), -1);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|削除失敗|")) << records[0].toStdString();
  EXPECT_EQ(rows(61), QStringList({code(kD, 1) + ",N1,2024-04-01,2024-09-30,-"}));
}

}  // namespace
