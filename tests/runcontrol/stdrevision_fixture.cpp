#include "stdrevision_fixture.h"

#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"

#include "common/callees.h"
#include "common/registry.h"
#include "common/state.h"

#include "db/db.h"
#include "lha/lha.h"
#include "os/files.h"
#include "sample/databases.h"
#include "sample/datadump.h"
#include "sample/hierarchy.h"
#include "sample/tables.h"
#include "settings/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace vqmtest {
namespace {

const QString kSetText = "00230013.txt";  // data version 23, table version 13

// A detail code of the breakdown kind: its class letter A, numbered in its file (class Z).
QString code(int n) { return "AZ0" + QStringLiteral("%1").arg(n, 20, 10, QChar('0')) + "0000"; }

// A detail row of book 0 owned by a node.
QVariantList detailOf(int n, qint32 node) {
  QVariantList row = sample::detail(0, code(n));
  row[2] = QString::number(node);
  return row;
}

db::TableDef described(db::TableDef def, int updateNo, const QString& title) {
  def.properties.push_back({"Description", sample::description(updateNo, 1, title)});
  return def;
}

// The breakdown hierarchy (内訳表): every file of the kind holds both sides, T146/T144 and
// T246/T244, but the kind reads and writes only its user-side pair, whatever the file.
void addKindTables(db::Database& d, const std::vector<QVariantList>& nodes,
                   const std::vector<QVariantList>& details) {
  for (const QString side : {"T1", "T2"}) {
    d.createTable(described(sample::hierarchyTableDef(side + "46"), 12, "内訳表"));
    d.createTable(described(sample::detailTableDef(side + "44"), 12, "内訳表明細"));
  }
  sample::addRows(d, "T246", nodes);
  sample::addRows(d, "T244", details);
}

void withFile(const QString& file, const QString& password,
              const std::function<void(db::Database&)>& work) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, password);
  work(d);
  ws.close();
}

// A hierarchy file of the breakdown kind for the standard side, of data version 23: nodes
// below the top of book 0 (parent 7) and their detail rows in the user-side pair, the
// standard-side pair empty.
void hierarchyUpdate(const QString& file, const QString& password,
                     const std::vector<QVariantList>& nodes,
                     const std::vector<QVariantList>& details, bool withDetails = true) {
  QFile::remove(file);
  sample::createDatabase(file, password, {sample::dataTableDef(), sample::dataLockTableDef()});
  withFile(file, password, [&](db::Database& d) {
    sample::addRows(d, "Data", {{"書出_内訳表_標準", QString(), 23, "内訳表"}});
    d.createTable(sample::hierarchyTableDef("T146"));
    d.createTable(sample::detailTableDef("T144"));
    d.createTable(sample::hierarchyTableDef("T246"));
    sample::addRows(d, "T246", nodes);
    if (!withDetails) return;
    d.createTable(sample::detailTableDef("T244"));
    sample::addRows(d, "T244", details);
  });
}

// The set's archive made anew from the staged data file, with the text entry that names its
// data and table versions.
void packSet(const QString& archive, const QString& stage, const QString& text) {
  QString error;
  ASSERT_TRUE(os::writeCp932Lines(stage + "/" + text, {"標準改訂 0023"}, &error))
      << error.toStdString();
  QFile::remove(archive);
  lha::addFile(archive, stage + "/vq標準.mdb");
  lha::addFile(archive, stage + "/" + text);
}

// The CD's set unpacked into the stage folder, changed by `change` and packed again with the
// text entry.
void restage(const QString& archive, const QString& stage, const QString& text,
             const std::function<void(db::Database&)>& change) {
  QDir().mkpath(stage);
  {
    lha::Unpacker unpacker(archive);
    unpacker.unpack("vq標準.mdb", stage + "/vq標準.mdb");
  }
  if (change) withFile(stage + "/vq標準.mdb", testPassword("B"), change);
  packSet(archive, stage, text);
}

