// Node ids and order numbers of new hierarchy rows.

#include "tree_fixture.h"

#include "hierarchy_parts/m200next.h"

#include "common/state.h"

#include "text/error.h"

#include <gtest/gtest.h>

#include <limits>

namespace treetest {
namespace {

using namespace vqm;

// Recordset slot that table() opens each test table in; every M200Next call below must be given
// this same slot to read that table.
constexpr int kSlot = 60;

// Fixture with one helper that puts a single hierarchy table with chosen rows into the target
// database slot and opens it in kSlot.
class NextTest : public TreeTest {
 protected:
  // Converts each Node with row(), writes a fresh "<name>.mdb" holding one table of that name,
  // then opens the table in kSlot. A fatal failure in either step stops the calling test through
  // ASSERT_NO_FATAL_FAILURE.
  void table(const QString& name, const std::vector<Node>& list) {
    Rows r;
    for (const Node& n : list) r.push_back(row(n));
    ASSERT_NO_FATAL_FAILURE(
        openFile(kTargetDb, name + QStringLiteral(".mdb"), {{hierarchyDef(name), r}}));
    ASSERT_NO_FATAL_FAILURE(openTable(name, kSlot, kTargetDb));
  }
};

// Node with the defaults most cases need: parent 7, order 1, group 0 and Null marks, since row()
// stores an empty string as Null. The from date keeps its Node default.
Node at(qint32 book, qint32 id, qint32 parent = 7, qint32 order = 1, const QString& marks = {},
        qint32 group = 0) {
  Node n;
  n.book = book;
  n.id = id;
  n.parent = parent;
  n.order = order;
  n.marks = marks;
  n.group = group;
  return n;
}

// Largest qint32, used to place ids, books and order numbers where one more step cannot be
// represented.
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

TEST_F(NextTest, NodeIdsFollowTheHighestIdOfTheBookAndStayAboveTheBuiltInRange) {
  struct Case {
    QString table;
    std::vector<Node> rows;
    qint32 book;
    qint32 expected;
  };
  // Expected results: ids below the floor do not count, and only rows of the exact book matter.
  // Book 1 with ids 10000 and 10003 gives 10004. Book 0's 99999 is ignored for book 1, giving
  // 12001. T276 has its own floor of 1000000000, so 1000000005 gives 1000000006.
  const std::vector<Case> cases = {
      {"T216", {}, 0, 10000},                                      // empty table
      {"T216", {at(0, 20000), at(2, 50)}, 1, 10000},               // empty book between
      {"T216", {at(1, 10), at(1, 9999)}, 1, 10000},                // built-in ids only
      {"T216", {at(1, 10000), at(1, 10003), at(2, 7)}, 1, 10004},  // gap below the top
      {"T216", {at(0, 99999), at(1, 12000)}, 1, 12001},            // a lower book's ids
      {"T216", {at(kMax, 5)}, kMax - 1, 10000},                    // the last book above
      {"T276", {}, 0, 1000000000},                                 // T276: its own range
      {"T276", {at(0, 999999999)}, 0, 1000000000},                 //
      {"T276", {at(0, 1000000005)}, 0, 1000000006},                //
      {"T276", {at(1, 2000000000)}, 0, 1000000000},                // another book
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.toStdString() + " book " + std::to_string(c.book));
    // restart() tears the fixture down and builds it again, so each case's file replaces the
    // previous case's file.
    restart();
    ASSERT_NO_FATAL_FAILURE(table(c.table, c.rows));
    EXPECT_EQ(M200NextL001(kSlot, c.book), c.expected);
  }
}

TEST_F(NextTest, TheUpperBoundsOfIdsAndBooksOverflow) {
  // Book 3's highest id is kMax and book kMax is the last representable book. Both calls are
  // expected to throw kErrOverflow, and a call that returns fails the test.
  ASSERT_NO_FATAL_FAILURE(table("T216", {at(3, kMax), at(kMax, 10)}));
  for (const qint32 book : {3, kMax}) {
    SCOPED_TRACE(book);
    try {
      M200NextL001(kSlot, book);
      ADD_FAILURE() << "no overflow";
    } catch (const text::RuntimeError& e) {
      EXPECT_EQ(e.number(), text::kErrOverflow);
    }
  }
  try {
    // No table is open in slot 900; the call is expected to throw error number 9.
    M200NextL001(900, 0);
    ADD_FAILURE() << "slot 900 accepted";
  } catch (const text::RuntimeError& e) {
    EXPECT_EQ(e.number(), 9);
  }
}

TEST_F(NextTest, OrderNumbersStepByTheTableKindAfterTheLastSibling) {
  struct Case {
    QString table;
    std::vector<Node> rows;
    qint32 parent, group;
    qint32 expected;
  };
  // T116 starts at 10000 and steps by 10000: siblings at 30000 and 40000 give 50000. T216 starts
  // at 1 and steps by 1: 4 and 9 give 10. Only rows of book 0 with the same parent and group
  // count. The last case's book-1 row at 6 is ignored, giving 5.
  const std::vector<Case> cases = {
      {"T116", {}, 7, 0, 10000},
      {"T116", {at(0, 10001, 7, 30000), at(0, 10002, 7, 40000)}, 7, 0, 50000},
      {"T216", {}, 7, 0, 1},
      {"T216", {at(0, 10001, 7, 4), at(0, 10002, 7, 9)}, 7, 0, 10},
      // The previous group has rows, this one none; the next group is not counted either.
      {"T216", {at(0, 10001, 7, 4, {}, 0), at(0, 10002, 8, 5, {}, 1)}, 7, 1, 1},
      {"T116", {at(0, 10001, 7, 4, {}, 1), at(0, 10002, 7, 6, {}, 1)}, 7, 1, 10006},
      {"T216", {at(0, 10001, 7, 4, {}, 0), at(1, 10002, 7, 6, {}, 0)}, 7, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.toStdString() + " expected " + std::to_string(c.expected));
    restart();
    ASSERT_NO_FATAL_FAILURE(table(c.table, c.rows));
    EXPECT_EQ(M200NextL003(kSlot, 0, c.parent, c.group), c.expected);
  }
  restart();
  // A sibling already at kMax leaves no next order number, so the call must throw.
  ASSERT_NO_FATAL_FAILURE(table("T216", {at(0, 10001, 7, kMax)}));
  EXPECT_THROW(M200NextL003(kSlot, 0, 7, 0), text::RuntimeError);
}

TEST_F(NextTest, TheLastAddedOrderNumberCountsOnlyTheAddedNodesOfTheKind) {
  const QString a = QStringLiteral("追加=data;");
  const QString other = QStringLiteral("代理店=data;");
  struct Case {
    const char* what;
    int showBefore, kind;
    std::vector<qint32> added, standard;
    qint32 expected;
  };
  // The added list holds order numbers of rows marked with a, the standard list those with other
  // marks. For kind 1, showBefore -1 counts only orders below 1000: 1, 2 and 1000 give 2.
  // Otherwise only orders from 1000 up count: 3, 1000 and 1001 give 1001, while 3 and 999 give 0.
  const std::vector<Case> cases = {
      {"kind 6", 0, 6, {10001}, {10000, 20000}, 10001},
      {"no added node", 0, 6, {}, {10000, 20000}, 0},
      {"empty group", 0, 6, {}, {}, 0},
      {"kind 1 before: ends at 1000", -1, 1, {1, 2, 1000}, {10000}, 2},
      {"kind 1 after", 0, 1, {3, 1000, 1001}, {}, 1001},
      {"kind 1 after: below 1000 only", 0, 1, {3, 999}, {10000}, 0},
      {"kind 17", 0, 17, {1, 2}, {10000}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    std::vector<Node> rows;
    // Ids count up from 10001 so every row is distinct; added rows are inserted before standard
    // rows.
    qint32 id = 10000;
    for (const qint32 o : c.added) rows.push_back(at(0, ++id, 7, o, a));
    for (const qint32 o : c.standard) rows.push_back(at(0, ++id, 7, o, other));
    // Neighbouring groups with added nodes do not count.
    rows.push_back(at(0, ++id, 7, 50000, a, 1));
    // Same marks and group but parent 6, so it lies outside parent 7's siblings and must not
    // change the result.
    rows.push_back(at(0, ++id, 6, 50000, a, 0));
    ASSERT_NO_FATAL_FAILURE(table("T116", rows));
    EXPECT_EQ(M200NextAddL003(c.showBefore, c.kind, kSlot, 0, 7, 0), c.expected);
  }
}

TEST_F(NextTest, ACancelEndsTheAddedWalkWithWhatItHadSeen) {
  ASSERT_NO_FATAL_FAILURE(
      table("T216", {at(0, 10001, 7, 1, "追加=data;"), at(0, 10002, 7, 2, "追加=data;")}));
  // The hook sets the cancel flag at the first yield. The expected 1 is the first added row's
  // order, so the walk stops before it reads the row at 2.
  g().events.addBeforeYield([] { g().intCancel = 1; });
  EXPECT_EQ(M200NextAddL003(0, 6, kSlot, 0, 7, 0), 1);
}

}  // namespace
}  // namespace treetest
