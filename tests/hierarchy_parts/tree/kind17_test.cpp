// Data kind 17: the ordering-party rows and the merge of the ordering-party hierarchy.

#include "tree_fixture.h"

#include "hierarchy_parts/m200mnt17.h"

#include "common/state.h"

#include "sample/tables.h"

#include <gtest/gtest.h>

namespace treetest {
namespace {

using namespace vqm;
using db::FieldType;
using sample::field;
using sample::index;
using sample::table;

// Party table T130, keyed on L000 alone.
db::TableDef partyDef() {
  return table("T130",
               {field("L000", FieldType::Long), field("L001", FieldType::Long),
                field("A001", FieldType::Text, 50)},
               {index("Key00", {"L000"})});
}

// Side table T131, keyed on L000 and L001.
db::TableDef partySideDef() {
  return table("T131",
               {field("L000", FieldType::Long), field("L001", FieldType::Long),
                field("A002", FieldType::Text, 50)},
               {index("Key00", {"L000", "L001"})});
}

// A top node of book 2 under parent 7, the book and parent that tops() and the tests below look
// at.
Node top(qint32 id, qint32 order, const QString& name, const QString& marks = {}) {
  Node x;
  x.book = 2;
  x.id = id;
  x.parent = 7;
  x.order = order;
  x.name = name;
  x.marks = marks;
  return x;
}

Rows nodeRows(const std::vector<Node>& list) {
  Rows r;
  for (const Node& x : list) r.push_back(row(x));
  return r;
}

const QString kAdded = QStringLiteral("追加=data;");

struct Files {
  Rows parties, sides, targetParties, targetSides;
  std::vector<Node> source, target, other;
};

class Kind17Test : public TreeTest {
 protected:
  // upd.mdb holds the source parties, sides, hierarchy T146 and, unless withTwin is false, an
  // empty T246. std.mdb holds the other side's T246, and usr.mdb is the target. Recordsets 40 and
  // 41 read the source party tables, and 60 and 61 the target's. Leaving T246 out makes the
  // opening fail.
  void files(const Files& f, bool withTwin = true) {
    std::vector<Table> upd = {{partyDef(), f.parties},
                              {partySideDef(), f.sides},
                              {hierarchyDef("T146"), nodeRows(f.source)}};
    if (withTwin) upd.push_back({hierarchyDef("T246"), {}});
    ASSERT_NO_FATAL_FAILURE(openFile(kUpdDb, "upd.mdb", upd));
    ASSERT_NO_FATAL_FAILURE(
        openFile(kOtherDb, "std.mdb", {{hierarchyDef("T246"), nodeRows(f.other)}}));
    ASSERT_NO_FATAL_FAILURE(openFile(kTargetDb, "usr.mdb",
                                     {{partyDef(), f.targetParties},
                                      {partySideDef(), f.targetSides},
                                      {hierarchyDef("T146"), nodeRows(f.target)}}));
    ASSERT_NO_FATAL_FAILURE(openTable("T130", 40, kUpdDb));
    ASSERT_NO_FATAL_FAILURE(openTable("T131", 41, kUpdDb));
    ASSERT_NO_FATAL_FAILURE(openTable("T130", 60, kTargetDb));
    ASSERT_NO_FATAL_FAILURE(openTable("T131", 61, kTargetDb));
  }
  int run(int inttiku, int intmode = 201) {
    // book starts at 10000000, the first party id copied; the copy stops at the next kind's range,
    // as the 20000001 row shows.
    qint32 book = 10000000;
    return m200mnt_17("upd.mdb", kUpdDb, 17, twin, src, other, tgt, book, path("std.mdb"),
                      path("usr.mdb"), kOtherDb, kTargetDb, inttiku, intmode);
  }
  // The target's top nodes of book 2 as "name order marks", in Key00 order.
  QStringList tops() const {
    QStringList out;
    for (const QString& line : nodes(kTargetDb, "T146")) {
      const QStringList f = line.split('/');
      // Fields 5, 3 and 6 of a node row are its name, order and marks.
      out << f[5] + ' ' + f[3] + ' ' + f[6];
    }
    return out;
  }
  bool anyOwnSlotOpen() const {
    // These slots are checked after each run to see that m200mnt_17 closed them, even on failure.
    // isSet is tested before isOpen.
    for (const int slot : {130, 140, 150, 160}) {
      if (g().rsSlot[slot].isSet() && g().rsSlot[slot].isOpen()) return true;
    }
    return false;
  }
};

TEST_F(Kind17Test, ADistrictFileChangesNothingAndAnUnknownOneIsWarned) {
  const Files f{{{10000001, 5, "p"}}, {}, {}, {}, {top(10001, 1, "N")}, {}, {top(10005, 1, "o")}};
  ASSERT_NO_FATAL_FAILURE(files(f));
  // inttiku -1 changes nothing, and inttiku 5 only shows the warning box. Target and other files
  // keep their rows.
  EXPECT_EQ(run(-1), 0);
  EXPECT_EQ(run(5), 0);
  EXPECT_EQ(boxTexts(),
            QStringList({"予期しない select 文です。[vqmm200] 21 (m200mnt_17) inttiku = 5"}));
  EXPECT_TRUE(rows(kTargetDb, "T130").isEmpty());
  EXPECT_TRUE(nodes(kTargetDb, "T146").isEmpty());
  EXPECT_EQ(nodes(kOtherDb, "T246").size(), 1);
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(Kind17Test, PartiesAreCopiedFromTheRangeStartUpToTheNextKind) {
  Files f;
  // 9999999 lies below the range and 20000001 belongs to the next kind, so neither is copied.
  // 10000002 keeps the target's nonzero 123 rather than 12, while 10000003 had 0 and takes 13.
  // Only the side rows with L001 0 arrive, replacing "old side". A party without a side is still
  // copied.
  f.parties = {{9999999, 1, "below"},
               {10000001, 11, "no side"},
               {10000002, 12, "kept id"},
               {10000003, 13, "zero id"},
               {20000001, 21, "kind 18"}};
  f.sides = {{10000002, 0, "s2"}, {10000003, 0, "s3"}, {10000003, 1, "other key"}};
  f.targetParties = {{10000002, 123, "old"}, {10000003, 0, "old"}};
  f.targetSides = {{10000002, 0, "old side"}};
  ASSERT_NO_FATAL_FAILURE(files(f));
  EXPECT_EQ(run(0), 0);
  EXPECT_EQ(rows(kTargetDb, "T130"),
            QStringList({"10000001,11,no side", "10000002,123,kept id", "10000003,13,zero id"}));
  EXPECT_EQ(rows(kTargetDb, "T131"), QStringList({"10000002,0,s2", "10000003,0,s3"}));
  EXPECT_TRUE(log().isEmpty());
  EXPECT_FALSE(anyOwnSlotOpen());
}

TEST_F(Kind17Test, NewTopNodesFollowTheAddedOnesBeforeTheFirstStandardNode) {
  for (const bool withAdded : {true, false}) {
    SCOPED_TRACE(withAdded);
    restart();
    Files f;
    f.source = {top(10001, 1, "N1"), top(10002, 2, "N2")};
    f.target = {top(10010, 10000, "S")};
    if (withAdded) f.target.push_back(top(10020, 5, "A", kAdded));
    ASSERT_NO_FATAL_FAILURE(files(f));
    EXPECT_EQ(run(0), 0);
    // With the added node A it is renumbered 1 and N1 and N2 follow at 2 and 3. Without it they
    // take 1 and 2. The standard node S keeps 10000 either way.
    if (withAdded) {
      EXPECT_EQ(tops(),
                QStringList({"S 10000 ", "A 1 追加=data;", "N1 2 追加=data;", "N2 3 追加=data;"}));
    } else {
      EXPECT_EQ(tops(), QStringList({"S 10000 ", "N1 1 追加=data;", "N2 2 追加=data;"}));
    }
    EXPECT_TRUE(log().isEmpty());
  }
}

TEST_F(Kind17Test, WithoutAStandardTopNodeTheNewOnesCountFromOne) {
  Files f;
  f.source = {top(10001, 1, "N1"), top(10002, 2, "N2")};
  ASSERT_NO_FATAL_FAILURE(files(f));
  EXPECT_EQ(run(0), 0);
  EXPECT_EQ(tops(), QStringList({"N1 1 追加=data;", "N2 2 追加=data;"}));
}

TEST_F(Kind17Test, TheOtherSidesAddedNodesGoOnceARun) {
  Files f;
  // The other file's book-2 nodes above 9999 are removed unless strRunMark[16] is '*'. The
  // built-in 9999 and the book-3 node always stay.
  f.other = {top(9999, 1, "built-in"), top(10000, 2, "a"), top(10005, 3, "b")};
  Node otherBook = top(10001, 1, "c");
  otherBook.book = 3;
  f.other.push_back(otherBook);
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked);
    restart();
    ASSERT_NO_FATAL_FAILURE(files(f));
    if (marked) g().strRunMark[16] = QLatin1Char('*');
    EXPECT_EQ(run(0), 0);
    QStringList ids;
    for (const QString& line : nodes(kOtherDb, "T246")) ids << line.section('/', 0, 1);
    EXPECT_EQ(ids, marked ? QStringList({"2/9999", "2/10000", "2/10005", "3/10001"})
                          : QStringList({"2/9999", "3/10001"}));
  }
}

TEST_F(Kind17Test, SameNamedTopNodesAreMatchedBeforeTheWalk) {
  Files f;
  f.source = {top(10001, 1, "N1"), top(10002, 2, "N2")};
  f.target = {top(10050, 1, "N1", kAdded), top(10010, 10000, "S")};
  ASSERT_NO_FATAL_FAILURE(files(f));
  g().ProKubu = 3;
  EXPECT_EQ(run(0, 201), 0);
  // Edition 3 keeps the list: N1 stays as installed and only N2 is added.
  EXPECT_EQ(g().strNodeList, QStringLiteral("\r10001\r"));
  EXPECT_EQ(tops(), QStringList({"S 10000 ", "N1 1 追加=data;", "N2 2 追加=data;"}));
}

TEST_F(Kind17Test, AFailedOpeningEndsTheCallAndClosesWhatWasOpened) {
  Files f;
  f.source = {top(10001, 1, "N1")};
  ASSERT_NO_FATAL_FAILURE(files(f, false));
  // The missing T246 is logged as an opening failure naming upd.mdb. The call returns -1 with its
  // own slots closed and no hierarchy rows written.
  EXPECT_EQ(run(0), -1);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records.at(0), QStringLiteral("1|ｵｰﾌﾟﾝ|upd.mdb|T246"));
  EXPECT_FALSE(anyOwnSlotOpen());
  EXPECT_TRUE(nodes(kTargetDb, "T146").isEmpty());
}

TEST_F(Kind17Test, AFailedRowCopyIsLoggedAndTheHierarchyLeftAlone) {
  Files f;
  f.parties = {{10000001, 11, "p"}};
  f.source = {top(10001, 1, "N1")};
  ASSERT_NO_FATAL_FAILURE(files(f));
  // The target's party tables are reopened read-only, so the copy fails. The record ends with
  // usr.mdb's path and T130, and the hierarchy is not touched.
  ASSERT_NO_FATAL_FAILURE(reopenReadOnly(kTargetDb, {{"T130", 60}, {"T131", 61}}));
  EXPECT_EQ(run(0), -1);
  const QStringList records = log();
  ASSERT_FALSE(records.isEmpty());
  EXPECT_TRUE(records.at(0).endsWith(QStringLiteral("|") + path("usr.mdb") + "|T130"));
  EXPECT_NE(g().intMainteErr, 0);
  EXPECT_FALSE(anyOwnSlotOpen());
  EXPECT_TRUE(nodes(kTargetDb, "T146").isEmpty());
}

}  // namespace
}  // namespace treetest