// The maker's list names the rebuilt archive by its own length, or it is never due.
void listByLength(const sample::Layout& l, const QString& archive) {
  withFile(l.suppliedList(), testPassword("W"), [&](db::Database& d) {
    d.execute("UPDATE T000 SET L001 = ? WHERE M013 = ?",
              {QFileInfo(archive).size(), QFileInfo(archive).fileName()});
  });
}

const std::vector<QVariantList> kNodes = {sample::node(0, 20001, 7, 1, "ｺﾝｸﾘｰﾄ工")};
const std::vector<QVariantList> kDetails = {detailOf(2, 20001)};

}  // namespace

void StdRevisionTest::SetUp() {
  RunTest::SetUp();
  const sample::Layout& l = layout();
  settings::Store store(l.locations());
  // The escape backup takes the standard data too.
  store.SaveSetting("VQ", "Mainte.Shosai", "HyoKai.BackDatb", "1");
  const QString pwB = testPassword("B");
  const QString pwC = testPassword("C");

  // The new set of the CD, with the kind's tables.
  const QString archive = l.standardSetDir() + "/vq標準.lzh";
  restage(archive, path("stage"), kSetText, [](db::Database& d) {
    addKindTables(d, {sample::node(0, 10000, 7, 1, "土工")}, {detailOf(1, 10000)});
  });
  listByLength(l, archive);

  // The installed files know the kind's tables.
  withFile(l.stdFile(), pwB, [](db::Database& d) { addKindTables(d, {}, {}); });
  withFile(l.userFile(), pwC, [](db::Database& d) { addKindTables(d, {}, {}); });

  // The CD's added files: only the hierarchy file.
  QFile::remove(l.addedDir() + "/基礎単価追加01.mdb");
  QFile::remove(l.addedDir() + "/単価表追加01.mdb");
  hierarchyUpdate(hierarchyFile(), pwB, kNodes, kDetails);
  sample::addListedFiles(l.suppliedList(), testPassword("W"),
                         {{"基礎単価改訂01.mdb", "追加/00/", QDateTime(QDate(2024, 6, 1), QTime()),
                           QFileInfo(hierarchyFile()).size()}});

  // The version-up program has finished whenever it is polled.
  clock->onSleep = [](int) { vqm::SaveSetting(vqm::regApp(), "mainte", "Mainte.verflg", "1"); };
  // Every routine of the run is the real one.
  vqm::g().callees = vqm::RunCallees{};
  before = dump();
}

QString StdRevisionTest::hierarchyFile() const {
  return layout().addedDir() + "/基礎単価改訂01.mdb";
}

void StdRevisionTest::secondCd() const {
  QFile::remove(layout().standardSetDir() + "/vq標準.lzh");
  hierarchyUpdate(hierarchyFile(), testPassword("B"),
                  {kNodes[0], sample::node(0, 20002, 7, 2, "舗装工")},
                  {kDetails[0], detailOf(3, 20002)});
}

void StdRevisionTest::nextRevision() const {
  const QString archive = layout().standardSetDir() + "/vq標準.lzh";
  restage(archive, path("next"), "00230015.txt", {});
  relist(layout(), {archive});
}

QString StdRevisionTest::renumberUsersItem() const {
  QString code;
  withFile(layout().userFile(), testPassword("C"), [&](db::Database& d) {
    const db::QueryResult rows = d.query("SELECT A000 FROM T214");
    ASSERT_EQ(rows.rows.size(), 1U);
    code = rows.rows[0][0].toString();
  });
  // The next branch of the same item.
  const QString renumbered = code.left(code.size() - 4) + "0002";
  const QString archive = layout().standardSetDir() + "/vq標準.lzh";
  restage(archive, path("renumbered"), kSetText, [&](db::Database& d) {
    EXPECT_EQ(d.execute("UPDATE T114 SET A000 = ? WHERE A000 = ?", {renumbered, code}), 1);
  });
  listByLength(layout(), archive);
  return renumbered;
}

void StdRevisionTest::damageHierarchyFile() const {
  hierarchyUpdate(hierarchyFile(), testPassword("B"), kNodes, kDetails, false);
}

QList<QByteArray> StdRevisionTest::escapedBytes() const {
  return {contents(layout().stdFile()), contents(layout().userFile())};
}

}  // namespace vqmtest
