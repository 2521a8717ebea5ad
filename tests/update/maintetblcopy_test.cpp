#include "tables_fixture.h"

#include "update/maintetblcopy.h"
#include "update/sabnopendb.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"
#include "support/db_fixture.h"

#include <memory>

namespace {

using updatetest::keyedTable;
using updatetest::TableSpec;
using vqm::g;

QString desc(int updateNo, int kindBits, const QString& title = "単価") {
  return sample::description(updateNo, kindBits, title);
}

const std::vector<QVariantList> kOldRows{{1, "old1"}, {2, "old2"}, {3, "old3"}};
const QStringList kOld{"1,old1", "2,old2", "3,old3"};

class MainteTblCopyTest : public updatetest::TablesTest {
 protected:
  // The incoming differential database 0013.mdb and the installed standard file, each with
  // T170, open in slots 20 and 11 as the differential run leaves them.
  void open(const TableSpec& incoming, const QString& targetDesc,
            const std::vector<TableSpec>& moreTargetTables = {}) {
    std::vector<TableSpec> target{{keyedTable("T170"), targetDesc, kOldRows}};
    target.insert(target.end(), moreTargetTables.begin(), moreTargetTables.end());
    incoming_ = makeFile("0013.mdb", "B", {incoming});
    makeFile("標準.mdb", "B", target);
    int err = 0;
    QString msg;
    vqm::sabnopendb(incoming_, vqm::slotDiff, 2, true, err, false, msg);
    vqm::rsopen("T170", vqm::slotDiff, vqm::slotDiff, err, false, msg);
    vqm::dbopen(path("標準.mdb"), vqm::slotStd, false, err, false, msg);
    vqm::rsopen("T170", vqm::slotStd, vqm::slotStd, err, false, msg);
    ASSERT_EQ(err, 0) << msg;
  }

  void run() { vqm::maintetblcopy(0, 70, incoming_); }

  QStringList rows() const { return rowsOf(vqm::slotStd, "T170"); }
  QString description() const { return descriptionOf(vqm::slotStd, "T170"); }

  // The incoming table is where the driver left it.
  static void expectIncomingOpen() {
    EXPECT_TRUE(g().dbSlot[vqm::slotDiff].isOpen());
    ASSERT_TRUE(g().rsSlot[vqm::slotDiff].isOpen());
    EXPECT_EQ(g().rsSlot[vqm::slotDiff].name(), "T170");
    EXPECT_EQ(g().rsSlot[vqm::slotDiff].index(), "Key00");
  }

