/*
 * Tests s000tbl, which creates a new table in the database of one slot from the structure of a
 * table in another slot's database. It copies fields with their attributes and descriptions, the
 * indexes, and, depending on the target, the table's description. The source file is always
 * src.mdb in slotUser, and the target is opened in slotLink, whether it is the link database or
 * other.mdb. The failure tests check the returned number and text, the box and the beep. A last
 * test covers a target slot that was never opened.
 */
#include "path_fixture.h"

#include "hierarchy_core/s000tbl.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/databases.h"
#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

namespace pathtest {

using namespace vqm;
using db::FieldType;

class S000TblTest : public PathTest {
 protected:
  // The source: a text field that allows empty texts and has a description, a number with a
  // default, a required date; Key00 on one field, Key01 on two (the second descending in
  // the original, which the engine does not keep).
  static db::TableDef source(bool described, bool indexed = true) {
    // Every attribute set below is compared on the copy, so a change here must be matched by the
    // expectations in the tests.
    db::TableDef t = sample::table(
        "S1",
        {sample::field("A000", FieldType::Text, 27), sample::field("L000", FieldType::Long),
         sample::field("D000", FieldType::Date)},
        {});
    t.fields[0].allowZeroLength = true;
    t.fields[0].properties.push_back({"Description", "コード"});
    t.fields[1].defaultValue = "0";
    t.fields[2].required = true;
    if (indexed) {
      t.indexes = {sample::index("Key00", {"A000"}), sample::index("Key01", {"L000", "D000"})};
      t.indexes[1].ignoreNulls = true;
    }
    if (described) t.properties.push_back({"Description", "0001      0001 表"});
    return t;
  }

