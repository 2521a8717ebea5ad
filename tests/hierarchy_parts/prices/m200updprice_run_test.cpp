// A user base-price update file through the hierarchy update call: installed whole the first
// time, its data set rebuilt the next, registered once.

#include "frame_fixture.h"
#include "prices_fixture.h"

#include "hierarchy_core/m200mnt.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <QFile>

using namespace vqm;

namespace {

// The key of the set's "data" row; kTable names the set's table in both the update and the
// installed file.
const QString kKey = QStringLiteral("基礎_202404_0000001_ﾕｰｻﾞｰ");
const QString kTable = QStringLiteral("T210_202404_0000001");

class PriceRunTest : public frametest::FrameTest {
 protected:
  // A fresh system database with S000 open on Key00, where the set is registered.
  void SetUp() override {
    FrameTest::SetUp();
    const QString sys = path("VQSYS.MDB");
    vqmtest::createSysDb(sys, vqmtest::testPassword("S"));
    ProcessState& s = g();
    s.dbSlot[slotSys] = s.workspace->openDatabase(sys, false, false, vqmtest::testPassword("S"));
    s.rsSlot[slotSys] = s.dbSlot[slotSys].openRecordset("S000");
    s.rsSlot[slotSys].setIndex("Key00");
  }
  // The update file of the set with the rows given.
  QString update(const pricetest::Rows& rows) const {
    // One "data" row for kKey and the set table with the given rows and a Description property.
    db::TableDef set = sample::priceTableDef(kTable);
    set.properties.push_back({"Description", sample::description(3, 1, kTable)});
    const QString file = path("upd/ﾕｰｻﾞｰ基礎.mdb");
    pricetest::build(file, slotUpdUser,
                     {{sample::dataTableDef(), {{kKey, "", 1, pricetest::kNull}}}, {set, rows}});
    return file;
  }
  QString priceFile() const { return path("data/ﾕｰｻﾞｰ基礎.mdb"); }
};

TEST_F(PriceRunTest, AUserBasePriceFileIsInstalledThenRebuiltAndRegisteredOnce) {
  const QString rows[2] = {"1,a,first,100,-", "1,a,second,100,-"};
  for (int round = 0; round < 2; ++round) {
    // Round 0 finds no installed file and installs it whole. Round 1 rebuilds the set from the
    // second update, and S000 holds the same single row both times.
    const QString file = update({{1, "a", round == 0 ? "first" : "second", 100, pricetest::kNull}});
    int pos = 0;
    EXPECT_EQ(run(file, pos), 0) << round;
    EXPECT_EQ(pricetest::rowsIn(priceFile(), slotUserTanka, kTable), QStringList{rows[round]});
    EXPECT_EQ(pricetest::rowsOf(slotSys, "S000"),
              QStringList({"X21000000,ﾕｰｻﾞｰ基礎単価00000," + priceFile() + "," + kTable + ",-"}));
    // No record has a 1 in I001, so no step failed.
    EXPECT_FALSE(log("I001").contains("1")) << log().join("\n").toStdString();
  }
}

}  // namespace
