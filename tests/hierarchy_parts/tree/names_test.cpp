// Same-name replacement of top nodes and the deletion of a node's subtree.

#include "tree_fixture.h"

#include "hierarchy_parts/m200kai.h"

#include "common/state.h"

#include <gtest/gtest.h>

namespace treetest {
namespace {

using namespace vqm;

Node n(qint32 id, qint32 parent, qint32 order, const QString& name, qint32 group = 0) {
  Node x;
  x.book = 0;
  x.id = id;
  x.parent = parent;
  x.order = order;
  x.name = name;
  x.group = group;
  return x;
}

class NamesTest : public TreeTest {
 protected:
  void target(const std::vector<Node>& list, const std::vector<Node>& source = {}) {
    Rows t, s;
    for (const Node& x : list) t.push_back(row(x));
    for (const Node& x : source) s.push_back(row(x));
    ASSERT_NO_FATAL_FAILURE(openFile(kTargetDb, "usr.mdb", {{hierarchyDef("T226"), t}}));
    ASSERT_NO_FATAL_FAILURE(openFile(kUpdDb, "upd.mdb", {{hierarchyDef("T226"), s}}));
    ASSERT_NO_FATAL_FAILURE(openTable("T226", 60, kTargetDb));
    ASSERT_NO_FATAL_FAILURE(openTable("T226", 40, kUpdDb));
  }
  QStringList ids() const {
    QStringList out;
    for (const QString& line : nodes(kTargetDb, "T226")) out << line.section('/', 1, 1);
    return out;
  }
};

// Target: A (10001, order 3) with a subtree, a second A (10002, order 5), B, and nodes named A
// that must not match: one in group 1 of the top, one under another parent.
std::vector<Node> sameNamedTarget() {
  return {n(10001, 7, 3, "A"),        n(10011, 10001, 1, "x"), n(10021, 10011, 1, "y"),
          n(10031, 10011, 2, "i", 1), n(10041, 10031, 1, "z"), n(10012, 10001, 2, "j", 1),
          n(10002, 7, 5, "A"),        n(10003, 7, 4, "B"),     n(10004, 7, 9, "A", 1),
          n(10005, 10003, 1, "A"),    n(10006, 7, 6, "A "),    n(10007, 7, 7, "")};
}

TEST_F(NamesTest, SameNamedSiblingsAreRemovedOrKeptByTheKindOfFile) {
  const QStringList untouched = {"10003", "10004", "10005", "10006", "10007", "10041"};
  const QStringList all = {"10001", "10002", "10003", "10004", "10005", "10006",
                           "10007", "10011", "10012", "10021", "10031", "10041"};
  struct Case {
    const char* what;
    int edition, kind, inttiku, intmode;
    QString name;
    QString list;      // strNodeList afterwards (starting from CR)
    QStringList left;  // node ids left in the target
    int result;
  };
  const std::vector<Case> cases = {
      {"district, edition 3: both removed", 3, 2, -1, 0, "A", "\r10050=3\r10050=5\r", untouched, 0},
      {"district, edition 5, kind 1: list emptied", 5, 1, -1, 0, "A", "", untouched, 0},
      {"added 101 removes", 5, 2, 0, 101, "A", "\r10050=3\r10050=5\r", untouched, 0},
      {"added 201, edition 3: kept, bare entries", 3, 2, 0, 201, "A", "\r10050\r10050\r", all, 0},
      {"no same-named sibling", 3, 2, -1, 0, "C", "\r", all, 0},
      {"a trailing blank is a name of its own",
       3,
       2,
       -1,
       0,
       "A ",
       "\r10050=6\r",
       {"10001", "10002", "10003", "10004", "10005", "10007", "10011", "10012", "10021", "10031",
        "10041"},
       0},
      {"no name matches the empty name", 3, 2, 0, 201, "", "\r10050\r", all, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    ASSERT_NO_FATAL_FAILURE(target(sameNamedTarget()));
    g().ProKubu = c.edition;
    g().strNodeList = QStringLiteral("\r");
    EXPECT_EQ(m200kainam(c.kind, 60, 0, 7, c.name, 10050, c.inttiku, c.intmode), c.result);
    EXPECT_EQ(g().strNodeList, c.list);
    EXPECT_EQ(ids(), c.left);
    EXPECT_TRUE(log().isEmpty());
  }
}

TEST_F(NamesTest, AnUnexpectedFileKindWarnsForEverySameNamedSibling) {
  ASSERT_NO_FATAL_FAILURE(target(sameNamedTarget()));
  g().strNodeList = QStringLiteral("\r");
  EXPECT_EQ(m200kainam(2, 60, 0, 7, "A", 10050, 1, 0), 0);
  const QString text =
      QStringLiteral("予期しない select 文です。[vqmm200] 50 (m200kainam) inttiku  = 1");
  EXPECT_EQ(boxTexts(), QStringList({text, text}));
  EXPECT_EQ(g().strNodeList, QStringLiteral("\r"));
  EXPECT_EQ(ids().size(), 12);
}

TEST_F(NamesTest, ASubtreeGoesAtEveryDepthButNotBelowItsItems) {
  ASSERT_NO_FATAL_FAILURE(target(sameNamedTarget()));
  EXPECT_EQ(M200KaiDel(60, 0, 10001), 0);
  // 10041 hangs below the item 10031 and is not looked at; the node itself stays.
  EXPECT_EQ(ids(),
            QStringList({"10001", "10002", "10003", "10004", "10005", "10006", "10007", "10041"}));
}

TEST_F(NamesTest, ALoopOfParentsEndsTheDeletion) {
  ASSERT_NO_FATAL_FAILURE(target({n(10001, 10002, 1, "a"), n(10002, 10001, 1, "b")}));
  EXPECT_EQ(M200KaiDel(60, 0, 10001), 0);
  EXPECT_TRUE(ids().isEmpty());
}

TEST_F(NamesTest, FailedDeletionsAreLoggedAndTheResultIsFailure) {
  ASSERT_NO_FATAL_FAILURE(target(sameNamedTarget()));
  ASSERT_NO_FATAL_FAILURE(reopenReadOnly(kTargetDb, {{"T226", 60}}));
  g().ProKubu = 3;
  g().strNodeList = QStringLiteral("\r");
  EXPECT_EQ(m200kainam(2, 60, 0, 7, "A", 10050, -1, 0), -1);
  EXPECT_NE(g().intMainteErr, 0);
  const QStringList records = log();
  ASSERT_FALSE(records.isEmpty());
  for (const QString& r : records) EXPECT_EQ(r, QStringLiteral("1|削除失敗||T226"));
  // Neither A could go: both keep their places.
  EXPECT_EQ(g().strNodeList, QStringLiteral("\r"));
  EXPECT_EQ(ids().size(), 12);
}

// A node whose own delete is refused keeps its subtree (at every depth) and its place; its
// same-named sibling still goes. Below a deleted node a refused child keeps its rows too, and
// the node's items stay after the failure.
TEST_F(NamesTest, ANodeThatCannotBeDeletedKeepsTheRowsBelowIt) {
  struct Case {
    const char* name;
    qint32 refused;
    QString list;
    QStringList left;
  };
  const Case cases[] = {
      {"the same-named node",
       10001,
       "\r10050=5\r",
       {"10001", "10003", "10004", "10005", "10006", "10007", "10011", "10012", "10021", "10031",
        "10041"}},
      {"a node of its subtree",
       10011,
       "\r10050=5\r",
       {"10003", "10004", "10005", "10006", "10007", "10011", "10012", "10021", "10031", "10041"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    ASSERT_NO_FATAL_FAILURE(target(sameNamedTarget()));
    g().dbSlot[kTargetDb].execute("CREATE TRIGGER refuse BEFORE DELETE ON T226 WHEN OLD.L001 = " +
                                  QString::number(c.refused) +
                                  " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    g().ProKubu = 3;
    g().strNodeList = QStringLiteral("\r");
    EXPECT_EQ(m200kainam(2, 60, 0, 7, "A", 10050, -1, 0), -1);
    EXPECT_EQ(log(), QStringList("1|削除失敗||T226"));
    EXPECT_EQ(g().strNodeList, c.list);
    EXPECT_EQ(ids(), c.left);
  }
}

TEST_F(NamesTest, BuiltInSourceNodesAreDescendedAndTheirChildrenMatchedByName) {
  // Source: built-in 100 under the top, with A (10050) below it, and a built-in 101 named A.
  ASSERT_NO_FATAL_FAILURE(target(
      {n(100, 7, 1, "root"), n(10001, 100, 1, "A"), n(10002, 7, 2, "A"), n(101, 100, 2, "B")},
      {n(100, 7, 1, "root"), n(10050, 100, 1, "A"), n(101, 100, 2, "A"), n(10060, 101, 1, "q")}));
  g().ProKubu = 3;
  g().strNodeList = QStringLiteral("\r");
  EXPECT_EQ(M200KaiNamTree(2, twin, src, other, tgt, 0, 7, -1, 0), 0);
  // 10001 (under 100) is replaced; 10002 at the top and the built-in 101 stay.
  EXPECT_EQ(g().strNodeList, QStringLiteral("\r10050=1\r"));
  EXPECT_EQ(ids(), QStringList({"100", "101", "10002"}));
}

TEST_F(NamesTest, ACancelEndsTheNameWalk) {
  ASSERT_NO_FATAL_FAILURE(target({n(10001, 7, 1, "A"), n(10002, 7, 2, "B")},
                                 {n(10050, 7, 1, "A"), n(10060, 7, 2, "B")}));
  g().ProKubu = 3;
  g().strNodeList = QStringLiteral("\r");
  g().events.addBeforeYield([] { g().intCancel = 1; });
  EXPECT_EQ(M200KaiNamTree(2, twin, src, other, tgt, 0, 7, -1, 0), 0);
  EXPECT_EQ(g().strNodeList, QStringLiteral("\r10050=1\r"));
}

}  // namespace
}  // namespace treetest
