// Database files: passwords and their keys, the .ldb marker, table definitions, properties,
// SQL and ATTACH.

#include "support/db_fixture.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

using namespace dbtest;

namespace {

// Counts the rows of `table` the way the sqlcipher command reads a file: PRAGMA key with the
// plain passphrase, then a query. -1 when the file cannot be read so.
int countWithSqlcipher(const QString& path, const QString& passphrase, const QString& table) {
  sqlite3* handle = nullptr;
  int count = -1;
  if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    QString quoted = passphrase;
    quoted.replace("'", "''");
    const QByteArray key = ("PRAGMA key = '" + quoted + "'").toUtf8();
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = ("SELECT count(*) FROM \"" + table + "\"").toUtf8();
    if ((passphrase.isEmpty() ||
         sqlite3_exec(handle, key.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) &&
        sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(handle);
  return count;
}

db::Database createWithRows(db::Workspace& ws, const QString& path, const QString& password,
                            const QStringList& keys) {
  db::Database d = ws.createDatabase(path, password);
  d.createTable(table("Data",
                      {field("A000", db::FieldType::Text, 20), field("L000", db::FieldType::Long)},
                      {index("Key00", {"A000"}, true)}));
  db::Recordset rs = d.openRecordset("Data");
  for (const QString& k : keys) addRow(rs, {k, int(k.size())});
  return d;
}

TEST_F(DbTest, ProtectedFileOpensWithThePlainSqlcipherPassphrase) {
  const QString password = "鍵'pw";
  createWithRows(ws(), path("p.mdb"), password, {"a", "b", "c"}).close();
  EXPECT_EQ(countWithSqlcipher(path("p.mdb"), password, "Data"), 3);
  EXPECT_EQ(countWithSqlcipher(path("p.mdb"), "鍵'pW", "Data"), -1);
  EXPECT_EQ(countWithSqlcipher(path("p.mdb"), "", "Data"), -1);

  createWithRows(ws(), path("plain.mdb"), "", {"a"}).close();
  EXPECT_EQ(countWithSqlcipher(path("plain.mdb"), "", "Data"), 1);

  db::Database d = ws().openDatabase(path("p.mdb"), false, false, password);
  EXPECT_EQ(dumpRows(d, "Data", "Key00").size(), 3);
}

TEST_F(DbTest, KeyIsDerivedOncePerPasswordAndFile) {
  const QString password = "鍵の再利用";  // no other test derives a key for it
  const int before = db::keyDerivationCount();
  createWithRows(ws(), path("k.mdb"), password, {"a"}).close();
  ws().openDatabase(path("k.mdb"), false, false, password).close();
  const int derived = db::keyDerivationCount();
  EXPECT_GT(derived, before);

  for (int i = 0; i < 3; ++i) {
    db::Workspace other;  // the cache belongs to the process, not to one workspace
    other.openDatabase(path("k.mdb"), false, true, password).close();
  }
  createWithRows(ws(), path("plain.mdb"), "", {"a"}).close();
  ws().openDatabase(path("plain.mdb"), false, false, "").close();
  EXPECT_EQ(db::keyDerivationCount(), derived);

  EXPECT_EQ(errorOf([&] { ws().openDatabase(path("k.mdb"), false, false, "鍵の再利用x"); }),
            db::kErrWrongPassword);
  const int afterWrong = db::keyDerivationCount();
  EXPECT_GT(afterWrong, derived);
  ws().openDatabase(path("k.mdb"), false, false, password).close();
  EXPECT_EQ(db::keyDerivationCount(), afterWrong);
}

TEST_F(DbTest, PageCacheIsSizedForTheWorkAndCanBeSet) {
  auto cacheKiB = [](db::Database& d) {
    return -d.query("PRAGMA cache_size").rows.at(0).at(0).toInt();
  };
  db::Database d = createWithRows(ws(), path("c.mdb"), "pw", {"a"});
  EXPECT_EQ(cacheKiB(d), 64 * 1024);
  ws().setPageCacheSize(16);
  EXPECT_EQ(cacheKiB(d), 16 * 1024);
  d.close();
  d = ws().openDatabase(path("c.mdb"), false, false, "pw");
  EXPECT_EQ(cacheKiB(d), 16 * 1024);
}

TEST_F(DbTest, LockFileMarksAnOpenDatabaseUntilItsLastClose) {
  const QString file = path("vq標準.mdb");
  const QString lock = path("vq標準.ldb");
  db::Database first = createWithRows(ws(), file, "", {"a"});
  EXPECT_TRUE(QFile::exists(lock));
  db::Database second = ws().openDatabase(file, false, false, "");
  first.close();
  EXPECT_TRUE(QFile::exists(lock));
  EXPECT_TRUE(ws().isOpenHere(file));
  second.close();
  EXPECT_FALSE(QFile::exists(lock));
  EXPECT_FALSE(ws().isOpenHere(file));

  db::Database readOnly = ws().openDatabase(file, false, true, "");
  EXPECT_TRUE(QFile::exists(lock));
  ws().close();
  EXPECT_FALSE(QFile::exists(lock));
}

// An update file keeps its read lock from the first read to its close: nobody changes it under
// the run, and its statements do not check the file anew each time.
TEST_F(DbTest, AFileThatKeepsItsReadLockCannotBeWrittenByOthersUntilClosed) {
  const QString file = path("0013.mdb");
  createWithRows(ws(), file, "", {"a", "b"}).close();
  const auto writeFromOutside = [&] {
    sqlite3* other = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(other, "UPDATE Data SET L000 = 9", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    return rc;
  };
  db::Database update = ws().openDatabase(file, true, true, "");
  update.keepReadLock();
  db::Recordset rs = update.openRecordset("Data");
  EXPECT_EQ(rs.value("A000").toString(), "a");
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "b");
  EXPECT_EQ(writeFromOutside(), SQLITE_BUSY);
  rs.close();
  update.close();
  EXPECT_EQ(writeFromOutside(), SQLITE_OK);
}

TEST_F(DbTest, LockFileOfAKilledProcessIsTakenOverAndRemoved) {
  const QString file = path("data.mdb");
  const QString lock = path("data.ldb");
  createWithRows(ws(), file, "", {"a"}).close();
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  auto writeLock = [&](qint64 pid) {
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("VQM %1@%2\r\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
  };

  writeLock(child);  // that process is gone
  ws().openDatabase(file, false, false, "").close();
  EXPECT_FALSE(QFile::exists(lock));

  // A process killed while it wrote its lock file left the file under its own name only;
  // the marker itself is never left empty.
  const QString left = lock + "." + QString::number(child);
  QFile(left).open(QIODevice::WriteOnly);
  db::Database d = ws().openDatabase(file, false, false, "");
  EXPECT_FALSE(QFile::exists(left));
  QFile marker(lock);
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_EQ(
      marker.readAll(),
      QStringLiteral("VQM %1@%2\r\n").arg(getpid()).arg(QSysInfo::machineHostName()).toUtf8());
  marker.close();
  d.close();
  EXPECT_FALSE(QFile::exists(lock));

  writeLock(getpid());  // a live holder keeps its file
  ws().openDatabase(file, false, false, "").close();
  EXPECT_TRUE(QFile::exists(lock));
}

// A file is opened by the rule for links before its path is made canonical: a link that
// another user made, to a file of someone else's, is refused and the file is not opened; the
// runner's own link is followed.
TEST_F(DbTest, ALinkOfAnotherUserToAFileNotTheirsIsNotOpened) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give a link away";
  createWithRows(ws(), path("real.mdb"), "pw", {"a"}).close();
  const QByteArray real = QFile::encodeName(path("real.mdb"));
  const QByteArray theirs = QFile::encodeName(path("theirs.mdb"));
  ASSERT_EQ(::symlink(real.constData(), theirs.constData()), 0);
  ASSERT_EQ(::lchown(theirs.constData(), 65533, 65533), 0);
  ASSERT_EQ(::symlink(real.constData(), QFile::encodeName(path("own.mdb")).constData()), 0);

  try {
    ws().openDatabase(path("theirs.mdb"), false, false, "pw");
    ADD_FAILURE() << "opened through the link";
  } catch (const db::DbError& e) {
    EXPECT_EQ(e.number(), db::kErrCannotOpenFile);
    EXPECT_TRUE(e.description().contains(path("theirs.mdb"))) << e.description().toStdString();
  }
  EXPECT_EQ(
      ws().openDatabase(path("own.mdb"), false, false, "pw").openRecordset("Data").recordCount(),
      1);
}

// A file open in the engine, on its own or attached to another, while another folder takes its
// folder's place through a link: the engine goes on writing its journal and its marker in the
// folder it opened the file in, and the files of those names where the link leads stay as they
// were.
TEST_F(DbTest, AnOpenFilesJournalAndMarkerStayInTheFolderItWasOpenedIn) {
  for (const bool attached : {false, true}) {
    SCOPED_TRACE(attached ? "attached" : "on its own");
    const QString n = attached ? "attached" : "own";
    const QString folder = path(n);
    const QString elsewhere = path(n + "-elsewhere");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    createWithRows(ws(), folder + "/f.mdb", "pw", {"a"}).close();
    for (const QString name : {"f.mdb-journal", "f.ldb"}) {
      QFile f(elsewhere + "/" + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("kept");
    }
    db::Database d = attached ? createWithRows(ws(), path(n + "-main.mdb"), "pw", {"x"})
                              : ws().openDatabase(folder + "/f.mdb", false, false, "pw");
    if (attached) d.attach(folder + "/f.mdb", "o", "pw");
    ASSERT_TRUE(QDir().rename(folder, folder + ".aside"));
    ASSERT_TRUE(QFile::link(elsewhere, folder));

    d.execute(attached ? "INSERT INTO o.Data (A000, L000) VALUES ('b', 1)"
                       : "INSERT INTO Data (A000, L000) VALUES ('b', 1)");
    d.close();
    for (const QString name : {"f.mdb-journal", "f.ldb"}) {
      QFile f(elsewhere + "/" + name);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
      EXPECT_EQ(f.readAll(), "kept") << name.toStdString();
    }
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files).size(), 2);
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + ".aside", folder));
    db::Database back = ws().openDatabase(folder + "/f.mdb", false, true, "pw");
    EXPECT_EQ(back.openRecordset("Data").recordCount(), 2);
    back.close();
  }
}

