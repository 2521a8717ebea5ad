// Compaction keeps every row, index and property; salvage copies what a damaged file still has.

#include "support/db_fixture.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

using namespace dbtest;

namespace {

QStringList filesBeside(const QString& path) {
  return QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden);
}

QByteArray contentOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CompactTest : public DbTest {
 protected:
  void SetUp() override {
    db::TableDef kubun =
        table("Kubun",
              {field("A000", db::FieldType::Text, 10), field("L000", db::FieldType::Long),
               field("T", db::FieldType::Date), field("M", db::FieldType::Memo)},
              {index("Key00", {"A000"}, true), index("Key01", {"L000"})});
    kubun.properties = {{"Description", "区分"}};
    kubun.fields[0].properties = {{"Caption", "コード"}};
    kubun.fields[1].defaultValue = "0";
    kubun.indexes[0].primary = true;
    db::TableDef notes = table("Notes", {field("A000", db::FieldType::Text, 50)});
    notes.properties = {{"Description", "メモ"}};
    defs_ = {kubun, notes};

    db::Database d = ws().createDatabase(path("c.mdb"), "old");
    for (const db::TableDef& def : defs_) d.createTable(def);
    db::Recordset rs = d.openRecordset("Kubun");
    const QDateTime base(QDate(2001, 4, 1), QTime(9, 0));
    for (int i = 0; i < 300; ++i)
      addRow(rs, {QString("k%1").arg(i, 4, 10, QChar('0')), i % 7,  // Key01 full of ties
                  i % 5 ? QVariant(base.addDays(i)) : QVariant(),
                  QString("内容%1").arg(i).repeated(i % 40)});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
      if (rs.value("L000").toInt() == 3) rs.deleteRecord();
    db::Recordset n = d.openRecordset("Notes");
    addRow(n, {"ﾒﾓ"});
    for (const db::TableDef& def : defs_) {
      for (const QString& ix : indexNames(def))
        snapshot_[def.name + "/" + ix] = dumpRows(d, def.name, ix);
    }
    d.close();
  }

  static QStringList indexNames(const db::TableDef& def) {
    QStringList names = {""};
    for (const db::IndexDef& i : def.indexes) names << i.name;
    return names;
  }

  void expectSameContent(db::Database& d) {
    EXPECT_EQ(d.integrityCheck(), "ok");
    for (const db::TableDef& def : defs_) {
      expectSameDefinition(def, d.tableDef(def.name));
      for (const QString& ix : indexNames(def)) {
        SCOPED_TRACE((def.name + " walked on " + ix).toStdString());
        EXPECT_EQ(dumpRows(d, def.name, ix), snapshot_[def.name + "/" + ix]);
      }
    }
  }

  std::vector<db::TableDef> defs_;
  std::map<QString, QStringList> snapshot_;
};

TEST_F(CompactTest, CompactionIntoANewFileKeepsEverythingUnderTheNewPassword) {
  EXPECT_EQ(snapshot_["Kubun/"].size(), 257);
  ws().compactDatabase(path("c.mdb"), path("n.mdb"), "old", "new");
  EXPECT_EQ(errorOf([&] { ws().openDatabase(path("n.mdb"), false, true, "old"); }),
            db::kErrWrongPassword);
  db::Database n = ws().openDatabase(path("n.mdb"), false, true, "new");
  expectSameContent(n);
  db::Database c = ws().openDatabase(path("c.mdb"), false, true, "old");
  expectSameContent(c);
}

TEST_F(CompactTest, CompactionInPlaceReplacesTheFile) {
  ws().compactInPlace(path("c.mdb"), "old", "old");
  EXPECT_EQ(filesBeside(path("c.mdb")), QStringList({"c.mdb"}));
  db::Database d = ws().openDatabase(path("c.mdb"), false, false, "old");
  expectSameContent(d);
  d.close();

  ws().compactInPlace(path("c.mdb"), "old", "");
  d = ws().openDatabase(path("c.mdb"), false, false, "");
  expectSameContent(d);
}

TEST_F(CompactTest, FailedCompactionLeavesTheFileUntouched) {
  const QByteArray before = contentOf(path("c.mdb"));
  EXPECT_EQ(errorOf([&] { ws().compactInPlace(path("c.mdb"), "wrong", "new"); }),
            db::kErrWrongPassword);
  EXPECT_EQ(errorOf([&] { ws().compactInPlace(path("gone.mdb"), "old", "new"); }),
            db::kErrFileNotFound);
  EXPECT_EQ(contentOf(path("c.mdb")), before);
  EXPECT_EQ(filesBeside(path("c.mdb")), QStringList({"c.mdb"}));
}

