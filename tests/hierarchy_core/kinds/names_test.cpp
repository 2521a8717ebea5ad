// The name and auto-load kinds (27, 28) on T400 of the other data file, and the pattern kinds
// (31, 32) handed to their routine.

#include "kind_fixture.h"

#include "hierarchy_core/m200branches.h"

#include "common/sibling.h"
#include "common/slots.h"
#include "common/state.h"

using namespace vqm;
using namespace kindtest;

namespace {

db::TableDef t400() {
  using db::FieldType;
  return dbtest::table(
      "T400",
      {dbtest::field("A000", FieldType::Text, 50), dbtest::field("L003", FieldType::Long),
       dbtest::field("M010", FieldType::Memo), dbtest::field("M900", FieldType::Memo)},
      {dbtest::index("Key00", {"A000", "L003"}, true)});
}

const QString kMark = "代理店=data;";

class NamesTest : public KindTest {
 protected:
  void openNames(int kind, const Rows& source, const Rows& target, int inttiku = -1) {
    open(kind, slotOther, {{t400(), source}}, {{t400(), target}});
    call.inttiku = inttiku;
  }
};

TEST_F(NamesTest, TheFirstNameFileClearsDistrictMarksAndReplacesTheAliasRows) {
  const Rows target = {
      {"!旧名", 1, "v", "代理店=data;x=1;"},  // sorts before "0": loses its mark too
      {"ｴｲﾘｱｽ関数", 1, "old", kMark},         // district alias: goes
      {"ｴｲﾘｱｽ関数", 2, "old", kNull},         // replaced by the incoming row of its key
      {"ｴｲﾘｱｽ関数", 4, "old", kNull},         // stays
      {"週休補正区分", 1, "v", kMark},        // keeps its mark
      {"単位", 1, "v", "x=1;代理店=data;"},   // loses its mark
  };
  const Rows source = {
      {"ｴｲﾘｱｽ関数", 2, "new", kNull},
      {"ｴｲﾘｱｽ関数", 3, "new", "y=2;"},
      {"週休補正区分", 2, "new", kNull},  // passed over
  };
  struct Case {
    int inttiku;
    bool applied;
    QStringList rows;
  };
  // Names in code-point order: "!" before the kanji, the half-width kana last.
  const Case cases[] = {
      {-1,
       false,
       {"!旧名,1,v,x=1;", "単位,1,v,x=1;", "週休補正区分,1,v,代理店=data;",
        "ｴｲﾘｱｽ関数,2,new,代理店=data;", "ｴｲﾘｱｽ関数,3,new,y=2;代理店=data;", "ｴｲﾘｱｽ関数,4,old,-"}},
      // Added data clears the marks the same way, but brings its rows unmarked.
      {0,
       false,
       {"!旧名,1,v,x=1;", "単位,1,v,x=1;", "週休補正区分,1,v,代理店=data;", "ｴｲﾘｱｽ関数,2,new,-",
        "ｴｲﾘｱｽ関数,3,new,y=2;", "ｴｲﾘｱｽ関数,4,old,-"}},
      // A later file of the run only replaces.
      {-1,
       true,
       {"!旧名,1,v,代理店=data;x=1;", "単位,1,v,x=1;代理店=data;", "週休補正区分,1,v,代理店=data;",
        "ｴｲﾘｱｽ関数,1,old,代理店=data;", "ｴｲﾘｱｽ関数,2,new,代理店=data;",
        "ｴｲﾘｱｽ関数,3,new,y=2;代理店=data;", "ｴｲﾘｱｽ関数,4,old,-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inttiku << " " << c.applied);
    restart();
    openNames(27, source, target, c.inttiku);
    if (c.applied) markApplied(27);
    m200Names(call);
    EXPECT_EQ(call.lngErr, 0);
    EXPECT_EQ(rows(0), c.rows);
    EXPECT_EQ(log(), QStringList());
  }
}

TEST_F(NamesTest, AnUnknownDataClassIsWarnedAboutAndBringsItsRowsUnmarked) {
  openNames(27, {{"ｴｲﾘｱｽ関数", 1, "new", kNull}}, {}, 3);
  m200Names(call);
  EXPECT_EQ(rows(0), QStringList{"ｴｲﾘｱｽ関数,1,new,-"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm200] 7 (m200mnt) inttiku  = 3");
}

TEST_F(NamesTest, TheFirstAutoLoadFileReplacesTheBlockAndLaterFilesReplaceTheirKeys) {
  const Rows target = {
      {"その他", 1, "v", kNull},      {"自動読込A", 1, "old", kNull},
      {"自動読込B", 1, "old", kMark}, {"自動読込B", 2, "old", kNull},
      {"自動", 1, "v", kNull},
  };
  struct Case {
    bool applied;
    Rows source;
    QStringList rows;
  };
  const Case cases[] = {
      {false,
       {{"自動読込B", 1, "new", kNull},
        {"自動読込C", 1, "new", kNull},
        {"自動読込D", 1, "x", kNull}},
       {"その他,1,v,-", "自動,1,v,-", "自動読込B,1,new,-", "自動読込C,1,new,-", "自動読込D,1,x,-"}},
      // A file without the block still empties the target's block.
      {false, {{"その他", 9, "x", kNull}}, {"その他,1,v,-", "自動,1,v,-"}},
      // A later file of the run: rows of the same key are replaced, the others stay.
      {true,
       {{"自動読込B", 1, "new", kNull}, {"自動読込C", 1, "new", kNull}},
       {"その他,1,v,-", "自動,1,v,-", "自動読込A,1,old,-", "自動読込B,1,new,-", "自動読込B,2,old,-",
        "自動読込C,1,new,-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.applied);
    restart();
    openNames(28, c.source, target);
    if (c.applied) markApplied(28);
    m200Names(call);
    EXPECT_EQ(call.lngErr, 0);
    EXPECT_EQ(rows(0), c.rows);
    EXPECT_EQ(log(), QStringList());
  }
}

TEST_F(NamesTest, AFailedWriteIsLoggedWithItsFileAndEndsTheBranch) {
  // Each first write deletes or changes a row of the target file.
  struct Case {
    int kind;
    bool applied;
  };
  for (const Case& c : {Case{27, false}, Case{27, true}, Case{28, false}, Case{28, true}}) {
    SCOPED_TRACE(c.kind);
    restart();
    openNames(c.kind, {{"ｴｲﾘｱｽ関数", 1, "n", kNull}, {"自動読込A", 1, "n", kNull}},
              {{"ｴｲﾘｱｽ関数", 1, "o", kMark}, {"自動読込A", 1, "o", kNull}});
    if (c.applied) markApplied(c.kind);
    reopenTargetReadOnly();
    m200Names(call);
    EXPECT_NE(call.lngErr, 0);
    const QStringList records = log();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].startsWith("1|更新失敗|")) << records[0].toStdString();
    EXPECT_TRUE(records[0].endsWith("|" + targetPath() + "|T400|"));
  }
}

TEST_F(NamesTest, AFailedAddNamesTheLinkDatabase) {
  openNames(28, {{"自動読込A", 1, "n", kNull}}, {});
  markApplied(28);
  reopenTargetReadOnly();
  m200Names(call);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|新規失敗|")) << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|" + call.linkFile + "|T400|"));
}

// The pattern routine's result does not end the call: a district file without its header
// brings nothing of the kind and leaves the run's error clear, so that a file of all kinds goes
// on; a routine that failed (no answer from the component) leaves its failure in the run's
// error, which ends the call after the branch.
TEST_F(NamesTest, APatternKindLeavesTheCallToTheRunsError) {
  using db::FieldType;
  const db::TableDef header = dbtest::table(
      "T280",
      {dbtest::field("L000", FieldType::Long), dbtest::field("D000", FieldType::Date),
       dbtest::field("D001", FieldType::Date), dbtest::field("A000", FieldType::Text, 30),
       dbtest::field("I000", FieldType::Integer), dbtest::field("M010", FieldType::Memo)},
      {dbtest::index("Key00", {"L000", "D000", "D001", "A000", "I000"}, true)});
  struct Case {
    const char* name;
    Rows source;
    int mainteErr;
  };
  const Case cases[] = {
      {"no header", {}, 0},
      {"no answer", {{2, day(1997, 1, 1), day(2099, 12, 31), "Cyouhyou", 0, "NEW"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    setComponentCall([](const QString&, const ComponentTexts&, ComponentTexts&, ComponentError&) {
      return false;
    });
    open(31, slotUser, {{header, c.source}, {t400(), {}}}, {{header, {}}, {t400(), {}}});
    call.inttiku = -1;
    m200Names(call);
    EXPECT_EQ(call.lngErr, 0);
    EXPECT_EQ(g().intMainteErr, c.mainteErr);
  }
}

}  // namespace
