/*
 * Exercises the district-deletion step of the hierarchy path. Each case restarts the fixture,
 * opens a file of a given kind with its inttiku and intmode, and seeds target and link tables.
 * run() then calls m200Prepare and, only when that left lngErr at 0, m200DistrictDeletions. The
 * expectations read back target rows, link rows, warning-box texts, the error log and
 * g().intMainteErr. A '*' in g().strRunMark marks a later file of the kind (index 2 for kind 3,
 * index 3 for kind 4), and then nothing is deleted.
 */
#include "path_fixture.h"

#include "hierarchy_core/m200path.h"

#include "common/slots.h"
#include "common/state.h"

#include <gtest/gtest.h>

namespace pathtest {

using namespace vqm;

class DistrictTest : public PathTest {
 protected:
  // ASSERT_EQ inside this helper only returns from run(); callers wrap it in
  // ASSERT_NO_FATAL_FAILURE so that a failed preparation stops the test before the deletion
  // results are checked.
  void run() {
    m200Prepare(call);
    ASSERT_EQ(call.lngErr, 0) << call.strErrMsg.toStdString();
    m200DistrictDeletions(call);
  }
};

TEST_F(DistrictTest, DistrictDetailsBeforeTwentyOneHundredGoWithTheirSideRows) {
  const QString mark = "代理店=data;";
  // Only J0A1 is expected to go: it is book 1, carries the full mark and ends on 2099-12-31. J0A2
  // reaches 2100-01-01, J0A3 has no mark, J0A4 has an empty mark value and J0A5 is book 0, so all
  // four stay.
  const Content target = {
      {"T254",
       {detail(1, "J0A1", mark), detail(1, "J0A2", mark, day(2099, 12, 31), day(2100, 1, 1)),
        detail(1, "J0A3"), detail(1, "J0A4", "代理店=;"), detail(0, "J0A5", mark)}},
      {"T250", {side(1, "J0A1", 1, 0), side(1, "J0A1", 2, 0), side(1, "J0A2", 1, 0)}},
      {"T251", {side(1, "J0A1", 1, 0)}}};
  // Each detail row's text form is book, code, N1, 0, start, end, 0, then the mark, or '-' when it
  // has none.
  const QStringList details = {"0,J0A5,N1,0,2024-04-01,2099-12-31,0,代理店=data;",
                               "1,J0A1,N1,0,2024-04-01,2099-12-31,0,代理店=data;",
                               "1,J0A2,N1,0,2099-12-31,2100-01-01,0,代理店=data;",
                               "1,J0A3,N1,0,2024-04-01,2099-12-31,0,-",
                               "1,J0A4,N1,0,2024-04-01,2099-12-31,0,代理店=;"};
  const QStringList sides = {"1,J0A1,1,0,-", "1,J0A1,2,0,-", "1,J0A2,1,0,-"};
  struct Case {
    const char* what;
    int inttiku;
    bool applied;
    QStringList details, t250, t251;
  };
  // The first district file removes J0A1 together with its two T250 rows and its T251 row. A
  // second district file (run mark set) and an added-data file (inttiku 0) leave all three tables
  // as they were.
  const std::vector<Case> cases = {
      {"first district file",
       -1,
       false,
       {details[0], details[2], details[3], details[4]},
       {sides[2]},
       {}},
      {"second district file", -1, true, details, sides, {"1,J0A1,1,0,-"}},
      {"added data", 0, false, details, sides, {"1,J0A1,1,0,-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    // Index 2 is the position this test uses for kind 3.
    if (c.applied) g().strRunMark[2] = QLatin1Char('*');
    open(3, c.inttiku, 0, target);
    ASSERT_NO_FATAL_FAILURE(run());
    EXPECT_EQ(targetRows("T254"), c.details);
    EXPECT_EQ(targetRows("T250"), c.t250);
    EXPECT_EQ(targetRows("T251"), c.t251);
    EXPECT_EQ(call.lngErr, 0);
    EXPECT_EQ(log(), QStringList());
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

TEST_F(DistrictTest, KindSixSavesTheSideRowsOfItsClassesAndTheirDetailRow) {
  const QString mark = "代理店=data;";
  // side6 is what stays in the side table, c253 and c254 are the rows saved into the link tables,
  // and warnings are the expected box texts.
  struct Case {
    const char* what;
    int intmode;
    QString code;
    std::vector<int> classes;  // I000 of the code's rows in side table 6
    QStringList side6, c253, c254, warnings;
  };
  // Worked outcomes: in a user file a Z code with class 25 is saved to C253 and its detail row to
  // C254, while class 30 is simply deleted. A 0 code keeps class 20 in place and loses class 31.
  // In a standard file a Z code keeps class 20 in place and a 0 code with class 29 is saved. An X
  // code stays and raises the warning.
  const std::vector<Case> cases = {
      {"user file, Z, class 25",
       206,
       "CZ01",
       {25},
       {},
       {"0,CZ01,1,25,-"},
       {"0,CZ01,N1,0,2024-04-01,2099-12-31,0,代理店=data;"},
       {}},
      {"user file, Z, class 30", 206, "CZ01", {30}, {}, {}, {}, {}},
      {"user file, 0, class 20", 206, "C001", {20, 31}, {"0,C001,1,20,-"}, {}, {}, {}},
      {"standard file, Z, class 20", 106, "CZ01", {20}, {"0,CZ01,1,20,-"}, {}, {}, {}},
      {"standard file, 0, class 29",
       106,
       "C001",
       {29},
       {},
       {"0,C001,1,29,-"},
       {"0,C001,N1,0,2024-04-01,2099-12-31,0,代理店=data;"},
       {}},
      {"user file, X, class 21",
       206,
       "CX01",
       {21},
       {"0,CX01,1,21,-"},
       {},
       {},
       {"予期しない select 文です。[vqmm200] 15 (m200mnt) mid$(stram00, 2, 1) = X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    // Mode 106 selects the standard-side tables T153, T150 and T154; the user mode 206 uses T253,
    // T250 and T254.
    const bool standard = c.intmode == 106;
    const QString sideTable = standard ? "T153" : "T253";
    const QString plainSide = standard ? "T150" : "T250";
    const QString details = standard ? "T154" : "T254";
    Rows rows;
    // The code's side rows are numbered from 1 in the order of the listed classes, so {20, 31}
    // gives rows 1/20 and 2/31.
    for (int i = 0; i < int(c.classes.size()); ++i) {
      rows.push_back(side(0, c.code, i + 1, c.classes[size_t(i)]));
    }
    // The work tables hold what an earlier file left: emptied first.
    open(6, -1, c.intmode,
         {{details, {detail(0, c.code, mark)}},
          {sideTable, rows},
          {plainSide, {side(0, c.code, 1, 0)}}},
         {}, {{"C253", {side(9, "OLD", 1, 25)}}});
    ASSERT_NO_FATAL_FAILURE(run());
    // The code's detail row and plain side row are gone in every case; whatever survives was
    // either saved to C253/C254 or left in the side table.
    EXPECT_EQ(targetRows(details), QStringList());
    EXPECT_EQ(targetRows(plainSide), QStringList());
    EXPECT_EQ(targetRows(sideTable), c.side6);
    EXPECT_EQ(linkRows("C253"), c.c253);
    EXPECT_EQ(linkRows("C254"), c.c254);
    EXPECT_EQ(boxTexts(), c.warnings);
    EXPECT_EQ(log(), QStringList());
  }
}

TEST_F(DistrictTest, KindSixEmptiesTheWorkTablesAlsoWithoutRowsOfTheBook) {
  // Kind 6 with no rows to handle still clears the old OLD row out of C253.
  open(6, -1, 206, {}, {}, {{"C253", {side(9, "OLD", 1, 25)}}});
  ASSERT_NO_FATAL_FAILURE(run());
  EXPECT_EQ(linkRows("C253"), QStringList());
  EXPECT_EQ(log(), QStringList());
}

TEST_F(DistrictTest, KindFourDeletesDistrictHeadsWithTheRowsThatFollowThem) {
  const QString mark = "代理店=data;";
  const QVariant later = day(2025, 4, 1);
  // Three rows go: the marked K0P1 row of book 2 and the rows numbered 1 and 2 that share its
  // 2024-04-01 start. The marked book-1 row, the K0P1 row starting 2025-04-01 and both unmarked
  // K0P2 rows stay, which leaves 4 of 7. With the run mark set, all 7 stay.
  const Content target = {{"T227",
                           {detail(1, "K0P1", mark), detail(2, "K0P1", mark),
                            detail(2, "K0P1", "", day(2024, 4, 1), day(2099, 12, 31), 1),
                            detail(2, "K0P1", "", day(2024, 4, 1), day(2099, 12, 31), 2),
                            detail(2, "K0P1", "", later, day(2099, 12, 31), 1), detail(2, "K0P2"),
                            detail(2, "K0P2", "", day(2024, 4, 1), day(2099, 12, 31), 1)}}};
  struct Case {
    const char* what;
    int inttiku;
    bool applied;
    int left;
  };
  // An added file deletes them too; only the first file of the kind does.
  const std::vector<Case> cases = {
      {"district file", -1, false, 4}, {"added file", 0, false, 4}, {"second file", 0, true, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    // Index 3 is the position this test uses for kind 4.
    if (c.applied) g().strRunMark[3] = QLatin1Char('*');
    open(4, c.inttiku, 0, target);
    ASSERT_NO_FATAL_FAILURE(run());
    const QStringList rows = targetRows("T227");
    EXPECT_EQ(rows.size(), c.left) << rows.join("\n").toStdString();
    // Only the deleting cases are checked row by row; the count alone covers the second file.
    if (c.left == 4) {
      EXPECT_EQ(rows, QStringList({"1,K0P1,N1,0,2024-04-01,2099-12-31,0,代理店=data;",
                                   "2,K0P1,N1,1,2025-04-01,2099-12-31,0,-",
                                   "2,K0P2,N1,0,2024-04-01,2099-12-31,0,-",
                                   "2,K0P2,N1,1,2024-04-01,2099-12-31,0,-"}));
    }
    EXPECT_EQ(log(), QStringList());
  }
}

TEST_F(DistrictTest, KindEightIsLeftAlone) {
  // Kind 8 has no district deletion, so the marked T254 row stays.
  open(8, -1, 0, {{"T254", {detail(0, "P0A1", "代理店=data;")}}});
  ASSERT_NO_FATAL_FAILURE(run());
  EXPECT_EQ(targetRows("T254").size(), 1);
}

TEST_F(DistrictTest, AFailedDeletionIsLoggedAndEndsTheStep) {
  open(3, -1, 0,
       {{"T254", {detail(1, "J0A1", "代理店=data;"), detail(1, "J0A2", "代理店=data;")}}});
  // A read-only target makes the deletion fail after preparation has succeeded.
  ASSERT_NO_FATAL_FAILURE(reopenTargetReadOnly());
  m200Prepare(call);
  ASSERT_EQ(call.lngErr, 0);
  m200DistrictDeletions(call);
  EXPECT_NE(call.lngErr, 0);
  // The failure code is copied into g().intMainteErr. Exactly one log record names the message,
  // the user-side path and table T254, and neither J0A1 nor J0A2 is removed.
  EXPECT_EQ(g().intMainteErr, call.lngErr);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|削除失敗|" + call.strErrMsg + "|"))
      << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|" + userPath() + "|T254|")) << records[0].toStdString();
  EXPECT_EQ(targetRows("T254").size(), 2);
}

}  // namespace pathtest
