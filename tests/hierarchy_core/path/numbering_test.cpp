/*
 * Exercises how the numbering steps order a hierarchy's top nodes, the children of node 7.
 * m200NumberAdded renumbers nodes marked added or shown-before. m200PromoteBase and
 * m200PromoteRows turn prepared nodes into added ones behind the existing numbers, and
 * m200CopyHierarchy runs that promotion for an ordinary file. Each case restarts the fixture, sets
 * the edition, show-before and differential flags in g(), opens a file of one kind and reads back
 * the top group as name, order and mark.
 */
#include "path_fixture.h"

#include "hierarchy_core/m200path.h"

#include "common/state.h"

#include <gtest/gtest.h>

namespace pathtest {

using namespace vqm;

// These are the marks kept in a node's last column: added, added and shown before, and prepared
// for adding. kBefore begins with the text of kAdded.
const QString kAdded = "追加=data;";
const QString kBefore = "追加=data;階層前=data;";
const QString kPrepared = "追加準備=data;";

class NumberingTest : public PathTest {
 protected:
  // The top group of the target hierarchy in Key01 order, each "name order marks".
  QStringList top(const QString& table) const {
    QStringList out;
    for (const QString& row : targetRows(table, "Key01")) {
      const QStringList f = row.split(',');
      // Field 2 is the parent; only children of node 7 count, so deeper nodes such as child under
      // 10003 drop out.
      if (f[2] != "7") continue;
      // A '-' in field 8 means no mark, so an unmarked node prints as name and order only, for
      // example "S 10000".
      out << f[7] + " " + f[3] + (f[8] == "-" ? QString() : " " + f[8]);
    }
    return out;
  }
};

TEST_F(NumberingTest, AddedTopNodesGetARangeOfTheirOwn) {
  struct Case {
    const char* what;
    int kind;
    bool showBefore;
    int edition;
    int sabun;
    Rows nodes;
    QStringList after;
  };
  // For kind 1, shown-before nodes are numbered from 1 and added ones from 1000, with no gaps, so
  // 1000, 1001, 1500 become 1000, 1001, 1002 and P at 3 becomes 1. Unmarked nodes such as S keep
  // their order.
  const std::vector<Case> cases = {
      {"kind 1: shown before from 1, the others from 1000",
       1,
       false,
       5,
       0,
       {node(0, 10001, 7, 3, "P", kBefore), node(0, 10002, 7, 7, "Q", kAdded),
        node(0, 10003, 7, 10000, "S")},
       {"P 1 " + kBefore, "Q 1000 " + kAdded, "S 10000"}},
      {"kind 1: numbers already taken stay, a later one follows them",
       1,
       false,
       5,
       0,
       {node(0, 10001, 7, 1000, "A", kAdded), node(0, 10002, 7, 1001, "B", kAdded),
        node(0, 10003, 7, 1500, "C", kAdded)},
       {"A 1000 " + kAdded, "B 1001 " + kAdded, "C 1002 " + kAdded}},
      {"kind 1 with a show-before file: the same rule",
       1,
       true,
       5,
       0,
       {node(0, 10001, 7, 5, "P", kBefore), node(0, 10002, 7, 6, "R", kBefore),
        node(0, 10003, 7, 20, "Q", kAdded), node(0, 10004, 7, 30000, "S"),
        node(0, 10005, 10003, 1, "child", kAdded)},
       {"P 1 " + kBefore, "R 2 " + kBefore, "Q 1000 " + kAdded, "S 30000"}},
      {"kind 6 with a show-before file: added nodes from 1",
       6,
       true,
       5,
       0,
       {node(0, 10001, 7, 5, "A", kAdded), node(0, 10002, 7, 9, "B", kAdded),
        node(0, 10003, 7, 20, "S"), node(0, 10004, 7, 30, "C", kAdded)},
       {"A 1 " + kAdded, "B 2 " + kAdded, "C 3 " + kAdded, "S 20"}},
      {"kind 6 without a show-before file",
       6,
       false,
       5,
       0,
       {node(0, 10001, 7, 5, "A", kAdded)},
       {"A 5 " + kAdded}},
      {"kind 2", 2, true, 5, 0, {node(0, 10001, 7, 5, "A", kAdded)}, {"A 5 " + kAdded}},
      {"edition 15", 1, false, 15, 0, {node(0, 10001, 7, 5, "A", kAdded)}, {"A 5 " + kAdded}},
      {"differential file", 1, false, 5, 1, {node(0, 10001, 7, 5, "A", kAdded)}, {"A 5 " + kAdded}},
  };
  // Kind 6 renumbers only with a show-before file, from 1, so 5, 9, 30 become 1, 2, 3 while the
  // unmarked S keeps 20. Kind 2, edition 15 and a differential file all leave order 5 as it is.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    g().ProKubu = c.edition;
    g().blnShowBefore = c.showBefore;
    g().blnSabunFile = c.sabun;
    const QString table = c.kind == 1 ? "T216" : c.kind == 2 ? "T226" : "T256";
    // Kind 2 is opened with intmode 0 and T226; kinds 1 and 6 use 201 and 206 with T216 and T256.
    open(c.kind, 0, c.kind == 2 ? 0 : 200 + c.kind, {{table, c.nodes}});
    m200NumberAdded(call);
    EXPECT_EQ(top(table), c.after);
    EXPECT_EQ(call.lngErr, 0);
    EXPECT_EQ(log(), QStringList());
  }
}

