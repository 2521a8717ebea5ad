// Insertion of one source node into the target hierarchy.

#include "tree_fixture.h"

#include "hierarchy_parts/m200kai.h"

#include "common/state.h"

#include <gtest/gtest.h>

namespace treetest {
namespace {

using namespace vqm;

// The name is "n" plus the id, so the expected rows show which source node was copied, e.g.
// "n10042".
Node n(qint32 id, qint32 parent, qint32 order, const QString& marks = {}, qint32 group = 0) {
  Node x;
  x.id = id;
  x.parent = parent;
  x.order = order;
  x.name = QStringLiteral("n") + QString::number(id);
  x.marks = marks;
  x.group = group;
  return x;
}

const QString kAdded = QStringLiteral("追加=data;");

class InsertTest : public TreeTest {
 protected:
  // The same hierarchy definition is used for both files. The target table is opened in recordset
  // slot 60 on kTargetDb and the source in slot 40 on kUpdDb, the slots the calls below read.
  void files(const QString& table, const std::vector<Node>& target,
             const std::vector<Node>& source) {
    Rows t, s;
    for (const Node& x : target) t.push_back(row(x));
    for (const Node& x : source) s.push_back(row(x));
    table_ = table;
    ASSERT_NO_FATAL_FAILURE(openFile(kTargetDb, "usr.mdb", {{hierarchyDef(table), t}}));
    ASSERT_NO_FATAL_FAILURE(openFile(kUpdDb, "upd.mdb", {{hierarchyDef(table), s}}));
    ASSERT_NO_FATAL_FAILURE(openTable(table, 60, kTargetDb));
    ASSERT_NO_FATAL_FAILURE(openTable(table, 40, kUpdDb));
  }
  // Inserts the source node with the id (the first row of it) as m200mntkaisub's callers do.
  int insert(int kind, qint32 id, qint32 tgtParent, qint32 group, int inttiku,
             const QVariant& from = day(2024, 4, 1)) {
    // The source recordset is placed on the row keyed (0, id, from) before the call, as
    // m200mntkaisub reads its current row. A miss fails without stopping. newId is primed with -5
    // so a call that does not set it shows up.
    db::Recordset& rs = g().rsSlot[40];
    rs.setIndex(QStringLiteral("Key00"));
    rs.seek(QStringLiteral("="), {0, id, from});
    EXPECT_FALSE(rs.noMatch());
    newId = -5;
    return m200mntkaisub(kind, twin, src, other, tgt, 0, id, 7, from.toDateTime(),
                         day(2099, 12, 31).toDateTime(), newId, tgtParent, group, inttiku);
  }
  QStringList target() const { return nodes(kTargetDb, table_); }
  // The row of the new node in the target.
  QString inserted() const {
    // Finds the row whose second '/' field equals newId, or returns an empty string when none
    // matches.
    for (const QString& line : target()) {
      if (line.section('/', 1, 1).toInt() == newId) return line;
    }
    return {};
  }

