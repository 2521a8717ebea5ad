// The detail copy of one node of an ordinary update file.

#include "detail_fixture.h"

#include "hierarchy_parts/m200mei.h"

#include "common/state.h"

using namespace vqm;
using namespace detailtest;

namespace {

class MeiSubTest : public DetailTest {
 protected:
  // Passes book 0 and the twin, source, other and target slot sets, and splits the code into its
  // first and third characters, so each case names only the kind, class, code, node and the two
  // modes; intmode defaults to 206.
  int copy(int kind, const QString& cls, const QString& code, const QString& node, int inttiku = 0,
           int intmode = 206) {
    return m200mntmeisub(kind, kTwin, kSrc, kOther, kTgt, 0, code.left(1), cls, code.mid(2, 1),
                         code, node, inttiku, intmode);
  }
};

const QString kD = "DZ1";

// Old target rows of N1 are not all removed. Serial 5, which ends 2024-09-30, goes, while serial 6
// (ends 2100) and serial 7 (no start) stay. New serials follow the highest one left, 41. Source
// serial 3 becomes 42, and its branch 3 stays as 42-3. Serial 8 becomes 43. The N2 row is not
// copied.
TEST_F(MeiSubTest, ANodeIsNumberedAnewWithEveryCodeAndBranchAndItsOldRowsBeforeTheOpenEndGo) {
  // Turns on the text log so that the trace lines can be compared at the end.
  g().intLogFlg = 1;
  open(
      {{61,
        {Detail{0, code(kD, 5), "N1"}.values(),
         Detail{0, code(kD, 6), "N1", day(2024, 4, 1), day(2100, 1, 1)}.values(),
         Detail{0, code(kD, 7), "N1", kNull, day(2024, 9, 30)}.values(),
         Detail{0, code(kD, 41), "N9"}.values()}},
       {41,
        {Detail{0, code(kD, 3), "N1", day(2024, 4, 1), day(2024, 9, 30), kNull, 0, "a=1;"}.values(),
         Detail{0, code(kD, 3, 3), "N1", day(2024, 10, 1), day(9999, 12, 31)}.values(),
         Detail{0, code(kD, 3, 1), "N2"}.values(), Detail{0, code(kD, 8), "N1"}.values()}}});
  // inttiku -1 is the case that appends 代理店=data; to each copied row's M900.
  EXPECT_EQ(copy(1, "Z", code(kD, 3), "N1", -1), 0);
  EXPECT_EQ(rows(61), QStringList({code(kD, 6) + ",N1,2024-04-01,2100-01-01,-",
                                   code(kD, 7) + ",N1,-,2024-09-30,-",
                                   code(kD, 41) + ",N9,2024-04-01,2024-09-30,-",
                                   code(kD, 42) + ",N1,2024-04-01,2024-09-30,a=1;代理店=data;",
                                   code(kD, 42, 3) + ",N1,2024-10-01,9999-12-31,代理店=data;",
                                   code(kD, 43) + ",N1,2024-04-01,2024-09-30,代理店=data;"}));
  EXPECT_TRUE(log().isEmpty());
  const QString t = "vqmm200[m200mntmeisub],N1,";
  // Each copied row writes steps 4 to 8; only step 4 carries anything, the source code and the new
  // code.
  auto row = [&](const QString& s, const QString& n) {
    return QStringList{t + "4,,,,,,," + s + "," + n, t + "5,,,,,,,,", t + "6,,,,,,,,",
                       t + "7,,,,,,,,", t + "8,,,,,,,,"};
  };
  // Step 1 opens the node, step 3 comes before each new code's rows, and step 9 closes it.
  const QStringList expected = QStringList{t + "1,,,,,,,,", t + "3,,,,,,,,"} +
                               row(code(kD, 3), code(kD, 42)) +
                               row(code(kD, 3, 3), code(kD, 42, 3)) + QStringList{t + "3,,,,,,,,"} +
                               row(code(kD, 8), code(kD, 43)) + QStringList{t + "9,,,,,,,,"};
  EXPECT_EQ(traceLines(), expected);
}

// c maps to i through the node: the twin row of c and the other side's row of i both lie at N1. So
// the target's i row takes the source's period and M900 and keeps its own code.
TEST_F(MeiSubTest, ClassZeroTakesTheInstalledCodeOfTheOtherSide) {
  const QString c = code("D01", 3);
  const QString i = code("D01", 77);
  const Content content = {
      {31, {Detail{0, c, "N1"}.values(), Detail{0, code("D01", 3, 1), "N5"}.values()}},
      {41, {Detail{0, c, "N1", day(2024, 4, 1), day(2024, 9, 30), kNull, 0, "new;"}.values()}},
      {51, {Detail{0, i, "N1"}.values()}},
      {61, {Detail{0, i, "N1", day(2024, 4, 1), day(2100, 12, 31), kNull, 0, "old;"}.values()}}};
  struct Case {
    int inttiku;
    QString m900;
    QStringList boxes;
  };
  // An inttiku other than 0 or -1 shows a box that names it, but the row is still copied as with
  // 0.
  const Case cases[] = {
      {0, "new;", {}},
      {-1, "new;代理店=data;", {}},
      {5, "new;", {"予期しない select 文です。[vqmm200] 30 (m200mntmeisub) inttiku  = 5"}}};
  for (const Case& k : cases) {
    // Boxes and files are reset each round, so no case sees another case's rows.
    boxes.clear();
    open(content);
    EXPECT_EQ(copy(1, "0", c, "N1", k.inttiku), 0);
    EXPECT_EQ(rows(61), QStringList({i + ",N1,2024-04-01,2024-09-30," + k.m900})) << k.inttiku;
    EXPECT_EQ(boxTexts(), k.boxes);
  }
}

// The target code x and its side rows are replaced. Source code s is copied as serial 1, and its
// rows in side tables 43 and 45 land in 63 and 65 under that code. Table 66 ends with n,1,5 from
// 46 and n,3,22 from the work table in slot 15, which is held under code o. Under intmode 101 the
// old row x,2,25 also stays.
TEST_F(MeiSubTest, KindSixCopiesItsSideRowsAndBringsBackTheDistrictRowsSetAside) {
  const QString x = code("BZ1", 2);
  const QString s = code("BZ1", 4);
  const QString o = code("BZ1", 90);
  struct Case {
    int intmode;
    QStringList table6;
  };
  const QString n = code("BZ1", 1);
  const Case cases[] = {{206, {n + ",1,5", n + ",3,22"}},
                        {101, {n + ",1,5", n + ",3,22", x + ",2,25"}}};
  for (const Case& k : cases) {
    open(
        {{61, {Detail{0, x, "N1"}.values()}},
         {63, {side(0, x, 1)}},
         {66, {side(0, x, 1, 5), side(0, x, 2, 25)}},
         {41, {Detail{0, s, "N1", day(2024, 4, 1), day(2024, 9, 30), kNull, 0, kNull, 7}.values()}},
         {43, {side(0, s, 1), side(0, s, 2)}},
         {45, {side(0, s, 4)}},
         {46, {side(0, s, 1, 5), side(0, s, 2, 25)}},
         {16, {Detail{0, o, "N1", day(2024, 4, 1), day(2024, 9, 30), kNull, 0, kNull, 7}.values()}},
         {15, {side(0, o, 3, 22), side(0, o, 4, 3)}}});
    EXPECT_EQ(copy(6, "Z", s, "N1", 0, k.intmode), 0);
    EXPECT_EQ(rows(61), QStringList({n + ",N1,2024-04-01,2024-09-30,"})) << k.intmode;
    EXPECT_EQ(rows(63), QStringList({n + ",1,0", n + ",2,0"})) << k.intmode;
    EXPECT_EQ(rows(65), QStringList({n + ",4,0"})) << k.intmode;
    EXPECT_EQ(rows(66), k.table6) << k.intmode;
  }
}

// Kind 4 clears every N1 row of the target, whatever its period or order number. The new code is
// numbered after the highest serial left, 9, which gives 10. Even with inttiku 0, the marker goes
// onto the order-0 rows (10 and 10-2) but not onto order 1. The N7 row is not copied.
TEST_F(MeiSubTest, KindFourClearsTheWholeNodeAndMarksTheFirstRowOfEachCode) {
  g().intLogFlg = 1;
  const QString p = "PZ1";
  open({{61,
         {Detail{0, code(p, 2), "N1", day(2024, 4, 1), day(9999, 12, 31)}.values(),
          Detail{0, code(p, 2), "N1", day(2024, 4, 1), day(9999, 12, 31), kNull, 1}.values(),
          Detail{0, code(p, 9), "N2"}.values()}},
        {41,
         {Detail{0, code(p, 5), "N1", day(2024, 4, 1), day(2024, 9, 30), kNull, 0, "a;"}.values(),
          Detail{0, code(p, 5), "N1", day(2024, 4, 1), day(2024, 9, 30), kNull, 1, "b;"}.values(),
          Detail{0, code(p, 5, 2), "N1"}.values(), Detail{0, code(p, 6), "N7"}.values()}}},
       true);
  EXPECT_EQ(copy(4, "Z", code(p, 5), "N1"), 0);
  EXPECT_EQ(rows(61), QStringList({code(p, 9) + ",N2,2024-04-01,2024-09-30,-,0",
                                   code(p, 10) + ",N1,2024-04-01,2024-09-30,a;代理店=data;,0",
                                   code(p, 10) + ",N1,2024-04-01,2024-09-30,b;,1",
                                   code(p, 10, 2) + ",N1,2024-04-01,2024-09-30,代理店=data;,0"}));
  const QString t = "vqmm200[m200mntmeisub],N1,";
  EXPECT_EQ(traceLines(), QStringList({t + "1,,,,,,,,", t + "9,,,,,,,,"}));
}

// The target's row of i lies under node N3, yet the source row of c at N1 replaces it. The result
// keeps code i and takes the marker on its order-0 row.
TEST_F(MeiSubTest, KindFourClassZeroReplacesTheInstalledCodesFirstRow) {
  const QString c = code("P01", 3);
  const QString i = code("P01", 50);
  open({{31,
         {Detail{0, c, "N1"}.values(),
          Detail{0, c, "N1", day(2024, 4, 1), day(2024, 9, 30), kNull, 1}.values()}},
        {41, {Detail{0, c, "N1", day(2024, 4, 1), day(2024, 9, 30), kNull, 0, "s;"}.values()}},
        {51, {Detail{0, i, "N1"}.values()}},
        {61, {Detail{0, i, "N3"}.values()}}},
       true);
  EXPECT_EQ(copy(4, "0", c, "N1"), 0);
  EXPECT_EQ(rows(61), QStringList({i + ",N1,2024-04-01,2024-09-30,s;代理店=data;,0"}));
}

// An unknown class X shows a box, numbered 35 for kind 1 and 25 for kind 4, and the call still
// returns 0. The target's own N1 row is gone as well.
TEST_F(MeiSubTest, AnUnexpectedCodeClassIsWarnedAndNothingIsCopied) {
  struct Case {
    int kind;
    bool kind4;
    QString box;
  };
  const Case cases[] = {
      {1, false, "予期しない select 文です。[vqmm200] 35 (m200mntmeisub) strak07 = X"},
      {4, true, "予期しない select 文です。[vqmm200] 25 (m200mntmeisub) strak07 = X"}};
  for (const Case& k : cases) {
    boxes.clear();
    open({{41, {Detail{0, code("DX1", 3), "N1"}.values()}},
          {61, {Detail{0, code("DX1", 1), "N1"}.values()}}},
         k.kind4);
    EXPECT_EQ(copy(k.kind, "X", code("DX1", 3), "N1"), 0);
    EXPECT_TRUE(rows(61).isEmpty()) << k.kind;
    EXPECT_EQ(boxTexts(), QStringList({k.box}));
  }
}

// Two rows are due, but the first failed insert ends the copy. It returns -1, leaves a single
// record that starts with 1|新規失敗| and ends with T214, and sets intMainteErr.
TEST_F(MeiSubTest, AFailedWriteIsLoggedOnceAndEndsTheCopy) {
  open({{41, {Detail{0, code(kD, 3), "N1"}.values(), Detail{0, code(kD, 4), "N1"}.values()}}});
  reopenTargetReadOnly();
  EXPECT_EQ(copy(1, "Z", code(kD, 3), "N1"), -1);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|新規失敗|")) << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|T214")) << records[0].toStdString();
  EXPECT_NE(g().intMainteErr, 0);
}

// With intCancel set at the first yield, only the first source row is written, as serial 1. The
// call returns 0 and nothing is logged, so a cancel does not count as a failure.
TEST_F(MeiSubTest, ACancelDuringTheCopyKeepsWhatWasWritten) {
  open({{41, {Detail{0, code(kD, 3), "N1"}.values(), Detail{0, code(kD, 4), "N1"}.values()}}});
  cancelAtYield(1);
  EXPECT_EQ(copy(1, "Z", code(kD, 3), "N1"), 0);
  EXPECT_EQ(rows(61), QStringList({code(kD, 1) + ",N1,2024-04-01,2024-09-30,"}));
  EXPECT_TRUE(log().isEmpty());
}

}  // namespace