TEST_F(NumberingTest, AFailedEditOfKindSixIsRecordedKindOneKeepsOnlyTheCode) {
  for (const int kind : {6, 1}) {
    SCOPED_TRACE(kind);
    restart();
    g().blnShowBefore = true;
    const QString table = kind == 1 ? "T216" : "T256";
    open(kind, 0, 200 + kind,
         {{table, {node(0, 10001, 7, 5, "A", kAdded), node(0, 10002, 7, 9, "B", kAdded)}}});
    // A read-only target makes each edit fail, so both nodes keep 5 and 9.
    ASSERT_NO_FATAL_FAILURE(reopenTargetReadOnly());
    m200NumberAdded(call);
    EXPECT_NE(call.lngErr, 0);
    EXPECT_EQ(top(table), QStringList({"A 5 " + kAdded, "B 9 " + kAdded}));
    // Only kind 6 writes a log record, with either failure word and ending in the two names shown,
    // and copies lngErr into intMainteErr. Kind 1 reports the failure through lngErr alone.
    if (kind == 6) {
      const QStringList records = log();
      ASSERT_EQ(records.size(), 1);
      EXPECT_TRUE(records[0].endsWith("|階層|単価表|")) << records[0].toStdString();
      EXPECT_TRUE(records[0].startsWith("1|変更失敗|") || records[0].startsWith("1|更新失敗|"))
          << records[0].toStdString();
      EXPECT_EQ(g().intMainteErr, call.lngErr);
    } else {
      EXPECT_EQ(log(), QStringList());
    }
  }
}