TEST_F(DbTest, FilesAndTablesAreFoundWhateverTheirCase) {
  createWithRows(ws(), path("VQSYS.MDB"), "", {"a"}).close();
  db::Database d = ws().openDatabase(path("vqsys.mdb"), false, false, "");
  EXPECT_TRUE(d.hasTable("DATA"));
  EXPECT_EQ(d.openRecordset("data").name(), "Data");
  d.close();
  EXPECT_FALSE(QFileInfo(path("VQSYS.MDB")).dir().entryList().contains("vqsys.mdb"));
}

TEST_F(DbTest, TableDefinitionsReadBackAsCreated) {
  db::TableDef kubun =
      table("Kubun",
            {field("A000", db::FieldType::Text, 10), field("L000", db::FieldType::Long),
             field("T", db::FieldType::Date), field("M", db::FieldType::Memo),
             field("B", db::FieldType::Boolean), field("C", db::FieldType::Currency),
             field("Y", db::FieldType::Byte), field("I", db::FieldType::Integer),
             field("S", db::FieldType::Single), field("D", db::FieldType::Double)},
            {index("Key00", {"A000"}, true), index("Key01", {"L000", "T"})});
  kubun.fields[0].required = true;
  kubun.fields[0].allowZeroLength = false;
  kubun.fields[0].properties = {{"Caption", "コード"}};
  kubun.fields[1].defaultValue = "0";
  kubun.fields[3].defaultValue = "\"なし\"";
  kubun.indexes[0].primary = true;
  kubun.indexes[0].required = true;
  kubun.indexes[1].ignoreNulls = true;
  kubun.properties = {{"Description", "区分"}};

  db::Database d = ws().createDatabase(path("defs.mdb"), "pw");
  d.createTable(kubun);
  d.createTable(table("beta", {field("A000", db::FieldType::Text, 5)}));
  d.createTable(table("Alpha", {field("A000", db::FieldType::Text, 5)}));
  d.close();

  d = ws().openDatabase(path("defs.mdb"), false, false, "pw");
  expectSameDefinition(kubun, d.tableDef("KUBUN"));

  const QStringList names = d.tableNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  }));
  QStringList user;
  for (const QString& n : names)
    if ((d.tableAttributes(n) & db::kAttrSystem) == 0) user << n;
  EXPECT_EQ(user, QStringList({"Alpha", "beta", "Kubun"}));

  d.deleteTable("BETA");
  EXPECT_FALSE(d.hasTable("beta"));
  EXPECT_FALSE(d.tableNames().contains("beta"));
  EXPECT_EQ(errorOf([&] { d.openRecordset("beta"); }), db::kErrTableNotFound);
}