  // Each file gets the password of the slot it is opened in. err is checked only after both opens.
  void openFiles(const db::TableDef& src, const QString& targetFile,
                 const std::vector<db::TableDef>& existing = {}) {
    vqmtest::createDatabase(path("src.mdb"), vqmtest::testPassword(pwdLetter(slotUser)), {src});
    vqmtest::createDatabase(targetFile, vqmtest::testPassword(pwdLetter(slotLink)), existing);
    int err = 0;
    QString msg;
    dbopen(path("src.mdb"), slotUser, false, err, false, msg);
    dbopen(targetFile, slotLink, false, err, false, msg);
    ASSERT_EQ(err, 0) << msg.toStdString();
  }
};

// The table description is copied only to a database other than the link database, and only when
// the source has one. Field descriptions are copied in every case: A000's description arrives and
// L000, which has none, gets none.
TEST_F(S000TblTest, TheCopyTakesFieldsIndexesAndDescriptions) {
  struct Case {
    const char* what;
    bool described;
    bool toLink;
    bool indexed;
    QString tableDescription;  // "" none
  };
  const std::vector<Case> cases = {
      {"described, other database", true, false, true, "0001      0001 表"},
      {"described, link database", true, true, true, ""},
      {"no description, link database", false, true, true, ""},
      // A source without a description of its own copies none; the table is whole.
      {"no description, other database", false, false, true, ""},
      {"no indexes", true, false, false, "0001      0001 表"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    const QString target = c.toLink ? linkPath() : path("other.mdb");
    ASSERT_NO_FATAL_FAILURE(openFiles(source(c.described, c.indexed), target));
    qint32 erc = 0;
    QString msg = "before";
    s000tbl(slotLink, "C1", slotUser, "S1", erc, true, msg);
    EXPECT_EQ(erc, 0);
    // On success the text passed in comes back unchanged, and no box is shown.
    EXPECT_EQ(msg, "before");
    EXPECT_TRUE(boxes.empty());
    const db::Database& d = g().dbSlot[slotLink];
    const db::TableDef made = d.tableDef("C1");
    ASSERT_EQ(made.fields.size(), 3u);
    EXPECT_EQ(made.fields[0].name, "A000");
    EXPECT_EQ(made.fields[0].type, FieldType::Text);
    EXPECT_EQ(made.fields[0].size, 27);
    EXPECT_TRUE(made.fields[0].allowZeroLength);
    EXPECT_EQ(made.fields[1].defaultValue, "0");
    EXPECT_TRUE(made.fields[2].required);
    EXPECT_EQ(d.property("C1", "A000", "Description").toString(), "コード");
    EXPECT_FALSE(d.hasProperty("C1", "L000", "Description"));
    if (c.indexed) {
      ASSERT_EQ(made.indexes.size(), 2u);
      EXPECT_EQ(made.indexes[1].fields, QStringList({"L000", "D000"}));
      EXPECT_TRUE(made.indexes[1].ignoreNulls);
      // Key00 of the copy is expected to be primary.
      EXPECT_TRUE(made.indexes[0].primary);
    } else {
      EXPECT_TRUE(made.indexes.empty());
    }
    if (c.tableDescription.isEmpty()) {
      EXPECT_FALSE(d.hasProperty("C1", QString(), "Description"));
    } else {
      EXPECT_EQ(d.property("C1", QString(), "Description").toString(), c.tableDescription);
    }
  }
}

// A table that already exists gives number 3 and leaves that table as it was. A missing source
// table gives number 1 and leaves no table behind. In both cases the text is returned and also
// shown once in a box, with one beep.
TEST_F(S000TblTest, AFailedStepGivesItsNumberAndText) {
  struct Case {
    const char* what;
    QString sourceName;
    bool exists;  // the target already has the table
    qint32 erc;
    QString msg;
  };
  const std::vector<Case> cases = {
      {"table exists", "S1", true, 3, "ﾃｰﾌﾞﾙの作成ができませんでした。"},
      {"no source table", "S9", false, 1, "ﾃｰﾌﾞﾙ作成中にｲﾝﾃﾞｯｸｽの作成ができませんでした。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    std::vector<db::TableDef> existing;
    if (c.exists) existing.push_back(sample::table("C1", {sample::field("X", FieldType::Long)}));
    ASSERT_NO_FATAL_FAILURE(openFiles(source(true), path("other.mdb"), existing));
    qint32 erc = 0;
    QString msg = "before";
    s000tbl(slotLink, "C1", slotUser, c.sourceName, erc, true, msg);
    EXPECT_EQ(erc, c.erc);
    EXPECT_EQ(msg, c.msg);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.msg);
    EXPECT_EQ(boxes[0].title, "確認[VQM]");
    EXPECT_EQ(beeps(), 1);
    if (c.exists) {
      EXPECT_EQ(g().dbSlot[slotLink].tableDef("C1").fields.size(), 1u);  // untouched
    } else {
      EXPECT_FALSE(g().dbSlot[slotLink].hasTable("C1"));
    }
  }
}

// slotLink is never opened here. With erc 0 coming in, the call returns 91, appends the engine's
// text to msg and shows no box. With 7 coming in, erc and msg stay as they were and a box reports
// erc = 7.
TEST_F(S000TblTest, AnUnsetTargetLeavesTheEngineErrorOrWarnsOfACallersCode) {
  vqmtest::createDatabase(path("src.mdb"), vqmtest::testPassword(pwdLetter(slotUser)),
                          {source(true)});
  int err = 0;
  QString msg;
  dbopen(path("src.mdb"), slotUser, false, err, false, msg);
  ASSERT_EQ(err, 0);
  qint32 erc = 0;
  msg = "before:";
  s000tbl(slotLink, "C1", slotUser, "S1", erc, false, msg);
  EXPECT_EQ(erc, 91);
  // "before:" is seven characters, so a longer text means something was appended.
  EXPECT_TRUE(msg.startsWith("before:") && msg.size() > 7) << msg.toStdString();
  EXPECT_TRUE(boxes.empty());

  erc = 7;
  msg = "kept";
  s000tbl(slotLink, "C1", slotUser, "S1", erc, false, msg);
  EXPECT_EQ(erc, 7);
  EXPECT_EQ(msg, "kept");
  EXPECT_EQ(boxTexts(), QStringList({"予期しない select 文です。[vqms000] 3 (s000tbl) erc = 7"}));
}

}  // namespace pathtest
