// The local download list made from the maker's list: its tables without their rows, its one
// Data row, the names and passwords by edition, and that a failure leaves no list behind.

#include "common/download.h"
#include "common/state.h"

#include "support/db_fixture.h"
#include "support/installation.h"
#include "support/sysdb_fixture.h"

#include "sample/databases.h"
#include "sample/tables.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>

using namespace vqm;
using namespace vqmtest;

namespace {

// The non-system tables expected in the made list, in the order tableNames returns them, once
// names starting with MSys are filtered out.
const QStringList kListTables = {"Data", "Lock", "T000", "T001"};

// The maker's list: the four tables with their Descriptions, a Data row of the given version
// (none when version is invalid) and rows in T000 and T001 that must not be carried over.
std::vector<db::TableDef> listTables() {
  using sample::describedTable;
  // Index 0 is Data, 1 is Lock, 2 is T000 and 3 is T001. The failure cases rely on these positions
  // when they pop, erase or clear an entry.
  std::vector<db::TableDef> tables = {
      describedTable(sample::dataTableDef(), 0, 0, "ﾃﾞｰﾀ管理"),
      describedTable(sample::dataLockTableDef(), 0, 0, "ﾛｯｸ"),
      describedTable(sample::downloadFilesTableDef(), 0, 0, "ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ"),
      describedTable(sample::downloadTimesTableDef(), 0, 0, "ﾒﾝﾃﾅﾝｽ時刻")};
  // T000's second field (M013) gets a Description while M014 gets none. The made list must copy
  // exactly that. The next three settings check that zero-length, required and default values
  // carry over too.
  tables[2].fields[1].properties.push_back({"Description", "ファイル名"});
  tables[2].fields[1].allowZeroLength = false;
  tables[2].fields[0].required = true;
  tables[2].fields[7].defaultValue = "0";
  return tables;
}

// Rows go into T000 and T001 only if those tables exist, because a failure case removes T001. The
// made list must carry over none of these rows.
void createList(const QString& path, const QString& password, std::vector<db::TableDef> tables,
                const QVariant& version) {
  sample::createDatabase(path, password, tables);
  db::Workspace ws;
  db::Database d = ws.openDatabase(path, false, false, password);
  if (version.isValid()) sample::addRows(d, "Data", {{"download", "", version, ""}});
  const QDateTime june(QDate(2024, 6, 1), QTime(0, 0));
  if (d.hasTable("T000")) {
    sample::addRows(d, "T000", {{1, "0013.lzh", "差分/", june, QVariant(), QVariant(), 100, 0}});
  }
  if (d.hasTable("T001")) sample::addRows(d, "T001", {{"メンテナンス開始", june, 0, ""}});
  ws.close();
}

class DownloadTest : public SampleInstallation {
 protected:
  // The local list that the installation supplies is removed first; without this, downloadmake
  // would refuse with kErrDatabaseExists.
  void SetUp() override {
    SampleInstallation::SetUp();
    supplied = path("source/000123.mdb");
    local = layout().localList();
    QDir().mkpath(path("source"));
    ASSERT_TRUE(QFile::remove(local));
  }