// A compacted or salvaged copy under a new name is for whom the source is: its mode is the
// source's, not that of the private temporary file it was written into.
TEST_F(CompactTest, ACopyUnderANewNameHasTheSourcesMode) {
  ASSERT_EQ(::chmod(QFile::encodeName(path("c.mdb")).constData(), 0640), 0);
  ws().compactDatabase(path("c.mdb"), path("n.mdb"), "old", "old");
  ws().salvageDatabase(path("c.mdb"), path("s.mdb"), "old");
  for (const char* name : {"n.mdb", "s.mdb"}) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(name)).constData(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
  }
}

// A compaction killed midway leaves its temporary file (the name, ".VqmNew-" and six letters
// or digits) and its journal beside the target; the next one into the same target removes
// them. Files of other names stay, also those the old naming rule would have taken.
TEST_F(CompactTest, LeftOverTemporaryFilesAreRemovedAndOthersStay) {
  auto leave = [&](const QString& name) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100000, 'x'));
  };
  for (const char* name : {"c.mdb.VqmNew-a1B2c3", "c.mdb.VqmNew-a1B2c3-journal", "c.New",
                           "c.mdb.VqmNew-a1B2c", "New"}) {
    leave(name);
  }
  ws().compactInPlace(path("c.mdb"), "old", "old");
  EXPECT_EQ(filesBeside(path("c.mdb")),
            QStringList({"c.mdb", "c.mdb.VqmNew-a1B2c", "c.New", "New"}));

  leave("n.mdb.VqmNew-Zz9900");
  ws().compactDatabase(path("c.mdb"), path("n.mdb"), "old", "old");
  EXPECT_EQ(filesBeside(path("c.mdb")),
            QStringList({"c.mdb", "c.mdb.VqmNew-a1B2c", "c.New", "n.mdb", "New"}));
  db::Database n = ws().openDatabase(path("n.mdb"), false, true, "old");
  expectSameContent(n);
  n.close();
  for (const char* name : {"c.mdb.VqmNew-a1B2c", "c.New", "New"}) QFile::remove(path(name));

  // A source under the temporary name of its target is read, never removed.
  ASSERT_TRUE(QFile::rename(path("n.mdb"), path("m.mdb.VqmNew-source")));
  ws().compactDatabase(path("m.mdb.VqmNew-source"), path("m.mdb"), "old", "old");
  EXPECT_EQ(filesBeside(path("c.mdb")), QStringList({"c.mdb", "m.mdb", "m.mdb.VqmNew-source"}));
  db::Database m = ws().openDatabase(path("m.mdb"), false, true, "old");
  expectSameContent(m);
}

