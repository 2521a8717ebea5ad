/*
 * Tests m200Prepare on the files that PathTest::open builds. They cover the removal of district
 * nodes from the target, the opening of each kind's side tables from position 3 on, kind 6's work
 * tables, the learning tables, a missing side table, and an unexpected inttiku value. Table-driven
 * tests call restart before each case, so every case starts from fresh files and a fresh call.
 */
#include "path_fixture.h"

#include "hierarchy_core/m200path.h"

#include "common/slots.h"
#include "common/state.h"

#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

namespace pathtest {

using namespace vqm;

class PrepTest : public PathTest {};

// With kind 3, book 1 is both the first and the last book. Only on a first district file does book
// 1's row with data after its mark go. The row with an empty mark, the row with Null, and book 2's
// row always stay.
TEST_F(PrepTest, DistrictNodesOfTheBookGoOnTheFirstDistrictFileOfTheKindOnly) {
  struct Case {
    const char* what;
    int inttiku;
    bool applied;  // a file of the kind was applied earlier in the program run
    QStringList left;
  };
  const QStringList all = {"1,10000,7,1,0,2024-04-01,2099-12-31,district,代理店=data;",
                           "1,10001,7,2,0,2024-04-01,2099-12-31,empty mark,代理店=;",
                           "1,10002,7,3,0,2024-04-01,2099-12-31,standard,-",
                           "2,10000,7,1,0,2024-04-01,2099-12-31,book 2,代理店=data;"};
  const std::vector<Case> cases = {
      {"first district file", -1, false, {all[1], all[2], all[3]}},
      {"second district file", -1, true, all},
      {"added data", 0, false, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    // Position 2 of the run mark set to '*' stands for an earlier application in this run, which
    // leaves every row in place.
    if (c.applied) g().strRunMark[2] = QLatin1Char('*');
    open(3, c.inttiku, 0,
         {{"T256",
           {node(1, 10000, 7, 1, "district", "代理店=data;"),
            node(1, 10001, 7, 2, "empty mark", "代理店=;"), node(1, 10002, 7, 3, "standard"),
            node(2, 10000, 7, 1, "book 2", "代理店=data;")}}});
    m200Prepare(call);
    EXPECT_EQ(targetRows("T256"), c.left);
    EXPECT_EQ(call.lngErr, 0);
    EXPECT_EQ(log(), QStringList());
  }
}

TEST_F(PrepTest, TheKindsSideTablesAreOpenedAtPositionThreeOn) {
  struct Case {
    int kind;
    int intmode;
    QStringList tables;
  };
  // A kind without side tables leaves intSideMax at 0. Otherwise intSideMax is 2 plus the count:
  // kind 6 in mode 206 opens four tables at positions 3 to 6, so it gives 6. Kind 12 runs on the
  // default tables of kindTables.
  const std::vector<Case> cases = {
      {1, 201, {}},
      {2, 0, {}},
      {4, 0, {}},
      {8, 0, {}},
      {12, 0, {}},
      {3, 0, {"T250", "T251"}},
      {6, 206, {"T250", "T251", "T252", "T253"}},
      {6, 106, {"T150", "T151", "T152", "T153"}},
      {7, 0, {"T260", "T261", "T262", "T263"}},
      {7, 101, {"T160", "T161", "T162", "T163"}},
      {10, 0, {"T282"}},
  };
  for (const Case& c : cases) {
    // The trace value joins kind and mode; kind 6 in mode 206 shows 6206.
    SCOPED_TRACE(c.kind * 1000 + c.intmode);
    restart();
    open(c.kind, 0, c.intmode, {});
    m200Prepare(call);
    EXPECT_EQ(call.lngErr, 0) << call.strErrMsg.toStdString();
    EXPECT_EQ(call.intSideMax, c.tables.isEmpty() ? 0 : 2 + c.tables.size());
    QStringList opened;
    for (int i = 3; i <= call.intSideMax; ++i) {
      // Each side position opens the same table name on the source side and on the target side.
      EXPECT_EQ(call.tblSrc[i], call.tblTarget[i]);
      EXPECT_EQ(g().rsSlot[call.rsSrc[i]].name(), call.tblSrc[i]);
      EXPECT_EQ(g().rsSlot[call.rsTarget[i]].name(), call.tblTarget[i]);
      opened << call.tblTarget[i];
    }
    EXPECT_EQ(opened, c.tables);
    EXPECT_EQ(log(), QStringList());
  }
}

TEST_F(PrepTest, KindSixMakesOnlyTheMissingWorkTableAndOpensTheExtraTables) {
  // The link database starts with C253 holding one row, so only C254 is missing.
  open(6, -1, 206, {}, {}, {{"C253", {side(0, "DZ1", 1, 25)}}});
  m200Prepare(call);
  EXPECT_EQ(call.lngErr, 0) << call.strErrMsg.toStdString();
  EXPECT_EQ(g().rsSlot[slotLearn].name(), "T352");
  EXPECT_EQ(g().rsSlot[slotLink].name(), "C253");
  EXPECT_EQ(g().rsSlot[16].name(), "C254");
  // The existing work table keeps its row; the new one has the user file's detail structure
  // and, in the link database, no description of its own.
  EXPECT_EQ(linkRows("C253"), QStringList({"0,DZ1,1,25,-"}));
  const db::TableDef made = g().dbSlot[slotLink].tableDef("C254");
  QStringList fields;
  for (const db::FieldDef& f : made.fields) fields << f.name;
  EXPECT_EQ(fields, QStringList({"L000", "A000", "A004", "L003", "D000", "D001", "I000", "M900"}));
  EXPECT_FALSE(g().dbSlot[slotLink].hasProperty("C254", QString(), "Description"));
  EXPECT_EQ(log(), QStringList());
}

TEST_F(PrepTest, KindSevenOpensItsLearningTable) {
  open(7, 0, 0, {});
  m200Prepare(call);
  EXPECT_EQ(call.lngErr, 0);
  EXPECT_EQ(g().rsSlot[slotLearn].name(), "T362");
}

// T250 is kind 3's first side table at position 3, so the failed opening leaves position 4
// unopened. Error 3078 reaches both lngErr and intMainteErr, and the log gets one record naming
// the file and the table.
TEST_F(PrepTest, AMissingSideTableIsLoggedAndEndsTheOpening) {
  open(3, 0, 0, {});
  ASSERT_NO_FATAL_FAILURE(dropUpdateTable("T250"));
  m200Prepare(call);
  EXPECT_EQ(call.lngErr, 3078);
  EXPECT_EQ(g().intMainteErr, 3078);
  ASSERT_EQ(log().size(), 1);
  EXPECT_TRUE(log()[0].startsWith("1|ｵｰﾌﾟﾝ|")) << log()[0].toStdString();
  EXPECT_TRUE(log()[0].endsWith("|upd.mdb|T250|")) << log()[0].toStdString();
  EXPECT_FALSE(g().rsSlot[call.rsSrc[4]].isSet());
}

// An inttiku of 5 is neither -1 nor 0: a warning box shows the value, and the target rows are left
// alone.
TEST_F(PrepTest, AnUnknownDistrictValueWarnsAndSkipsTheCleanUp) {
  open(3, 5, 0, {{"T256", {node(1, 10000, 7, 1, "district", "代理店=data;")}}});
  m200Prepare(call);
  EXPECT_EQ(boxTexts(),
            QStringList({"予期しない select 文です。[vqmm200] 10 (m200mnt) inttiku  = 5"}));
  EXPECT_EQ(targetRows("T256").size(), 1);
}

}  // namespace pathtest