  // Hidden files are included, so that a temporary file left behind would show up when the root is
  // compared before and after.
  QStringList rootFiles() const {
    return QDir(layout().root).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  // Slots 91 and 92 must be unset in both dbSlot and rsSlot after downloadmake, whether it
  // succeeded or threw.
  bool slotsEmpty() const {
    for (const int slot : {91, 92}) {
      if (g().dbSlot[slot].isSet() || g().rsSlot[slot].isSet()) return false;
    }
    return true;
  }

  QString supplied;
  QString local;
};

// The maker's Data row has version 7, and the made list's single Data row carries that 7. The root
// gains only 000123.mdb.
TEST_F(DownloadTest, MakesTheTablesWithoutTheirRowsAndOneDataRow) {
  createList(supplied, testPassword("W"), listTables(), 7);
  const QStringList before = rootFiles();
  ASSERT_NO_THROW(downloadmake(supplied, local));
  EXPECT_TRUE(slotsEmpty());
  EXPECT_EQ(rootFiles(), QStringList(before) << "000123.mdb");

  db::Workspace ws;
  db::Database made = ws.openDatabase(local, false, false, testPassword("W"));
  db::Database maker = ws.openDatabase(supplied, false, false, testPassword("W"));
  QStringList tables = made.tableNames().filter(QRegularExpression("^(?!MSys)"));
  EXPECT_EQ(tables, kListTables);
  for (const QString& t : kListTables) {
    SCOPED_TRACE(t.toStdString());
    db::TableDef expected = maker.tableDef(t);
    dbtest::expectSameDefinition(expected, made.tableDef(t));
  }
  EXPECT_EQ(made.property("T000", "M013", "Description"), QVariant("ファイル名"));
  EXPECT_FALSE(made.hasProperty("T000", "M014", "Description"));
  EXPECT_EQ(dbtest::dumpRows(made, "Data", "Key00"),
            QStringList{"QString:download | QString: | int:7 | QString:"});
  EXPECT_TRUE(dbtest::dumpRows(made, "Lock", "Key00").isEmpty());
  EXPECT_TRUE(dbtest::dumpRows(made, "T000", "Key00").isEmpty());
  EXPECT_TRUE(dbtest::dumpRows(made, "T001", "Key00").isEmpty());
  ws.close();
}

// Both files are removed on each pass. A list with no Data row and one whose version is Null both
// yield a Data row with 0.
TEST_F(DownloadTest, NoDataRowOrANullVersionGivesZero) {
  for (const bool nullRow : {false, true}) {
    SCOPED_TRACE(nullRow ? "Null I000" : "no Data row");
    QFile::remove(supplied);
    QFile::remove(local);
    createList(supplied, testPassword("W"), listTables(), QVariant());
    if (nullRow) {
      db::Workspace ws;
      db::Database d = ws.openDatabase(supplied, false, false, testPassword("W"));
      sample::addRows(d, "Data", {{"download", "", QVariant(), ""}});
      ws.close();
    }
    ASSERT_NO_THROW(downloadmake(supplied, local));
    db::Workspace ws;
    db::Database made = ws.openDatabase(local, false, false, testPassword("W"));
    EXPECT_EQ(dbtest::dumpRows(made, "Data", "Key00"),
              QStringList{"QString:download | QString: | int:0 | QString:"});
    ws.close();
  }
}

// Each case spoils the maker's list in one way, or creates it under another password. downloadmake
// must then throw that case's error code, leave the root's files as they were and empty the slots.
TEST_F(DownloadTest, AFailureLeavesNoListAndNoTemporaryFile) {
  struct Case {
    const char* what;
    std::function<void(std::vector<db::TableDef>&)> change;
    QString password;
    int error;
  };
  const Case cases[] = {
      {"T001 missing", [](auto& t) { t.pop_back(); }, testPassword("W"), db::kErrItemNotFound},
      {"T000 without its Description", [](auto& t) { t[2].properties.clear(); }, testPassword("W"),
       db::kErrPropertyNotFound},
      {"Lock missing", [](auto& t) { t.erase(t.begin() + 1); }, testPassword("W"),
       db::kErrItemNotFound},
      {"wrong password", [](auto&) {}, "other", db::kErrWrongPassword},
  };
  // This is taken once, before the loop, so every case is compared against the root as it was
  // before the first failure.
  const QStringList before = rootFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(supplied);
    std::vector<db::TableDef> tables = listTables();
    c.change(tables);
    createList(supplied, c.password, tables, 3);
    EXPECT_EQ(dbtest::errorOf([&] { downloadmake(supplied, local); }), c.error);
    EXPECT_EQ(rootFiles(), before);
    EXPECT_TRUE(slotsEmpty());
  }
}

// An existing local list makes downloadmake throw kErrDatabaseExists, and the file's bytes stay
// unchanged. The same happens for 000123.MDB, whose name differs only in case.
TEST_F(DownloadTest, AnExistingListIsNeverReplaced) {
  createList(supplied, testPassword("W"), listTables(), 3);
  sample::createLocalList(local, testPassword("W"));
  QFile file(local);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray old = file.readAll();
  file.close();
  const QStringList before = rootFiles();

  EXPECT_EQ(dbtest::errorOf([&] { downloadmake(supplied, local); }), db::kErrDatabaseExists);
  // Also when the name differs in case only: it is the same list to the suite.
  EXPECT_EQ(dbtest::errorOf([&] { downloadmake(supplied, layout().root + "/000123.MDB"); }),
            db::kErrDatabaseExists);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), old);
  EXPECT_EQ(rootFiles(), before);
  EXPECT_TRUE(slotsEmpty());
}

// With ProCode 123 the download list is always 000123.mdb. For editions 3, 9, 15 and 18, the local
// and template names gain the pqnw prefix and the list opens with the W.sibling password. For
// editions 0 and 1 they do not.
TEST_F(DownloadTest, NamesAndPasswordByEdition) {
  struct Case {
    int edition;
    const char* local;
    const char* templ;
    const char* password;
  };
  const Case cases[] = {{0, "000123.mdb", "000000.mdb", "W"},
                        {1, "000123.mdb", "000000.mdb", "W"},
                        {3, "pqnw000123.mdb", "pqnw000000.mdb", "W.sibling"},
                        {9, "pqnw000123.mdb", "pqnw000000.mdb", "W.sibling"},
                        {15, "pqnw000123.mdb", "pqnw000000.mdb", "W.sibling"},
                        {18, "pqnw000123.mdb", "pqnw000000.mdb", "W.sibling"}};
  g().ProCode = 123;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    g().ProKubu = c.edition;
    EXPECT_EQ(downloadListName(), "000123.mdb");
    EXPECT_EQ(localDownloadListName(), c.local);
    EXPECT_EQ(downloadTemplateName(), c.templ);

    QFile::remove(supplied);
    const QString target = layout().root + "/" + localDownloadListName();
    QFile::remove(target);
    createList(supplied, testPassword(c.password), listTables(), 1);
    ASSERT_NO_THROW(downloadmake(supplied, target));
    db::Workspace ws;
    EXPECT_NO_THROW(ws.openDatabase(target, false, false, testPassword(c.password)));
    ws.close();
  }
  EXPECT_EQ(installationRoot(), layout().root);
}

// The folder that holds the program folder, whatever the program folder's name.
TEST(InstallationRoot, IsTheProgramFoldersParent) {
  // strAppPath is global state, so it is saved here and put back after the cases. The "/Sys" case
  // shows that a program folder just under "/" gives "/".
  const QString kept = g().strAppPath;
  const std::pair<const char*, const char*> cases[] = {{"/d/VQ/Sys", "/d/VQ"},
                                                       {"/home/u/VQM/Programs", "/home/u/VQM"},
                                                       {"/d/VQ/S", "/d/VQ"},
                                                       {"/Sys", "/"}};
  for (const auto& [app, root] : cases) {
    g().strAppPath = app;
    EXPECT_EQ(installationRoot(), root) << app;
  }
  g().strAppPath = kept;
}

}  // namespace
