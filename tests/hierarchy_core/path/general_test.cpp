/*
 * Exercises the general hierarchy path and the steps it is built from. m200MatchNames fills
 * g().strNodeList, m200DelHantei picks a reset value from inttiku and the source detail table, and
 * m200DetailHandOff clears call.intDelHantei when its pass fails. m200General runs the whole path.
 * With logging on, the text log's trace lines record which steps ran, so a failed preparation
 * shows only the first of them.
 */
#include "path_fixture.h"

#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200path.h"

#include "common/state.h"

#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

#include <QDir>

namespace pathtest {

using namespace vqm;

class GeneralTest : public PathTest {
 protected:
  // The general path's trace lines of the text log, without their time.
  QStringList traceLines() const {
    QStringList out;
    const QDir dir(appPath());
    for (const QString& file : dir.entryList({"VQS*.log"})) {
      for (const QString& line : vqmtest::readLogLines(dir.filePath(file))) {
        // A line without a comma gives indexOf -1, and mid(0) then keeps the whole line.
        const int comma = line.indexOf(',');
        if (line.contains("vqmm200[m200mnt]")) out << line.mid(comma + 1);
      }
    }
    return out;
  }
};

TEST_F(GeneralTest, TheNodeListStartsByEditionKindAndShowBeforeFile) {
  struct Case {
    int edition;
    int kind;
    bool showBefore;
    QString list;
  };
  // The list ends up empty only for edition 5 with kind 1, or for kind 6 read with a show-before
  // file. Every other combination resets it to a lone carriage return, which drops the seeded
  // 12000=3 entry.
  const std::vector<Case> cases = {
      {3, 1, false, "\r"}, {15, 6, true, "\r"}, {5, 1, false, ""},   {5, 6, true, ""},
      {5, 6, false, "\r"}, {5, 2, true, "\r"},  {5, 8, false, "\r"},
  };
  for (const Case& c : cases) {
    // Edition 5 with kind 6 traces as 506.
    SCOPED_TRACE(c.edition * 100 + c.kind);
    restart();
    g().ProKubu = c.edition;
    g().blnShowBefore = c.showBefore;
    g().blnSabunFile = 1;  // a differential file matches nothing: the list is all there is
    g().strNodeList = "\r12000=3\r";
    open(c.kind, 0, 200 + c.kind, {},
         {{c.kind == 1 ? "T216" : "T256", {node(0, 12000, 7, 1, "A")}}});
    m200MatchNames(call);
    EXPECT_EQ(g().strNodeList, c.list);
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

TEST_F(GeneralTest, TheNameMatchingReachesItsRoutinesForTopNodesOnly) {
  struct Case {
    const char* what;
    int kind;
    int sabun;
    Rows source;
    QString list;
  };
  const Rows top = {node(0, 12000, 7, 1, "A")};
  const Rows builtIn = {node(0, 1001, 7, 1, "built-in"), node(0, 12000, 1001, 1, "A")};
  // Same-named nodes of the target at the top and below the built-in node.
  const Rows target = {node(0, 13000, 7, 5, "A"), node(0, 13001, 1001, 6, "A")};
  // The number after '=' is the fourth value of the matched target node: 5 for the A at the top, 6
  // for the A below built-in node 1001. Without a node under parent 7, for kind 8 and for a
  // differential file, no pair is added.
  const std::vector<Case> cases = {
      {"node of the data", 2, 0, top, "\r12000=5\r"},
      {"built-in node", 2, 0, builtIn, "\r12000=6\r"},
      {"no top node", 2, 0, {node(0, 12000, 8, 1, "A")}, "\r"},
      {"kind 8", 8, 0, top, "\r"},
      {"differential file", 2, 1, top, "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    g().blnSabunFile = c.sabun;
    open(c.kind, -1, 0, {{"T226", target}}, {{c.kind == 8 ? "T276" : "T226", c.source}});
    m200MatchNames(call);
    EXPECT_EQ(g().strNodeList, c.list);
    EXPECT_EQ(g().intMainteErr, 0);
    EXPECT_EQ(call.lngErr, 0);
  }
}

TEST_F(GeneralTest, TheSpecialRowResetFollowsTheSourceDetailTable) {
  struct Case {
    int inttiku;
    QString table;
    int reset;
  };
  // Reset 1 comes only for T114 of an added file (inttiku 0), and T128 and T154 give 2. T254, a
  // district file (inttiku -1) and lower-case t114 give 0, so the table match is case-sensitive.
  const std::vector<Case> cases = {{0, "T114", 1}, {-1, "T114", 0}, {0, "T128", 2},
                                   {0, "T154", 2}, {0, "T254", 0},  {0, "t114", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(m200DelHantei(c.inttiku, c.table), c.reset) << c.table.toStdString();
  }
}

TEST_F(GeneralTest, AFailedDetailPassLeavesNoResetToRun) {
  open(1, 0, 101, {}, {{"T114", {detail(0, "DZ1")}}});
  ASSERT_NO_FATAL_FAILURE(reopenTargetReadOnly());
  // Seeded to 1 so that the test shows the failed pass writing 0 back.
  call.intDelHantei = 1;
  m200DetailHandOff(call);
  EXPECT_EQ(call.intDelHantei, 0);
  EXPECT_NE(g().intMainteErr, 0);
}

TEST_F(GeneralTest, ThePathDeletesDistrictRowsAndCopiesTheHierarchy) {
  g().intLogFlg = 1;
  g().strLogDir = appPath();
  open(3, -1, 0,
       {{"T254", {detail(1, "J0A1", "代理店=data;"), detail(1, "J0A2")}},
        {"T256", {node(1, 12000, 7, 1, "district", "代理店=data;")}}},
       {{"T256", {node(1, 12001, 7, 1, "A")}}});
  m200General(call);
  // J0A1 carries the mark and is deleted, while the unmarked J0A2 stays. In T256 the marked
  // district node gives way to the source node A, which is numbered 10000 and given the mark.
  EXPECT_EQ(targetRows("T254"), QStringList({"1,J0A2,N1,0,2024-04-01,2099-12-31,0,-"}));
  EXPECT_EQ(targetRows("T256"),
            QStringList({"1,10000,7,1,0,2024-04-01,2099-12-31,A,代理店=data;"}));
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(log(), QStringList());
  // There is one trace line for each of steps 5 to 9.
  EXPECT_EQ(traceLines(),
            QStringList({"vqmm200[m200mnt],upd.mdb,5,,,,,,,,", "vqmm200[m200mnt],upd.mdb,6,,,,,,,,",
                         "vqmm200[m200mnt],upd.mdb,7,,,,,,,,", "vqmm200[m200mnt],upd.mdb,8,,,,,,,,",
                         "vqmm200[m200mnt],upd.mdb,9,,,,,,,,"}));
}

TEST_F(GeneralTest, AFailedPreparationEndsThePathBeforeTheDeletions) {
  g().intLogFlg = 1;
  g().strLogDir = appPath();
  open(10, -1, 0, {{"T284", {detail(0, "O0A1", "代理店=data;")}}});
  // Dropping T282 from the update database makes preparation fail with code 3078: the T284 row
  // stays, one record is logged and only step 5 is traced.
  ASSERT_NO_FATAL_FAILURE(dropUpdateTable("T282"));
  m200General(call);
  EXPECT_EQ(call.lngErr, 3078);
  EXPECT_EQ(targetRows("T284").size(), 1);
  EXPECT_EQ(log().size(), 1);
  EXPECT_EQ(traceLines(), QStringList({"vqmm200[m200mnt],upd.mdb,5,,,,,,,,"}));
}

}  // namespace pathtest
