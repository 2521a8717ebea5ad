#include "check_fixture.h"

#include "support/db_fixture.h"

#include "appliers/makeuserdel.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"

namespace {

using db::FieldType;
using sample::field;
using sample::index;
using vqm::g;

// The caller's incoming item table.
const QString kItemDescription = QStringLiteral("0014      0001 項目");
const QString kUpdating = QStringLiteral("更新中...");
const QString kRemoving = QStringLiteral("ﾕｰｻﾞ歩掛削除中");
const QString kRefused = QStringLiteral("SQL 文に誤りがあります。refused");

db::TableDef subTable(const QString& name, int updateNo) {
  return sample::describedTable(
      sample::table(name,
                    {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                     field("L001", FieldType::Long), field("C000", FieldType::Currency)},
                    {index("Key00", {"L000", "A000", "L001"})}),
      updateNo, 1, QStringLiteral("歩掛"));
}

// Item 1 is "A" in the incoming data and "T" on the target side; its neighbours must stay.
const std::vector<QVariantList> kIncoming = {
    {1, "A", 1, 10}, {1, "A", 2, 20}, {1, "B", 1, 30}, {2, "A", 1, 40}};
const std::vector<QVariantList> kStandard = {{0, "T", 1, 700}, {1, "T", 1, 100}, {1, "T", 2, 200},
                                             {1, "T", 3, 300}, {1, "U", 1, 500}, {2, "T", 1, 600}};
const std::vector<QVariantList> kUser = {
    {1, "T", 1, 1000}, {1, "T", 2, 2000}, {1, "U", 1, 3000}, {2, "T", 1, 4000}};

const QStringList kStandardBefore = {"0|T|1|700", "1|T|1|100", "1|T|2|200",
                                     "1|T|3|300", "1|U|1|500", "2|T|1|600"};
const QStringList kStandardAfter = {"0|T|1|700", "1|T|1|10", "1|T|2|20", "1|U|1|500", "2|T|1|600"};
const QStringList kUserBefore = {"1|T|1|1000", "1|T|2|2000", "1|U|1|3000", "2|T|1|4000"};
const QStringList kUserAfter = {"1|U|1|3000", "2|T|1|4000"};

const QString kStandardText = QStringLiteral("0012      0001 歩掛");
const QString kUserText = QStringLiteral("0012      0001 歩掛");

class MakeuserdelTest : public appliertest::SlotTest {
 protected:
  // The sub-table of the code in the incoming database (slot 20), the standard file (slot 11)
  // and, under "T2" + code, the user file (slot 12).
  void prepare(const QString& code, const std::vector<QVariantList>& incoming = kIncoming) {
    std_ = "T1" + code;
    user_ = "T2" + code;
    openDatabase(vqm::slotDiff, "0013.mdb", {subTable(std_, 13)});
    openDatabase(vqm::slotStd, "vq標準.mdb", {subTable(std_, 12)});
    openDatabase(vqm::slotUser, "ﾕｰｻﾞｰ.mdb", {subTable(user_, 12)});
    addRows(vqm::slotDiff, std_, incoming);
    addRows(vqm::slotStd, std_, kStandard);
    addRows(vqm::slotUser, user_, kUser);
    openTable(vqm::slotDiff, vqm::slotDiff, std_);
    openTable(vqm::slotStd, vqm::slotStd, std_);
    openTable(vqm::slotUser, vqm::slotUser, user_);
  }

  void run(int mode, int removal = 1, int namesOnly = 0) {
    vqm::makeuserdel(mode, 1, "A", "T", namesOnly, removal, kItemDescription);
  }

