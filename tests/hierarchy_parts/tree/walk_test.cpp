// The hierarchy walks: which source nodes reach the target, and under which parent.

#include "tree_fixture.h"

#include "hierarchy_parts/m200kai.h"

#include "common/state.h"
#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

namespace treetest {
namespace {

using namespace vqm;

// Book-0 node named "n<id>" unless a name is given: n(10001, 7, 1) is named "n10001".
Node n(qint32 id, qint32 parent, qint32 order, const QString& name = {}, qint32 group = 0) {
  Node x;
  x.id = id;
  x.parent = parent;
  x.order = order;
  x.name = name.isEmpty() ? QStringLiteral("n") + QString::number(id) : name;
  x.group = group;
  return x;
}

Node item(qint32 id, qint32 parent, const QString& cls, const QString& code, const QString& owner) {
  // Item node in group 1 whose order is its id modulo 100 (10003 gives 3, as seen in the expected
  // row "10003/10002/3/1/n10003"). Its class, code class and owner go into A006, A007 and A010.
  Node x = n(id, parent, id % 100, {}, 1);
  x.a006 = cls;
  x.a007 = code;
  x.a010 = owner;
  return x;
}

class WalkTest : public TreeTest {
 protected:
  // Kind 6's user tables: hierarchy T256, details T254 (update file 40/41, other side 51,
  // target 60).
  void files(const std::vector<Node>& source, const std::vector<Node>& target = {},
             const Rows& updDetails = {}, const Rows& otherDetails = {}) {
    // The update file holds the source hierarchy T256 and its details T254. The other side holds
    // only details T154, and the target holds T256 with the target rows. The tables open in slots
    // 40, 41, 51 and 60, the first slots of the src, other and tgt groups.
    Rows s, t;
    for (const Node& x : source) s.push_back(row(x));
    for (const Node& x : target) t.push_back(row(x));
    ASSERT_NO_FATAL_FAILURE(
        openFile(kUpdDb, "upd.mdb", {{hierarchyDef("T256"), s}, {detailDef("T254"), updDetails}}));
    ASSERT_NO_FATAL_FAILURE(openFile(kOtherDb, "std.mdb", {{detailDef("T154"), otherDetails}}));
    ASSERT_NO_FATAL_FAILURE(openFile(kTargetDb, "usr.mdb", {{hierarchyDef("T256"), t}}));
    ASSERT_NO_FATAL_FAILURE(openTable("T256", 40, kUpdDb));
    ASSERT_NO_FATAL_FAILURE(openTable("T254", 41, kUpdDb));
    ASSERT_NO_FATAL_FAILURE(openTable("T154", 51, kOtherDb));
    ASSERT_NO_FATAL_FAILURE(openTable("T256", 60, kTargetDb));
  }
  int top(int kind, int inttiku, int intmode) {
    // Shared call for the walk tests; only kind, inttiku and intmode vary from test to test.
    return M200MntKai(kind, twin, src, other, tgt, 0, 7, 7, 0, 0, inttiku, intmode);
  }
  // The target's rows as "id/parent/order/group/name".
  QStringList target() const {
    QStringList out;
    // Sections 1 to 5 drop the book and marks: "0/10001/7/1/0/n10001/" becomes
    // "10001/7/1/0/n10001".
    for (const QString& line : nodes(kTargetDb, "T256")) out << line.section('/', 1, 5);
    return out;
  }
  // The names of the target's rows.
  QStringList names() const {
    QStringList out;
    for (const QString& line : target()) out << line.section('/', 4, 4);
    return out;
  }
};

TEST_F(WalkTest, AnEmptyBookInsertsNothing) {
  ASSERT_NO_FATAL_FAILURE(files({n(10001, 7, 1)}));
  // Every source row is in book 0, so the walk for book 3 finds nothing and must still succeed.
  EXPECT_EQ(M200MntKai(6, twin, src, other, tgt, 3, 7, 7, 3, 0, 0, 201), 0);
  EXPECT_TRUE(target().isEmpty());
}

TEST_F(WalkTest, NodesGoDepthFirstUnderTheirNewParentsAndBuiltInNodesStay) {
  ASSERT_NO_FATAL_FAILURE(files({n(100, 7, 0), n(10050, 100, 1), n(10001, 7, 1), n(10002, 10001, 5),
                                 item(10003, 10002, "B", "Z", "N3"), n(10004, 7, 2)},
                                {n(100, 7, 0, "installed")}, {detailRow(0, "BZ1", "N3")}));
  // A node list with no entries, so no source node is held back.
  g().strNodeList = QStringLiteral("\r");
  EXPECT_EQ(top(6, 0, 201), 0);
  // Trace: the children of 7 go in order 100, 10001, 10004. Built-in 100 keeps its installed row,
  // and its child 10050 gets 10000, the first id above the built-in range. 10001 to 10004 then
  // follow in depth-first order and keep their ids, and the item 10003 keeps group 1 and order 3.
  EXPECT_EQ(target(), QStringList({"100/7/0/0/installed", "10000/100/1/0/n10050",
                                   "10001/7/1/0/n10001", "10002/10001/5/0/n10002",
                                   "10003/10002/3/1/n10003", "10004/7/2/0/n10004"}));
  // The walk records the target table it wrote to.
  EXPECT_EQ(g().strUpdTables, QStringLiteral("T256"));
}

TEST_F(WalkTest, ItemNodesPassByTheirClassAndCodeClass) {
  struct Case {
    const char* what;
    int kind, edition, intmode;
    QString cls, code;
    bool updDetails, otherDetails;
    bool inserted;
  };
  // Each case sets the kind, edition (ProKubu), intmode, the item's class and code class, and
  // whether details for owner N1 exist in the update file or on the other side. inserted tells
  // whether item 10011 reaches the target beside its parent 10001.
  const std::vector<Case> cases = {
      {"kind 6, B, Z with update details", 6, 5, 201, "B", "Z", true, false, true},
      {"kind 6, B, Z without details", 6, 5, 201, "B", "Z", false, false, false},
      {"kind 6, B, 0 with update details only", 6, 5, 201, "B", "0", true, false, false},
      {"kind 6, B, 0 with installed details", 6, 5, 201, "B", "0", false, true, true},
      {"edition 10, 0 without installed details", 6, 10, 201, "B", "0", true, false, true},
      {"101 counts as Z", 6, 5, 101, "B", "0", true, false, true},
      {"101 without details", 6, 5, 101, "B", "0", false, false, true},
      {"106 without details", 6, 5, 106, "B", "Z", false, false, true},
      {"kind 1, H passes", 1, 5, 201, "H", "Z", true, false, true},
      {"kind 1, B fails", 1, 5, 201, "B", "Z", true, false, false},
      {"kind 1, B in edition 10", 1, 10, 201, "B", "Z", true, false, true},
      {"edition 10, Z without details", 6, 10, 201, "X", "Z", false, false, false},
      {"109 inserts whatever the class", 6, 5, 109, "X", "Q", false, false, true},
      {"109 inserts a passing item once", 6, 10, 109, "B", "0", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    Rows upd, inst;
    if (c.updDetails) upd.push_back(detailRow(0, "BZ1", "N1"));
    if (c.otherDetails) inst.push_back(detailRow(0, "B01", "N1"));
    // Details of another owner and another book never count.
    upd.push_back(detailRow(0, "BZ2", "N2"));
    // A matching code on the other side but in book 1, so it must be ignored like the N2 detail.
    inst.push_back(detailRow(1, "B02", "N1"));
    ASSERT_NO_FATAL_FAILURE(
        files({n(10001, 7, 1), item(10011, 10001, c.cls, c.code, "N1")}, {}, upd, inst));
    g().ProKubu = c.edition;
    g().strNodeList = QStringLiteral("\r");
    EXPECT_EQ(top(c.kind, 0, c.intmode), 0);
    // No case may raise a message box.
    EXPECT_EQ(names(), c.inserted ? QStringList({"n10001", "n10011"}) : QStringList({"n10001"}));
    EXPECT_TRUE(boxTexts().isEmpty());
  }
}

TEST_F(WalkTest, AnItemWithoutCodeClassIsWarnedAndLeftOut) {
  ASSERT_NO_FATAL_FAILURE(files({n(10001, 7, 1), item(10011, 10001, "B", "", "N1")}));
  // Both walks run on the same target. Each warns once about the empty code class and still
  // inserts parent 10001, which is why "n10001" appears twice.
  EXPECT_EQ(M200MntKaiTokushu(6, twin, src, other, tgt, 0, 7, 7, 0, 0, -1, 0), 0);
  EXPECT_EQ(top(6, -1, 0), 0);
  EXPECT_EQ(boxTexts(),
            QStringList({"予期しない select 文です。[vqmm200] 45 (m200mntkaitokushu) strak07 =  ",
                         "予期しない select 文です。[vqmm200] 40 (m200mntkai) strak07 =  "}));
  EXPECT_EQ(names(), QStringList({"n10001", "n10001"}));
}

TEST_F(WalkTest, NothingGoesBelowANodeThatWasNotCopied) {
  // A district file: "明細のみ" at the top with a node and items below it.
  const std::vector<Node> source = {n(10001, 7, 1, "明細のみ"), n(10002, 10001, 1),
                                    item(10011, 10001, "B", "Z", "N1"),
                                    item(10012, 10001, "B", "0", "N9"), n(10003, 7, 2)};
  struct Case {
    const char* what;
    int kind, edition;
    QStringList names;
  };
  // Every case expects no node below 10001, since that node itself is not copied. Only kind 8 lets
  // item 10011 through.
  const std::vector<Case> cases = {
      {"kind 6", 6, 5, {"n10003"}},
      // The "0" item without installed details would be inserted in edition 10 under no
      // parent.
      {"edition 10", 6, 10, {"n10003"}},
      // Kind 8 keeps every node's own id and parent.
      {"kind 8 keeps its own parent", 8, 5, {"n10003", "n10011"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    ASSERT_NO_FATAL_FAILURE(files(source, {}, {detailRow(0, "BZ1", "N1")}));
    g().ProKubu = c.edition;
    EXPECT_EQ(top(c.kind, -1, 0), 0);
    QStringList got = names();
    got.sort();
    // Sorted because kind 8's insertion order is not what is compared.
    EXPECT_EQ(got, c.names);
  }
}

TEST_F(WalkTest, ABareEntryKeepsTheNodeOutUnlessTheFileReplacesSameNames) {
  const std::vector<Node> source = {n(10001, 7, 1), n(10002, 10001, 1), n(10003, 7, 2)};
  for (const int intmode : {201, 101}) {
    SCOPED_TRACE(intmode);
    restart();
    ASSERT_NO_FATAL_FAILURE(files(source));
    // One entry, 10001. Under 201 it holds back 10001 and its child 10002; under 101 all three
    // nodes are copied.
    g().strNodeList = QStringLiteral("\r10001\r");
    EXPECT_EQ(top(2, 0, intmode), 0);
    EXPECT_EQ(names(), intmode == 201 ? QStringList({"n10003"})
                                      : QStringList({"n10001", "n10002", "n10003"}));
  }
}

TEST_F(WalkTest, UnexpectedModesAreWarnedAndTheirNodesPassedOver) {
  ASSERT_NO_FATAL_FAILURE(files({n(10001, -1, 1), n(10002, 10001, 1)}));
  // inttiku 4 and intkai 2 are outside the handled values. Each call is expected to show one
  // message, return 0 and insert nothing.
  EXPECT_EQ(M200MntKaiTokushu(6, twin, src, other, tgt, 0, -1, -1, 0, 0, 4, 0), 0);
  EXPECT_EQ(M200MntKai(6, twin, src, other, tgt, 0, -1, -1, 0, 2, 0, 0), 0);
  EXPECT_EQ(boxTexts(),
            QStringList({"予期しない select 文です。[vqmm200] 41 (m200mntkaitokushu) inttiku  = 4",
                         "予期しない select 文です。[vqmm200] 37 (m200mntkai) intkai = 2"}));
  EXPECT_TRUE(target().isEmpty());
}

TEST_F(WalkTest, TheSpecialWalkCopiesTheSpecialNodes) {
  ASSERT_NO_FATAL_FAILURE(files({n(10001, -1, 1), n(10002, 10001, 1), n(10003, 7, 1)}));
  EXPECT_EQ(M200MntKaiTokushu(6, twin, src, other, tgt, 0, -1, -1, 0, 0, -1, 0), 0);
  // The special walk starts from parent -1 and renumbers from 10000, so 10001 becomes 10000 and
  // its child follows under it. 10003 under 7 is skipped.
  EXPECT_EQ(target(), QStringList({"10000/-1/1/0/n10001", "10001/10000/1/0/n10002"}));
}

TEST_F(WalkTest, TheSpecialWalkTracesEveryNodeItReads) {
  // 10001 is "明細のみ": read and traced, but not copied; so is its child.
  ASSERT_NO_FATAL_FAILURE(
      files({n(10001, -1, 1, "明細のみ"), n(10002, 10001, 1), n(10003, -1, 2)}));
  // Tracing on, with output to a file in the test folder.
  g().intTraceNo = 1;
  g().strTracePath = path("trace.log");
  EXPECT_EQ(M200MntKaiTokushu(6, twin, src, other, tgt, 0, -1, -1, 0, 0, -1, 0), 0);
  QStringList lines = vqmtest::readLogLines(path("trace.log"));
  // Drops each line's first comma-separated field so only the walk's own text is compared.
  for (QString& line : lines) line = line.section(',', 1);
  EXPECT_EQ(lines, QStringList({"[M200MntKaiTokushu]　階層 L002=-1あり: L001=10001 M010=明細のみ",
                                "[M200MntKaiTokushu]　階層 L002=-1あり: L001=10002 M010=n10002",
                                "[M200MntKaiTokushu]　階層 L002=-1あり: L001=10003 M010=n10003"}));
  // Only 10003 is copied; 10001 and its child are traced but left out.
  EXPECT_EQ(names(), QStringList({"n10003"}));
}

TEST_F(WalkTest, AFailedInsertionEndsTheWalkAtEveryLevel) {
  ASSERT_NO_FATAL_FAILURE(files({n(100, 7, 1), n(10001, 100, 1), n(10002, 7, 2)}));
  // The target is now read-only, so the first insertion fails. The walk must return -1 at every
  // level and leave exactly one log record.
  ASSERT_NO_FATAL_FAILURE(reopenReadOnly(kTargetDb, {{"T256", 60}}));
  EXPECT_EQ(top(6, -1, 0), -1);
  EXPECT_EQ(log().size(), 1);
}

TEST_F(WalkTest, ACancelEndsTheWalkWithSuccess) {
  ASSERT_NO_FATAL_FAILURE(files({n(10001, 7, 1), n(10002, 7, 2), n(10003, 10002, 1)}));
  // Cancelling at the first yield leaves only the first node inserted, and the walk still returns
  // 0.
  g().events.addBeforeYield([] { g().intCancel = 1; });
  EXPECT_EQ(top(6, -1, 0), 0);
  EXPECT_EQ(names(), QStringList({"n10001"}));
}

TEST_F(WalkTest, ALoopOfParentsInTheSourceEnds) {
  // A second period of 10001 placed under 10002 makes a parent loop. The walk is expected to end
  // after inserting n10001, n10002 and that second n10001.
  Node again = n(10001, 10002, 1);
  again.from = day(2025, 4, 1);
  ASSERT_NO_FATAL_FAILURE(files({n(10001, 7, 1), n(10002, 10001, 1), again}));
  EXPECT_EQ(top(6, -1, 0), 0);
  EXPECT_EQ(names(), QStringList({"n10001", "n10002", "n10001"}));
}

}  // namespace
}  // namespace treetest
