// The user base-price and rental-price files: the first installation with its free-space
// test, the rebuild of the data sets an update file carries, and their registration in S000.

#include "prices_fixture.h"

#include "hierarchy_parts/m200updprice.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vqm;
using namespace pricetest;

namespace {

const QString kFile = QStringLiteral("ﾕｰｻﾞｰ単価.mdb");
const QString kNoSpace =
    QStringLiteral("ディスクの空き容量が足りません。空き容量を増やしてから実行してください。");

// The two kinds: the "data" key of a data set, its table, the registration prefix and title.
struct Kind {
  bool base;
  QString prefix;
  QString id1, id2;
  QString table;
  QString reg;
  QString title;
  QString spaceAction;
  QString key(const QString& id) const { return prefix + "_" + id + "_ﾕｰｻﾞｰ"; }
  QString name(const QString& id) const { return table + id; }
  int run(const QString& folder, const QString& target) const {
    return base ? M200UpdKiso(folder, kFile, slotUpdUser, target)
                : M200UpdSonryo(folder, kFile, slotUpdUser, target);
  }
};

const Kind kBase{true,    "基礎", "202404_0000001", "202410_0000002",
                 "T210_", "X210", "ﾕｰｻﾞｰ基礎単価",  "基礎単価更新"};
const Kind kRental{false,   "損料", "2024_001",      "2025_002",
                   "T220_", "X220", "ﾕｰｻﾞｰ損料単価", "損料単価更新"};

db::TableDef setDef(const QString& name, bool described = true) {
  db::TableDef t = sample::priceTableDef(name);
  t.fields[2].properties.push_back({"Description", "名称"});
  if (described) t.properties.push_back({"Description", sample::description(3, 1, name)});
  return t;
}

QVariantList dataRow(const QString& key, const QString& note) { return {key, note, 1, kNull}; }
QVariantList price(qint32 l, const QString& code, const QString& name) {
  return {l, code, name, 100, kNull};
}

class PriceFileTest : public PriceTest {
 protected:
  void SetUp() override {
    PriceTest::SetUp();
    QDir().mkpath(path("upd"));
    QDir().mkpath(path("data"));
    const QString sys = path("VQSYS.MDB");
    QFile::remove(sys);
    vqmtest::createSysDb(sys, vqmtest::testPassword("S"));
    ProcessState& s = g();
    s.dbSlot[slotSys] = s.workspace->openDatabase(sys, false, false, vqmtest::testPassword("S"));
    s.rsSlot[slotSys] = s.dbSlot[slotSys].openRecordset("S000");
    s.rsSlot[slotSys].setIndex("Key02");
  }
  QString folder() const { return path("upd") + "/"; }
  QString target() const { return path("data") + "/"; }
  QString userFile() const { return target() + kFile; }
  void registrations(const std::vector<QStringList>& rows) {
    db::Recordset& rs = g().rsSlot[slotSys];
    for (const QStringList& r : rows) dbtest::addRow(rs, {r[0], r[1], r[2], r[3], 0});
  }
  QStringList s000() const { return rowsOf(slotSys, "S000"); }
  QString s000Row(const QString& key, const QString& title, const QString& table) const {
    return key + "," + title + "," + userFile() + "," + table + ",-";
  }
};

// The update file of two data sets of a kind, with a "data" row of another kind and one that
// sorts before them.
void updateFile(const QString& file, const Kind& k, const Kind& other) {
  build(file, slotUpdUser,
        {{sample::dataTableDef(),
          {dataRow("AAA", "first"), dataRow(k.key(k.id1), "new 1"),
           dataRow(k.prefix + "_" + k.id2 + "_標準", "no user key"),
           dataRow(other.key(other.id1), "other kind")}},
         {setDef(k.name(k.id1)), {price(1, "a", "new a"), price(2, "b", "new b")}},
         {setDef(k.name(k.id2)), {price(1, "z", "new z")}}});
}

TEST_F(PriceFileTest, AFirstInstallationNeedsMoreRoomThanTheFile) {
  for (const int spare : {0, 1}) {
    updateFile(folder() + kFile, kBase, kRental);
    const qint64 length = QFileInfo(folder() + kFile).size();
    g().callees.diskfree = [&](const QString& p) {
      EXPECT_EQ(p, target());
      return length + spare;
    };
    g().blnTankaChange = false;
    EXPECT_EQ(kBase.run(folder(), target()), spare == 0 ? -1 : 0) << spare;
    if (spare == 0) {
      EXPECT_EQ(vqmtest::logRecords("I001, M010, A010, A011, M011"),
                QStringList({"1|基礎単価更新|" + kFile + "||" + kNoSpace}));
      EXPECT_FALSE(QFileInfo::exists(userFile()));
      EXPECT_TRUE(s000().isEmpty());
      EXPECT_EQ(g().intMainteErr, -1);
      EXPECT_FALSE(g().blnTankaChange);
    } else {
      EXPECT_TRUE(log().isEmpty());
      EXPECT_EQ(rowsIn(userFile(), slotUserTanka, kBase.name(kBase.id1)),
                QStringList({"1,a,new a,100,-", "2,b,new b,100,-"}));
      EXPECT_EQ(s000(),
                QStringList({s000Row("X21000000", "ﾕｰｻﾞｰ基礎単価00000", kBase.name(kBase.id1)),
                             s000Row("X21000001", "ﾕｰｻﾞｰ基礎単価00001", kBase.name(kBase.id2))}));
      EXPECT_TRUE(g().blnTankaChange);
    }
    restart();
  }
}

// The user price file holds an older copy of the first set, a set the update does not carry, a
// table named like a link and registrations numbered 00000 and 00002 (the first set's, under
// another case and file).
TEST_F(PriceFileTest, TheCarriedSetsAreRebuiltAndTheNewOnesRegisteredInTheFreeNumbers) {
  for (const Kind* kp : {&kBase, &kRental}) {
    const Kind& k = *kp;
    const Kind& other = k.base ? kRental : kBase;
    updateFile(folder() + kFile, k, other);
    db::TableDef old = sample::priceTableDef(k.name(k.id1));
    old.fields.pop_back();
    build(userFile(), slotUserTanka,
          {{sample::dataTableDef(), {dataRow(k.key(k.id1), "old 1"), dataRow("ZZZ", "kept")}},
           {old, {{1, "a", "old a", 5}, {3, "c", "old c", 5}}},
           {setDef(k.name("kept")), {price(9, "k", "kept")}},
           {setDef(k.name(k.id1) + "c"), {price(8, "l", "like a link")}}});
    registrations({{k.reg + "00000", "x", "/elsewhere/other.mdb", k.name(k.id1).toLower()},
                   {k.reg + "00002", "x", "/elsewhere/other.mdb", "T299"}});
    g().blnTankaChange = false;
    EXPECT_EQ(k.run(folder(), target()), 0);
    EXPECT_TRUE(log().isEmpty()) << log().join("\n").toStdString();
    EXPECT_EQ(rowsIn(userFile(), slotUserTanka, k.name(k.id1)),
              QStringList({"1,a,new a,100,-", "2,b,new b,100,-"}));
    EXPECT_EQ(rowsIn(userFile(), slotUserTanka, k.name(k.id2)), QStringList({"1,z,new z,100,-"}));
    EXPECT_EQ(rowsIn(userFile(), slotUserTanka, k.name("kept")), QStringList({"9,k,kept,100,-"}));
    EXPECT_EQ(rowsIn(userFile(), slotUserTanka, k.name(k.id1) + "c"),
              QStringList({"8,l,like a link,100,-"}));
    // Only the set's own "data" row: the second set's key does not end in the user mark.
    EXPECT_EQ(rowsIn(userFile(), slotUserTanka, "data"),
              QStringList({"ZZZ,kept,1,-", k.key(k.id1) + ",new 1,1,-"}));
    {
      db::Workspace ws;
      db::Database d = ws.openDatabase(userFile(), false, true, vqmtest::testPassword("C"));
      const QString name = k.name(k.id1);
      EXPECT_EQ(d.property(name, "", "Description").toString(), sample::description(3, 1, name));
      EXPECT_EQ(d.property(name, "A010", "Description").toString(), "名称");
      EXPECT_EQ(d.tableDef(name).indexes.size(), 2u);
      ws.close();
    }
    EXPECT_EQ(s000(),
              QStringList({k.reg + "00000,x,/elsewhere/other.mdb," + k.name(k.id1).toLower() + ",0",
                           s000Row(k.reg + "00001", k.title + "00001", k.name(k.id2)),
                           k.reg + "00002,x,/elsewhere/other.mdb,T299,0"}));
    EXPECT_TRUE(g().blnTankaChange);
    EXPECT_EQ(g().rsSlot[slotSys].index(), "Key02");
    EXPECT_FALSE(g().dbSlot[slotUserTanka].isOpen());
    EXPECT_FALSE(g().dbSlot[slotUpdUser].isOpen());
    restart();
  }
}

TEST_F(PriceFileTest, AnUpdateFileWithoutSetsOfTheKindChangesNothing) {
  build(folder() + kFile, slotUpdUser,
        {{sample::dataTableDef(), {dataRow(kRental.key(kRental.id1), "other kind")}}});
  build(userFile(), slotUserTanka, {{sample::dataTableDef(), {}}});
  EXPECT_EQ(kBase.run(folder(), target()), 0);
  EXPECT_TRUE(log().isEmpty());
  EXPECT_TRUE(s000().isEmpty());
  EXPECT_FALSE(g().blnTankaChange);
}

// A set whose table cannot be made again (the update's table has no description) ends the
// call with the error: the user price file keeps its old table and nothing is registered.
TEST_F(PriceFileTest, ASetThatCannotBeRebuiltKeepsTheOldTable) {
  build(folder() + kFile, slotUpdUser,
        {{sample::dataTableDef(), {dataRow(kBase.key(kBase.id1), "new")}},
         {setDef(kBase.name(kBase.id1), false), {price(1, "a", "new a")}}});
  build(userFile(), slotUserTanka,
        {{sample::dataTableDef(), {}}, {setDef(kBase.name(kBase.id1)), {price(7, "o", "old")}}});
  try {
    kBase.run(folder(), target());
    ADD_FAILURE() << "no error";
  } catch (const text::RuntimeError& e) {
    EXPECT_EQ(e.number(), db::kErrPropertyNotFound);
  }
  EXPECT_EQ(rowsIn(userFile(), slotUserTanka, kBase.name(kBase.id1)),
            QStringList({"7,o,old,100,-"}));
  EXPECT_TRUE(s000().isEmpty());
  EXPECT_FALSE(g().dbSlot[slotUserTanka].isOpen());
  EXPECT_FALSE(g().dbSlot[slotUpdUser].isOpen());
}

// The user price file has no "data": its open fails and is recorded once, by that step (the
// file itself closes as it should); nothing is rebuilt or registered.
TEST_F(PriceFileTest, AFailedStepIsRecordedOnceAndNothingIsRegistered) {
  updateFile(folder() + kFile, kBase, kRental);
  build(userFile(), slotUserTanka, {{setDef(kBase.name(kBase.id1)), {price(7, "o", "old")}}});
  EXPECT_EQ(kBase.run(folder(), target()), -1);
  EXPECT_EQ(log(), QStringList("1|ｵｰﾌﾟﾝ|" + kFile + "|data|"));
  EXPECT_FALSE(g().dbSlot[slotUserTanka].isOpen());
  EXPECT_EQ(rowsIn(userFile(), slotUserTanka, kBase.name(kBase.id1)),
            QStringList({"7,o,old,100,-"}));
  EXPECT_TRUE(s000().isEmpty());
  EXPECT_NE(g().intMainteErr, 0);
}

}  // namespace