TEST_F(NumberingTest, PreparedNodesArePromotedBehindTheAddedOnes) {
  struct Case {
    const char* what;
    int kind;
    bool showBefore;
    Rows nodes;
    qint32 lastAdded;  // what the look-up of the last added node gives
    qint32 base;
    bool hasAdded;
    QStringList after;
  };
  // Prepared nodes are promoted from the highest order down, so N1 (9999) always gets a lower new
  // number than N2 (9998). Their mark becomes kAdded, or kBefore for kind 1 with a show-before
  // file. With nothing added, kind 1 starts at 1001 for base 10000 and at 1000 for base 9999.
  // After a last added 1001 they take 1002 and 1003, after 2 they take 3 and 4, and kind 6 with
  // nothing added starts at 1.
  const std::vector<Case> cases = {
      {"kind 1, none added before",
       1,
       false,
       {node(0, 10001, 7, 10000, "S"), node(0, 10002, 7, 9999, "N1", kPrepared),
        node(0, 10003, 7, 9998, "N2", kPrepared)},
       0,
       10000,
       false,
       {"N1 1001 " + kAdded, "N2 1002 " + kAdded, "S 10000"}},
      {"kind 1, behind added nodes",
       1,
       false,
       {node(0, 10001, 7, 10000, "S"), node(0, 10004, 7, 1000, "A1", kAdded),
        node(0, 10005, 7, 1001, "A2", kAdded), node(0, 10002, 7, 9999, "N1", kPrepared),
        node(0, 10003, 7, 9998, "N2", kPrepared)},
       1001,
       10000,
       true,
       {"A1 1000 " + kAdded, "A2 1001 " + kAdded, "N1 1002 " + kAdded, "N2 1003 " + kAdded,
        "S 10000"}},
      {"kind 1, show-before file",
       1,
       true,
       {node(0, 10001, 7, 10000, "S"), node(0, 10002, 7, 9999, "N1", kPrepared),
        node(0, 10003, 7, 9998, "N2", kPrepared)},
       0,
       10000,
       false,
       {"N1 1001 " + kBefore, "N2 1002 " + kBefore, "S 10000"}},
      {"kind 1, show-before file behind shown-before nodes",
       1,
       true,
       {node(0, 10006, 7, 1, "B1", kBefore), node(0, 10007, 7, 2, "B2", kBefore),
        node(0, 10004, 7, 1000, "A1", kAdded), node(0, 10005, 7, 1001, "A2", kAdded),
        node(0, 10001, 7, 10000, "S"), node(0, 10002, 7, 9999, "N1", kPrepared),
        node(0, 10003, 7, 9998, "N2", kPrepared)},
       2,
       10000,
       true,
       {"B1 1 " + kBefore, "B2 2 " + kBefore, "N1 3 " + kBefore, "N2 4 " + kBefore,
        "A1 1000 " + kAdded, "A2 1001 " + kAdded, "S 10000"}},
      {"kind 6, show-before file: all added nodes from 1, the old ones first",
       6,
       true,
       {node(0, 10006, 7, 1, "O1", kAdded), node(0, 10007, 7, 2, "O2", kAdded),
        node(0, 10001, 7, 10000, "S"), node(0, 10002, 7, 9999, "N1", kPrepared),
        node(0, 10003, 7, 9998, "N2", kPrepared)},
       2,
       10000,
       true,
       {"O1 1 " + kAdded, "O2 2 " + kAdded, "N1 3 " + kAdded, "N2 4 " + kAdded, "S 10000"}},
      {"kind 6, show-before file, only standard nodes before",
       6,
       true,
       {node(0, 10001, 7, 10000, "S"), node(0, 10002, 7, 9999, "N1", kPrepared)},
       0,
       10000,
       false,
       {"N1 1 " + kAdded, "S 10000"}},
      {"kind 1, no standard node",
       1,
       false,
       {node(0, 10002, 7, 9999, "N1", kPrepared), node(0, 10003, 7, 9998, "N2", kPrepared)},
       0,
       9999,
       false,
       {"N1 1000 " + kAdded, "N2 1001 " + kAdded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    g().blnShowBefore = c.showBefore;
    const QString table = c.kind == 1 ? "T116" : "T156";
    open(c.kind, 0, c.kind == 1 ? 101 : 106, {{table, c.nodes}});
    // Set to the opposite of the expected value, so the check below proves that m200PromoteBase
    // writes it.
    bool hasAdded = !c.hasAdded;
    // The base is 10000 in every case holding S, and 9999 in the case without it.
    EXPECT_EQ(m200PromoteBase(call, hasAdded), c.base);
    EXPECT_EQ(hasAdded, c.hasAdded);
    // lastAdded comes from the case, so the promotion is checked on its own.
    m200PromoteRows(call, c.base, hasAdded, c.lastAdded);
    EXPECT_EQ(top(table), c.after);
    EXPECT_EQ(call.lngErr, 0);
    EXPECT_EQ(log(), QStringList());
  }
}

TEST_F(NumberingTest, AWholeCopyPromotesThePreparedNodesAndADifferentialFileNone) {
  struct Case {
    const char* what;
    int sabun;
    QString after;
  };
  // A differential file copies no hierarchy: nothing is called and nothing promoted.
  const std::vector<Case> cases = {{"ordinary file", 0, "N1 1000 " + kAdded},
                                   {"differential file", 1, "N1 9999 " + kPrepared}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    g().blnSabunFile = c.sabun;
    // A lone prepared N1 at 9999 becomes added at 1000 in an ordinary copy, but stays prepared at
    // 9999 for the differential file.
    open(1, 0, 101, {{"T116", {node(0, 10002, 7, 9999, "N1", kPrepared)}}});
    m200CopyHierarchy(call);
    EXPECT_EQ(g().intMainteErr, 0);
    EXPECT_EQ(top("T116"), QStringList({c.after}));
  }
}

}  // namespace pathtest