TEST_F(DbTest, PropertiesOfTablesAndFieldsPersist) {
  db::Database d = createWithRows(ws(), path("props.mdb"), "pw", {"a"});
  d.createProperty("Data", "", "Description", "0123");  // text, though it reads like a number
  d.createProperty("Data", "", "Count", 5);
  d.createProperty("Data", "", "Flag", true);
  d.createProperty("Data", "A000", "Caption", "コード");
  d.setProperty("data", "a000", "Caption", "名称");
  d.close();

  d = ws().openDatabase(path("props.mdb"), false, false, "pw");
  const QVariant description = d.property("Data", "", "Description");
  EXPECT_EQ(description.typeId(), QMetaType::QString);
  EXPECT_EQ(description.toString(), "0123");
  EXPECT_EQ(d.property("Data", "", "Count").toInt(), 5);
  EXPECT_EQ(d.property("Data", "", "Flag").toBool(), true);
  EXPECT_EQ(d.property("Data", "A000", "Caption").toString(), "名称");
  EXPECT_FALSE(d.hasProperty("Data", "L000", "Caption"));

  d.deleteProperty("Data", "", "Description");
  EXPECT_FALSE(d.hasProperty("Data", "", "Description"));
  EXPECT_EQ(errorOf([&] { d.property("Data", "", "Description"); }), db::kErrPropertyNotFound);

  // A table dropped by SQL takes its properties along.
  d.execute("DROP TABLE Data");
  d.createTable(table("Data", {field("A000", db::FieldType::Text, 20)}));
  EXPECT_FALSE(d.hasProperty("Data", "", "Count"));
  EXPECT_FALSE(d.hasProperty("Data", "A000", "Caption"));
}