  // A delete of the table's rows in this database fails, as a write the file refuses; the
  // record routine hands on the engine's text (kRefused).
  void refuseDeletes(int dbslot, const QString& table) {
    g().dbSlot[dbslot].execute("CREATE TRIGGER refuse BEFORE DELETE ON " + table +
                               " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }

  QString removedRecord() const {
    return "0|" + path("ﾕｰｻﾞｰ.mdb") + "|" + user_ + "|T|ﾕｰｻﾞ歩掛削除||0";
  }
  QString header() const {
    return kUpdating + "^0013.mdb[" + std_ + "] → vq標準.mdb[" + std_ + "]";
  }

  QString std_;
  QString user_;
};

struct RemovalCase {
  const char* name;
  QString code;
  int mode;
  int removal;
  bool removes;
};

class RemovalTest : public MakeuserdelTest, public ::testing::WithParamInterface<RemovalCase> {};

// The standard side always takes the item's incoming rows under the target code; user rows go
// only for the labour-rate sub-tables in a differential update when the item asks for it.
TEST_P(RemovalTest, ReplacesTheItemAndRemovesUserRowsOnlyWhenAsked) {
  const RemovalCase& c = GetParam();
  prepare(c.code);
  run(c.mode, c.removal);
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(rows(vqm::slotStd, std_), kStandardAfter);
  EXPECT_EQ(description(vqm::slotStd, std_), "0013      0001 歩掛");
  EXPECT_EQ(rows(vqm::slotDiff, std_).size(), kIncoming.size());
  if (c.removes) {
    EXPECT_EQ(rows(vqm::slotUser, user_), kUserAfter);
    EXPECT_EQ(description(vqm::slotUser, user_), "0012 0013 0001 歩掛");
    EXPECT_EQ(records(), QStringList({removedRecord(), removedRecord()}));
  } else {
    EXPECT_EQ(rows(vqm::slotUser, user_), kUserBefore);
    EXPECT_EQ(description(vqm::slotUser, user_), kUserText);
    EXPECT_EQ(records(), QStringList());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RemovalTest,
                         ::testing::Values(RemovalCase{"Code53", "53", 0, 1, true},
                                           RemovalCase{"Code63", "63", 0, 1, true},
                                           RemovalCase{"NoRemovalAsked", "53", 0, 0, false},
                                           RemovalCase{"StandardRevision", "53", 1, 1, false},
                                           RemovalCase{"UnitPriceRevision", "63", 2, 1, false},
                                           RemovalCase{"OtherSubTable", "52", 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The deletion and removal walks show the incoming code, the addition the target code; each
// walk shows the row that ends it too, except the addition, which tests before it shows.
TEST_F(MakeuserdelTest, ProgressNamesTheIncomingCodeWhileDeletingAndTheTargetWhileAdding) {
  prepare("53");
  run(0);
  const QString deleting = header() + "^A/" + kUpdating;
  const QString removing = kRemoving + "^A/" + kRemoving;
  const QString adding = header() + "^T/" + kUpdating;
  EXPECT_EQ(progressTexts(), QStringList({deleting, deleting, deleting, deleting, removing,
                                          removing, removing, adding, adding}));

  clearRecords();
  prepare("53");
  run(0, 0);
  EXPECT_EQ(progressTexts().count(removing), 1);
}

TEST_F(MakeuserdelTest, NamesOnlyItemChangesNoRowAndTakesTheItemTablesNumber) {
  prepare("53");
  run(0, 1, 1);
  EXPECT_EQ(rows(vqm::slotStd, std_), kStandardBefore);
  EXPECT_EQ(rows(vqm::slotUser, user_), kUserBefore);
  EXPECT_EQ(description(vqm::slotStd, std_), "0014      0001 歩掛");
  EXPECT_EQ(description(vqm::slotUser, user_), kUserText);
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(progressTexts(), QStringList());
}

TEST_F(MakeuserdelTest, NoIncomingRowsForTheItemLeaveBothSidesAlone) {
  prepare("53", {{1, "B", 1, 30}, {2, "A", 1, 40}});
  run(0);
  EXPECT_EQ(rows(vqm::slotStd, std_), kStandardBefore);
  EXPECT_EQ(rows(vqm::slotUser, user_), kUserBefore);
  EXPECT_EQ(description(vqm::slotStd, std_), "0013      0001 歩掛");
  EXPECT_EQ(description(vqm::slotUser, user_), kUserText);
  EXPECT_EQ(records(), QStringList());
}

// T178 and T182 have no user twin: slot 12 keeps the caller's user item table, whose text is
// read and written back as it was.
TEST_F(MakeuserdelTest, SubTableWithoutUserTwinLeavesTheUserTableAsItWas) {
  for (const QString code : {"78", "82"}) {
    SCOPED_TRACE(code.toStdString());
    clearRecords();
    prepare(code);
    db::TableDef item = sample::itemTableDef("T274");
    item.properties.push_back({"Description", "0012      0003 項目"});
    openDatabase(vqm::slotUser, "ﾕｰｻﾞｰ.mdb", {item});
    openTable(vqm::slotUser, vqm::slotUser, "T274");
    run(0);
    EXPECT_EQ(g().intMainteErr, 0);
    EXPECT_EQ(rows(vqm::slotStd, std_), kStandardAfter);
    EXPECT_EQ(description(vqm::slotStd, std_), "0013      0001 歩掛");
    EXPECT_EQ(description(vqm::slotUser, "T274"), "0012      0003 項目");
    EXPECT_EQ(records(), QStringList());
  }
}

// A failed deletion stops the run: the item's other rows stay, nothing is added, and the
// standard side keeps its number so that the update is applied again.
TEST_F(MakeuserdelTest, FailedStandardDeletionStopsTheRun) {
  prepare("53");
  refuseDeletes(vqm::slotStd, std_);
  run(0);
  EXPECT_EQ(g().intMainteErr, -4);
  EXPECT_EQ(rows(vqm::slotStd, std_), kStandardBefore);
  EXPECT_EQ(rows(vqm::slotUser, user_), kUserBefore);
  EXPECT_EQ(description(vqm::slotStd, std_), kStandardText);
  EXPECT_EQ(description(vqm::slotUser, user_), kUserText);
  EXPECT_EQ(records(),
            QStringList{"0|" + path("vq標準.mdb") + "|T153|T|ﾚｺｰﾄﾞの削除|" + kRefused + "|1"});
}

// A failed removal is stamped all the same, and the user text is written although the run
// stops.
TEST_F(MakeuserdelTest, FailedRemovalStillStampsTheUserTable) {
  prepare("53");
  refuseDeletes(vqm::slotUser, user_);
  run(0);
  EXPECT_EQ(g().intMainteErr, -4);
  EXPECT_EQ(rows(vqm::slotStd, std_),
            QStringList({"0|T|1|700", "1|U|1|500", "2|T|1|600"}));  // deleted, none added
  EXPECT_EQ(rows(vqm::slotUser, user_), kUserBefore);
  EXPECT_EQ(description(vqm::slotStd, std_), kStandardText);
  EXPECT_EQ(description(vqm::slotUser, user_), "0012 0013 0001 歩掛");
  EXPECT_EQ(records(),
            QStringList{"0|" + path("ﾕｰｻﾞｰ.mdb") + "|T253|T|ﾚｺｰﾄﾞの削除|" + kRefused + "|1"});
}

TEST_F(MakeuserdelTest, CancelDuringTheDeletionKeepsTheRestAndAddsNothing) {
  prepare("53");
  g().events.addBeforeYield([] { g().intCancel = 1; });
  run(0);
  EXPECT_EQ(rows(vqm::slotStd, std_),
            QStringList({"0|T|1|700", "1|T|2|200", "1|T|3|300", "1|U|1|500", "2|T|1|600"}));
  EXPECT_EQ(rows(vqm::slotUser, user_), kUserBefore);
  EXPECT_EQ(description(vqm::slotStd, std_), kStandardText);
  EXPECT_EQ(description(vqm::slotUser, user_), kUserText);
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(g().intMainteErr, 0);
}

}  // namespace
