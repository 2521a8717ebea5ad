// Clearing the initial values of the user's unit-price patterns after a unit-price revision.

#include "syssettings/m000sys.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include "sys_fixture.h"

#include <QFile>

namespace {

using db::FieldType;
using vqm::g;

// Start and end records of this step, with status 0 in every test that expects them.
const QString kStarted = "2||||単価ﾊﾟﾀｰﾝ初期値ｸﾘｱ 開始||0";
const QString kEnded = "2||||単価ﾊﾟﾀｰﾝ初期値ｸﾘｱ 終了||0";

class TanClrTest : public systest::SysTest {
 protected:
  void SetUp() override {
    SysTest::SetUp();
    // The user file lives under the test's path; the step's records name it by strUserFile.
    g().strUserFile = path("vqﾕｰｻﾞｰ.mdb");
  }

  // The user file with T230 holding one row per number, each with its flag set.
  void userFile(const QList<int>& numbers, bool withFlag = true) {
    // T230 is keyed on L000; leaving out L001 gives a table whose flag cannot be written.
    std::vector<db::FieldDef> fields = {sample::field("L000", FieldType::Long),
                                        sample::field("A010", FieldType::Text, 50)};
    if (withFlag) fields.push_back(sample::field("L001", FieldType::Long));
    createFile(g().strUserFile, "C",
               {sample::table("T230", fields, {sample::index("Key00", {"L000"})})});
    std::vector<QVariantList> rows;
    for (const int no : numbers) {
      // Every row starts with its flag at 1, so a 0 afterwards can only come from the step.
      rows.push_back(withFlag ? QVariantList{no, "ﾊﾟﾀｰﾝ", 1} : QVariantList{no, "ﾊﾟﾀｰﾝ"});
    }
    addRows(g().strUserFile, "C", "T230", rows);
  }

  // "L000=L001" of every row.
  QStringList flags() {
    db::Workspace ws;
    // Opened with the "C" test password, the one createFile was given.
    db::Database d = ws.openDatabase(g().strUserFile, false, true, vqmtest::testPassword("C"));
    QStringList out;
    for (const QVariantList& row : d.query("SELECT L000, L001 FROM T230 ORDER BY L000").rows) {
      out << row.at(0).toString() + "=" + row.at(1).toString();
    }
    d.close();
    return out;
  }

  void expectClosed() {
    EXPECT_FALSE(g().rsSlot[vqm::slotUser].isOpen());
    EXPECT_FALSE(g().dbSlot[vqm::slotUser].isOpen());
  }
};

TEST_F(TanClrTest, ClearsExactlyThePatternRowsAtTheEdgesOfTheirRange) {
  // Only numbers from 100000 to 9999999 inclusive are cleared: 99999 and 10000000, just outside,
  // keep 1, as do 5 and 12345678.
  userFile({5, 99999, 100000, 100001, 9999999, 10000000, 12345678});

  vqm::M000TanClr();

  EXPECT_EQ(flags(), QStringList({"5=1", "99999=1", "100000=0", "100001=0", "9999999=0",
                                  "10000000=1", "12345678=1"}));
  EXPECT_EQ(records(), QStringList({kStarted, kEnded}));
  EXPECT_EQ(g().intMainteErr, 0);
  expectClosed();
  EXPECT_EQ(g().panel.Check7(2).value(), 0);  // untouched
}

TEST_F(TanClrTest, WithoutPatternRowsNothingChangesAndTheRunIsStillLogged) {
  for (const QList<int>& numbers : {QList<int>{}, QList<int>{99999}, QList<int>{10000000}}) {
    SCOPED_TRACE(numbers.size());
    // The log and the user file are rebuilt for each case: an empty T230, one row below the range
    // and one above it.
    g().dbSlot[vqm::slotLog].execute("DELETE FROM T000");
    QFile::remove(g().strUserFile);
    userFile(numbers);

    vqm::M000TanClr();

    for (const QString& row : flags()) EXPECT_TRUE(row.endsWith("=1")) << row.toStdString();
    EXPECT_EQ(records(), QStringList({kStarted, kEnded}));
    EXPECT_EQ(g().intMainteErr, 0);
    expectClosed();
  }
}

TEST_F(TanClrTest, ACancelledRunWritesNothing) {
  userFile({100000});
  // With intCancel set, the step writes not even its start record and changes no flag.
  g().intCancel = 1;

  vqm::M000TanClr();

  EXPECT_EQ(flags(), QStringList({"100000=1"}));
  EXPECT_TRUE(records().isEmpty());
}

TEST_F(TanClrTest, AMissingFileOrTableIsLoggedAndNothingIsLeftOpen) {
  vqm::M000TanClr();  // no user file at all

  QStringList got = records();
  ASSERT_EQ(got.size(), 3);
  EXPECT_EQ(got[0], kStarted);
  // With no file, the record names it with code -10 and a message after "=", which the length
  // check below proves non-empty; intMainteErr becomes -10.
  EXPECT_TRUE(got[1].startsWith("2|" + g().strUserFile + "|||ｵｰﾌﾟﾝ|-10=")) << got[1].toStdString();
  EXPECT_TRUE(got[1].endsWith("|1"));
  EXPECT_GT(got[1].size(), ("2|" + g().strUserFile + "|||ｵｰﾌﾟﾝ|-10=|1").size());
  EXPECT_EQ(got[2], kEnded);
  EXPECT_EQ(g().intMainteErr, -10);

  g().intMainteErr = 0;
  g().dbSlot[vqm::slotLog].execute("DELETE FROM T000");
  // A file without T230 gives code -11 with T230 in the table field.
  createFile(g().strUserFile, "C",
             {sample::table("T999", {sample::field("L000", FieldType::Long)},
                            {sample::index("Key00", {"L000"})})});

  vqm::M000TanClr();

  got = records();
  ASSERT_EQ(got.size(), 3);
  EXPECT_TRUE(got[1].startsWith("2|" + g().strUserFile + "|T230||ｵｰﾌﾟﾝ|-11="))
      << got[1].toStdString();
  EXPECT_EQ(got[2], kEnded);
  EXPECT_EQ(g().intMainteErr, -11);
  expectClosed();
}

TEST_F(TanClrTest, ARowThatCannotBeWrittenIsLoggedAndTheWalkGoesOn) {
  // A T230 without the flag field: each pattern row fails alone.
  userFile({99999, 100000, 200000, 10000000}, false);

  vqm::M000TanClr();

  // Only 100000 and 200000 are in range, so two failed records; the walk goes on past the first
  // failure, and intMainteErr ends at -14.
  const QString failed = "2||||単価ﾊﾟﾀｰﾝ初期値ｸﾘｱ|書き込み失敗|1";
  EXPECT_EQ(records(), QStringList({kStarted, failed, failed, kEnded}));
  EXPECT_EQ(g().intMainteErr, -14);
  expectClosed();
}

}  // namespace