TEST_F(DbTest, SqlTakesValuesAsBoundParameters) {
  db::Database d = createWithRows(ws(), path("sql.mdb"), "", {"Zed"});
  const QString hostile = "x'); DROP TABLE Data; --";
  EXPECT_EQ(d.execute("INSERT INTO Data (A000, L000) VALUES (?, ?)", {hostile, 1}), 1);
  EXPECT_EQ(d.execute("INSERT INTO Data (A000, L000) VALUES (?, ?)", {"apple", QVariant()}), 1);
  EXPECT_EQ(d.execute("UPDATE Data SET L000 = L000 + ? WHERE L000 IS NOT NULL", {10}), 2);

  const db::QueryResult r = d.query("SELECT A000, L000 FROM Data WHERE A000 = ?", {hostile});
  EXPECT_EQ(r.columns, QStringList({"A000", "L000"}));
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][1].toInt(), 11);

  // Rows written by SQL take their place in the engine's key order.
  db::Recordset rs = d.openRecordset("Data");
  rs.setIndex("Key00");
  EXPECT_EQ(column(rs, "A000"), QStringList({"apple", hostile, "Zed"}));
}

TEST_F(DbTest, AttachReachesAnotherProtectedDatabase) {
  createWithRows(ws(), path("other.mdb"), "他のpw", {"b", "a"}).close();
  db::Database d = ws().createDatabase(path("main.mdb"), "pw");
  d.createTable(table("Dst",
                      {field("A000", db::FieldType::Text, 20), field("L000", db::FieldType::Long)},
                      {index("Key00", {"A000"}, true)}));

  EXPECT_EQ(errorOf([&] { d.attach(path("other.mdb"), "o", "wrong"); }), db::kErrWrongPassword);
  d.attach(path("other.mdb"), "o", "他のpw");
  EXPECT_EQ(d.execute("INSERT INTO Dst (A000, L000) SELECT A000, L000 FROM o.Data"), 2);
  d.detach("o");
  EXPECT_THROW(d.query("SELECT count(*) FROM o.Data"), db::DbError);

  db::Recordset rs = d.openRecordset("Dst");
  rs.setIndex("Key00");
  EXPECT_EQ(column(rs, "A000"), QStringList({"a", "b"}));
}