  qint32 newId = 0;
  QString table_;
};

// The built-in ids 7 and 9999 come back as their own ids with result 0, and nothing is written or
// noted.
TEST_F(InsertTest, BuiltInNodesAreHandedBackUnchanged) {
  ASSERT_NO_FATAL_FAILURE(files("T116", {}, {n(7, 0, 1), n(9999, 7, 1)}));
  for (const qint32 id : {7, 9999}) {
    EXPECT_EQ(insert(2, id, 7, 0, 0), 0);
    EXPECT_EQ(newId, id);
  }
  EXPECT_TRUE(target().isEmpty());
  EXPECT_TRUE(g().strUpdTables.isEmpty());
}

// The first call finds the node already in the target and adds nothing. The call dated 2025-04-01
// adds a second row with the same id, carrying the 代理店 marks. The row texts show no date, so the
// two rows differ only in their marks.
TEST_F(InsertTest, Kind8KeepsTheNodeAndAddsOnlyANewPeriod) {
  Node later = n(10005, 7, 3);
  later.from = day(2025, 4, 1);
  ASSERT_NO_FATAL_FAILURE(files("T276", {n(10005, 7, 3)}, {n(10005, 7, 3), later}));
  EXPECT_EQ(insert(8, 10005, 7, 0, 0), 0);
  EXPECT_EQ(newId, 10005);
  EXPECT_EQ(target(), QStringList({"0/10005/7/3/0/n10005/"}));
  EXPECT_EQ(insert(8, 10005, 7, 0, 0, day(2025, 4, 1)), 0);
  EXPECT_EQ(target(), QStringList({"0/10005/7/3/0/n10005/", "0/10005/7/3/0/n10005/代理店=data;"}));
  EXPECT_TRUE(g().strUpdTables.isEmpty());
}

TEST_F(InsertTest, TheOrderNumberComesByTheFirstRuleThatApplies) {
  struct Case {
    const char* what;
    QString table;
    int kind;
    std::vector<Node> target;
    qint32 parent, group;
    QString list;
    qint32 order;
  };
  // Worked values: a list entry "10042=77" gives 77. The last sibling under 50 has order 8, so the
  // new node gets 9, and 10002 under 51 is ignored. In T116 the same 8 becomes 8 + 10000 = 10008.
  // In kind 1 the node goes at 9999 in front of the first standard node. It goes at 9998 in front
  // of a prepared node at 9999. Group 1 after order 5 gives 10005.
  const std::vector<Case> cases = {
      {"child of a new node: the source's", "T216", 2, {n(10001, 10001, 8)}, 10001, 0, "", 42},
      {"replaced same-named node", "T216", 2, {n(10001, 50, 8)}, 50, 0, "\r10099\r10042=77\r", 77},
      {"last sibling + 1", "T216", 2, {n(10001, 50, 8), n(10002, 51, 20)}, 50, 0, "\r", 9},
      {"standard table: + 10000", "T116", 2, {n(10001, 50, 8)}, 50, 0, "\r", 10008},
      {"kind 1, empty top group", "T116", 1, {}, 7, 0, "", 9999},
      {"kind 1, only added nodes",
       "T116",
       1,
       {n(10001, 7, 1, kAdded), n(10002, 8, 1)},
       7,
       0,
       "",
       9999},
      {"kind 1, only added nodes at the end of the table",
       "T116",
       1,
       {n(10001, 7, 1, kAdded)},
       7,
       0,
       "",
       9999},
      {"kind 1, before the first standard node",
       "T116",
       1,
       {n(10001, 7, 1, kAdded), n(10002, 7, 2, kAdded), n(10003, 7, 10000)},
       7,
       0,
       "",
       9999},
      {"kind 1, standard node 1: after the last", "T116", 1, {n(10001, 7, 1)}, 7, 0, "", 10001},
      {"kind 17, in front of a prepared node",
       "T116",
       17,
       {n(10001, 7, 9999, "追加準備=data;"), n(10002, 7, 10000)},
       7,
       0,
       "",
       9998},
      {"kind 1, user table: after the last", "T216", 1, {n(10001, 7, 5)}, 7, 0, "", 6},
      {"kind 1, group 1: after the last", "T116", 1, {n(10001, 7, 5, {}, 1)}, 7, 1, "", 10005},
      {"kind 2 at the top: after the last", "T116", 2, {n(10001, 7, 5)}, 7, 0, "\r", 10005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // restart gives each case a fresh state and log, and files reopens both data files from
    // scratch.
    restart();
    ASSERT_NO_FATAL_FAILURE(files(c.table, c.target, {n(10042, 7, 42)}));
    g().strNodeList = c.list;
    EXPECT_EQ(insert(c.kind, 10042, c.parent, c.group, 0), 0);
    EXPECT_GE(newId, 10000);
    // Fields 2 and 3 of the row are the parent and the order number.
    EXPECT_EQ(inserted().section('/', 2, 3),
              QString::number(c.parent) + '/' + QString::number(c.order));
  }
}

// The ids follow the highest one in the target: 10002, then 10003. Each new top node goes one
// place in front of the one before, at 9999 and then 9998, and both are marked 追加準備.
TEST_F(InsertTest, EachNewTopNodeOfTheWalkGoesInFrontOfThePreviousOne) {
  ASSERT_NO_FATAL_FAILURE(files("T116", {n(10001, 7, 10000)}, {n(10042, 7, 1), n(10043, 7, 2)}));
  EXPECT_EQ(insert(1, 10042, 7, 0, 0), 0);
  EXPECT_EQ(newId, 10002);
  EXPECT_EQ(insert(1, 10043, 7, 0, 0), 0);
  EXPECT_EQ(newId, 10003);
  EXPECT_EQ(target(),
            QStringList({"0/10001/7/10000/0/n10001/", "0/10002/7/9999/0/n10042/追加準備=data;",
                         "0/10003/7/9998/0/n10043/追加準備=data;"}));
}

TEST_F(InsertTest, FlagsAndTheChangedTablesFollowTheKindOfFile) {
  struct Case {
    const char* what;
    int kind, inttiku;
    qint32 parent, group;
    QString sourceMarks, tablesBefore;
    QString marks, tablesAfter;
  };
  // With inttiku -1 the 代理店 marks are added after the source's own marks, and no table is noted.
  // With 0 the table is noted in strUpdTables, joined by ':' and only once, also after an existing
  // 削除済み entry.
  const std::vector<Case> cases = {
      {"district, no flags", 2, -1, 50, 0, "", "", "代理店=data;", ""},
      {"district keeps the source's pairs", 2, -1, 50, 0, kAdded, "X", "追加=data;代理店=data;",
       "X"},
      {"added: table noted", 2, 0, 50, 0, "", "", "", "T116"},
      {"added: appended", 2, 0, 50, 0, "", "T216", "", "T216:T116"},
      {"added: noted once", 2, 0, 50, 0, "", "T216:T116", "", "T216:T116"},
      {"added: after the deletion mark", 2, 0, 50, 0, "", "削除済み", "", "削除済み:T116"},
      {"kind 1 top, group 1: prepared", 1, 0, 7, 1, "", "", "追加準備=data;", "T116"},
      {"kind 6 top without show-before", 6, 0, 7, 0, "", "", "", "T116"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    ASSERT_NO_FATAL_FAILURE(files("T116", {}, {n(10042, 7, 42, c.sourceMarks)}));
    g().strUpdTables = c.tablesBefore;
    EXPECT_EQ(insert(c.kind, 10042, c.parent, c.group, c.inttiku), 0);
    EXPECT_EQ(inserted().section('/', 6), c.marks);
    EXPECT_EQ(g().strUpdTables, c.tablesAfter);
  }
}

// inttiku 3 shows a warning box, yet the row is still added: id 10000 and order 10000 under parent
// 50 in the empty T116, with no table noted.
TEST_F(InsertTest, AnUnexpectedFileKindIsWarnedAndTheRowStillAdded) {
  ASSERT_NO_FATAL_FAILURE(files("T116", {}, {n(10042, 7, 42)}));
  EXPECT_EQ(insert(2, 10042, 50, 0, 3), 0);
  EXPECT_EQ(boxTexts(),
            QStringList({"予期しない select 文です。[vqmm200] 24 (m200mntkaisub) inttiku  = 3"}));
  EXPECT_EQ(inserted(), QStringLiteral("0/10000/50/10000/0/n10042/"));
  EXPECT_TRUE(g().strUpdTables.isEmpty());
}

// With the target reopened read-only the add fails. The result is -1, a "1|…|T216" record is
// logged, intMainteErr is set and the target stays empty.
TEST_F(InsertTest, AFailedAddIsLoggedAndFails) {
  ASSERT_NO_FATAL_FAILURE(files("T216", {}, {n(10042, 7, 42)}));
  ASSERT_NO_FATAL_FAILURE(reopenReadOnly(kTargetDb, {{"T216", 60}}));
  EXPECT_EQ(insert(2, 10042, 50, 0, 0), -1);
  ASSERT_FALSE(log().isEmpty());
  EXPECT_TRUE(log().at(0).startsWith(QStringLiteral("1|")));
  EXPECT_TRUE(log().at(0).endsWith(QStringLiteral("|T216")));
  EXPECT_NE(g().intMainteErr, 0);
  EXPECT_TRUE(target().isEmpty());
}

}  // namespace
}  // namespace treetest