// A folder's leftovers go, but never what a live writer holds: a new database still written
// under its temporary name holds its lock file, and another program holds the file that a
// temporary is written for. A link named like a staging folder goes nowhere.
TEST_F(DbTest, LeftoversGoUnlessALiveWriterHoldsThem) {
  auto leave = [&](const QString& name) {
    QDir().mkpath(QFileInfo(path(name)).path());
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("left");
  };
  const QStringList gone = {"a.mdb.VqmNew-k1LLed", "a.mdb.VqmNew-k1LLed-journal",
                            "b.mdb.VqmNew-n0F1le-journal", "a.mdb.VqmRes",
                            "VqBack-Q1w2E3/VqBack.Txt"};
  for (const QString& name : gone) leave(name);
  leave("kept/file");
  ASSERT_TRUE(QFile::link(path("kept"), path("m000txt-AbCdEf")));
  // Written by another workspace, as by another process.
  db::Workspace writer;
  db::Database building = writer.createDatabase(path("list.mdb.VqmNew-b1Ld00"), "pw");
  db::Database held = writer.createDatabase(path("held.mdb"), "pw");
  leave("held.mdb.VqmNew-Hh0000");

  QStringList removed;
  for (const QString& p : ws().removeLeftovers(path("."))) removed << QFileInfo(p).fileName();
  removed.sort();
  EXPECT_EQ(removed, QStringList({"VqBack-Q1w2E3", "a.mdb.VqmNew-k1LLed", "a.mdb.VqmRes",
                                  "b.mdb.VqmNew-n0F1le"}));
  for (const QString& name : gone)
    EXPECT_FALSE(QFileInfo::exists(path(name))) << name.toStdString();
  EXPECT_TRUE(QFileInfo::exists(path("kept/file")));
  EXPECT_TRUE(QFileInfo(path("m000txt-AbCdEf")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(path("list.mdb.VqmNew-b1Ld00")));
  EXPECT_TRUE(QFileInfo::exists(path("held.mdb.VqmNew-Hh0000")));

  // Once the writer is gone, they go too.
  writer.close();
  EXPECT_EQ(ws().removeLeftovers(path(".")).size(), 2);
  EXPECT_FALSE(QFileInfo::exists(path("list.mdb.VqmNew-b1Ld00")));
  EXPECT_FALSE(QFileInfo::exists(path("held.mdb.VqmNew-Hh0000")));
}

// A link that another user put at the folder leads the sweep nowhere: what lies where it leads
// stays, though its names are a killed writer's.
TEST_F(DbTest, LeftoversGoOnlyFromTheFolderTheLinkRuleLeadsTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give a link away";
  ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
  QFile f(path("elsewhere/a.mdb.VqmNew-k1LLed"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ASSERT_TRUE(QFile::link(path("elsewhere"), path("linked")));
  ASSERT_EQ(::lchown(QFile::encodeName(path("linked")).constData(), 65533, 65533), 0);
  EXPECT_EQ(ws().removeLeftovers(path("linked")), QStringList{});
  EXPECT_TRUE(QFileInfo::exists(path("elsewhere/a.mdb.VqmNew-k1LLed")));
  // The runner's own link is followed, as every writer follows it.
  ASSERT_TRUE(QFile::link(path("elsewhere"), path("mine")));
  EXPECT_EQ(ws().removeLeftovers(path("mine")).size(), 1);
  EXPECT_FALSE(QFileInfo::exists(path("elsewhere/a.mdb.VqmNew-k1LLed")));
}

// A row of Big whose memo can be checked against its key.
QString memoOf(int i) { return QString("行%1;").arg(i).repeated(30); }

TEST_F(DbTest, SalvageCopiesEveryReadableTableOfADamagedFile) {
  db::Database d = ws().createDatabase(path("s.mdb"), "pw");
  std::map<QString, QStringList> small;
  for (const QString name : {"Small1", "Small2"}) {
    d.createTable(
        table(name, {field("A000", db::FieldType::Text, 10), field("L000", db::FieldType::Long)},
              {index("Key00", {"A000"}, true)}));
    db::Recordset rs = d.openRecordset(name);
    for (int i = 0; i < 20; ++i) addRow(rs, {QString::number(i), i});
    small[name] = dumpRows(d, name, "");
  }
  // No index, so the last pages of the file hold Big's rows and nothing else.
  d.createTable(
      table("Big", {field("L000", db::FieldType::Long), field("M", db::FieldType::Memo)}));
  db::Recordset big = d.openRecordset("Big");
  const int bigRows = 3000;
  for (int i = 0; i < bigRows; ++i) addRow(big, {i, memoOf(i)});
  d.close();

  {
    QFile f(path("s.mdb"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    ASSERT_GT(f.size() / pageSize, 100);
    ASSERT_TRUE(f.seek((f.size() / pageSize * 3 / 4) * pageSize + 100));
    f.write(QByteArray(2000, '\xAA'));
  }

  const db::SalvageReport report = ws().salvageDatabase(path("s.mdb"), path("saved.mdb"), "pw");
  db::Database saved = ws().openDatabase(path("saved.mdb"), false, true, "pw");
  EXPECT_EQ(saved.integrityCheck(), "ok");
  bool bigReported = false;
  for (const db::SalvagedTable& t : report.tables) {
    SCOPED_TRACE(t.name.toStdString());
    if (small.count(t.name)) {
      EXPECT_TRUE(t.complete);
      EXPECT_EQ(t.rowsCopied, 20);
      EXPECT_EQ(dumpRows(saved, t.name, ""), small[t.name]);
      EXPECT_EQ(saved.tableDef(t.name).indexes.size(), 1u);
      small.erase(t.name);
    } else if (t.name == "Big") {
      bigReported = true;
      EXPECT_FALSE(t.complete);
      EXPECT_LT(t.rowsCopied, bigRows);
      db::Recordset rs = saved.openRecordset("Big");
      EXPECT_EQ(rs.recordCount(), t.rowsCopied);
      if (t.rowsCopied == 0) continue;
      for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        ASSERT_EQ(rs.value("M").toString(), memoOf(rs.value("L000").toInt()));
      }
    }
  }
  EXPECT_TRUE(small.empty()) << "small tables missing from the report";
  EXPECT_TRUE(bigReported || report.lostTables.contains("Big"));
}

}  // namespace