// A transaction keeps all of its work or none: rows, a table made or dropped and properties,
// also while another file is attached (whose writes are otherwise saved at once); the writes
// before it stay whatever becomes of it, and recordsets see the file as it is afterwards.
TEST_F(DbTest, TransactionKeepsAllOfItsWorkOrNone) {
  createWithRows(ws(), path("other.mdb"), "他のpw", {"x", "y"}).close();
  db::Database d = createWithRows(ws(), path("t.mdb"), "pw", {"b", "a"});
  d.createTable(table("Old", {field("L000", db::FieldType::Long)}));
  d.createProperty("Data", "", "Description", "0012");
  db::Recordset rs = d.openRecordset("Data");
  rs.setIndex("Key00");
  addRow(rs, {"c", 1});
  d.attach(path("other.mdb"), "o", "他のpw");

  const auto work = [&](bool fail) {
    d.transaction([&] {
      d.execute("DELETE FROM Data");
      d.execute("INSERT INTO Data (A000, L000) SELECT A000, L000 FROM o.Data");
      d.deleteTable("Old");
      d.createTable(table("New", {field("L000", db::FieldType::Long)}));
      d.setProperty("Data", "", "Description", "0013");
      addRow(rs, {"z", 2});
      if (fail) db::raise(db::kErrDuplicateKey);
    });
  };
  EXPECT_EQ(errorOf([&] { work(true); }), db::kErrDuplicateKey);
  EXPECT_EQ(column(rs, "A000"), QStringList({"a", "b", "c"}));
  EXPECT_EQ(d.property("Data", "", "Description").toString(), "0012");
  EXPECT_TRUE(d.hasTable("Old"));
  EXPECT_FALSE(d.hasTable("New"));

  work(false);
  d.detach("o");
  d.close();
  ws().close();
  db::Workspace again;
  db::Database reopened = again.openDatabase(path("t.mdb"), false, false, "pw");
  db::Recordset after = reopened.openRecordset("Data");
  after.setIndex("Key00");
  EXPECT_EQ(column(after, "A000"), QStringList({"x", "y", "z"}));
  EXPECT_EQ(reopened.property("Data", "", "Description").toString(), "0013");
  EXPECT_FALSE(reopened.hasTable("Old"));
  EXPECT_TRUE(reopened.hasTable("New"));
}

// Rows added in a transaction take ids above every row of the table, also above those that
// another connection added since this one last looked.
TEST_F(DbTest, RowsAddedInATransactionTakeNewIds) {
  createWithRows(ws(), path("t.mdb"), "pw", {"a", "b"}).close();
  db::Workspace mine;
  db::Database d = mine.openDatabase(path("t.mdb"), false, false, "pw");
  db::Recordset rs = d.openRecordset("Data");
  rs.setIndex("Key00");
  d.transaction([&] { addRow(rs, {"c", 1}); });
  {
    db::Workspace other;
    db::Database o = other.openDatabase(path("t.mdb"), false, false, "pw");
    db::Recordset ors = o.openRecordset("Data");
    addRow(ors, {"d", 1});
    other.close();
  }
  d.transaction([&] { addRow(rs, {"e", 1}); });
  EXPECT_EQ(column(rs, "A000"), QStringList({"a", "b", "c", "d", "e"}));
  mine.close();
}

}  // namespace