  QString incoming_;
};

// A newer update meant for the table replaces its rows and its whole Description (the title
// too), an empty incoming table included; nothing is recorded.
TEST_F(MainteTblCopyTest, NewerUpdateReplacesRowsAndDescription) {
  struct Case {
    std::vector<QVariantList> rows;
    QStringList expected;
  };
  for (const Case& c :
       std::vector<Case>{{{{2, "new2"}, {5, "new5"}}, {"2,new2", "5,new5"}}, {{}, {}}}) {
    restart();
    ASSERT_NO_FATAL_FAILURE(
        open({keyedTable("T170"), desc(13, 6, "新しい表題"), c.rows}, desc(12, 3, "古い表題")));
    run();
    EXPECT_EQ(rows(), c.expected);
    EXPECT_EQ(description(), desc(13, 6, "新しい表題"));
    EXPECT_EQ(records(), QStringList());
    EXPECT_EQ(g().intMainteErr, 0);
    expectIncomingOpen();
  }
}

// An update already applied (equal or lower number) or meant for other kinds is passed over
// with its record, both records when both tests fail; the table keeps everything.
TEST_F(MainteTblCopyTest, UpdatesNotDueAreRecordedAndChangeNothing) {
  struct Case {
    int number;
    int kind;
    QStringList records;
  };
  const QString serial =
      "0|%1|T170|差分連番|[0013.mdb]差分連番%2 [標準.mdb]差分連番0012 "
      "既に差分がかかっている為、更新の必要はありませんでした。|1";
  const QString kind = "0|||更新種類|[差分ﾃﾞｰﾀ更新種類番号4] [更新先の更新種類番号3]|1";
  const std::vector<Case> cases{{12, 1, {serial.arg("%1", "0012")}},
                                {11, 2, {serial.arg("%1", "0011")}},
                                {13, 4, {kind}},
                                {12, 4, {serial.arg("%1", "0012"), kind}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number * 100 + c.kind);
    restart();
    ASSERT_NO_FATAL_FAILURE(
        open({keyedTable("T170"), desc(c.number, c.kind), {{9, "new"}}}, desc(12, 3)));
    run();
    QStringList expected;
    for (const QString& r : c.records) expected << QString(r).replace("%1", incoming_);
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(rows(), kOld);
    EXPECT_EQ(description(), desc(12, 3));
    EXPECT_EQ(g().intMainteErr, 0);
    expectIncomingOpen();
  }
}

// Rows the table cannot take (a duplicate key, a field it lacks) fail the replacement after the
// old rows were deleted: the old rows and Description stay, the failure is recorded and stops
// the run.
TEST_F(MainteTblCopyTest, FailureInTheMiddleKeepsTheOldTable) {
  db::TableDef unkeyed = keyedTable("T170");
  unkeyed.indexes = {dbtest::index("Key00", {"L000"})};
  db::TableDef wider = keyedTable("T170");
  wider.fields.push_back(sample::field("A099", db::FieldType::Text, 5));
  struct Case {
    db::TableDef def;
    std::vector<QVariantList> rows;
    int error;
  };
  for (const Case& c :
       std::vector<Case>{{unkeyed, {{1, "a"}, {1, "b"}}, 3022}, {wider, {{1, "a", "x"}}, 3075}}) {
    restart();
    ASSERT_NO_FATAL_FAILURE(open({c.def, desc(13, 3), c.rows}, desc(12, 3)));
    run();
    EXPECT_EQ(rows(), kOld);
    EXPECT_EQ(description(), desc(12, 3));
    const QStringList r = records();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].startsWith("0|||ﾌｧｲﾙ操作|ｺｰﾄﾞ=" + QString::number(c.error) + " 内容="))
        << r[0];
    EXPECT_EQ(g().intMainteErr, c.error);
    expectIncomingOpen();
  }
}

// A linked table that an interrupted run left (T171c) goes with the replacement; tables of the
// user's whose names merely end in "c" stay.
TEST_F(MainteTblCopyTest, OnlyTheRunsLeftoverHelperTablesAreRemoved) {
  const std::vector<TableSpec> more{{keyedTable("T171c"), "", {}},
                                    {keyedTable("T300c"), "", {}},
                                    {keyedTable("Calc"), "", {{1, "mine"}}}};
  ASSERT_NO_FATAL_FAILURE(open({keyedTable("T170"), desc(13, 3), {{4, "new"}}}, desc(12, 3), more));
  run();
  EXPECT_EQ(rows(), QStringList{"4,new"});
  const db::Database& d = g().dbSlot[vqm::slotStd];
  EXPECT_FALSE(d.hasTable("T171c"));
  EXPECT_TRUE(d.hasTable("T300c"));
  EXPECT_EQ(rowsOf(vqm::slotStd, "Calc"), QStringList{"1,mine"});
  EXPECT_EQ(g().intMainteErr, 0);
}

// A cancel while the replacement runs keeps the old table whole.
TEST_F(MainteTblCopyTest, CancelKeepsTheOldTable) {
  for (const int at : {1, 2}) {
    restart();
    ASSERT_NO_FATAL_FAILURE(open({keyedTable("T170"), desc(13, 3), {{4, "new"}}}, desc(12, 3)));
    auto yields = std::make_shared<int>(0);
    g().events.addBeforeYield([yields, at] {
      if (++*yields == at) g().intCancel = -1;
    });
    run();
    EXPECT_EQ(rows(), kOld);
    EXPECT_EQ(description(), desc(12, 3));
    EXPECT_EQ(records(), QStringList());
    expectIncomingOpen();
  }
}

}  // namespace
