/*
 * Builds small data files for the safety tests and reads them back in a comparable form. SetUp
 * writes the password file into the program folder and opens Vqm.Mdb as the maintenance log, and
 * TearDown closes every database before the base class tears down. makeData creates table T1 and
 * fills it, and contents turns a file into a list of strings that two runs can compare with
 * EXPECT_EQ. damagePage and addLastIndex are used together: the index that addLastIndex builds
 * ends the file, so damaging the returned page harms that index and leaves the rows readable.
 */
#include "data_fixture.h"

#include "common/slots.h"
#include "common/state.h"

#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"

#include "lha/lha.h"

#include <QFile>

namespace safetytest {

using db::FieldType;
using vqm::g;

void DataTest::SetUp() {
  VqmTest::SetUp();
  vqmtest::writePasswords(appPath());
  // A fatal failure here stops the test in SetUp instead of letting it run with no log open.
  ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path("Vqm.Mdb")));
}

void DataTest::TearDown() {
  // Closes every open slot, the log included, so no database stays open once the test ends.
  vqm::dballclose();
  VqmTest::TearDown();
}

QString DataTest::makeData(const QString& name, const QString& letter, int rows) {
  const QString file = path(name);
  db::TableDef t = dbtest::table(
      "T1", {dbtest::field("ID", FieldType::Long), dbtest::field("Name", FieldType::Text, 200)},
      {dbtest::index("Key00", {"ID"}, true), dbtest::index("Key01", {"Name"})});
  t.properties.push_back({"Description", "0007    0001 単価"});
  const QString password = letter.isEmpty() ? QString() : vqmtest::testPassword(letter);
  vqmtest::createDatabase(file, password, {t});
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, password);
  // All inserts share one transaction, so even 3000 rows commit at once.
  d.execute("BEGIN");
  for (int i = 1; i <= rows; ++i) {
    // Each name is "名称<i>-" followed by 120 'x', so a 400-row file spans many pages and one
    // damaged page hits only part of it.
    d.execute("INSERT INTO T1 (ID, Name) VALUES (?, ?)",
              {i, QStringLiteral("名称%1-").arg(i) + QString(120, QChar('x'))});
  }
  d.execute("COMMIT");
  d.close();
  return file;
}

QStringList DataTest::contents(const QString& file, const QString& letter) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false,
                                   letter.isEmpty() ? QString() : vqmtest::testPassword(letter));
  // Rows are dumped once in Key00 order and once in Key01 order, so damage to either index changes
  // the list. Of 400 rows, the first 400 entries are the Key00 dump.
  QStringList out = dbtest::dumpRows(d, "T1", "Key00");
  out << dbtest::dumpRows(d, "T1", "Key01");
  const db::TableDef def = d.tableDef("T1");
  for (const db::IndexDef& i : def.indexes) out << "index " + i.name;
  // The integrity check's result is the last entry; the tests expect "ok" for a whole file.
  out << d.property("T1", "", "Description").toString() << d.integrityCheck();
  d.close();
  return out;
}

void DataTest::damagePage(const QString& file, int page) { dbtest::damagePage(file, page); }

int DataTest::addLastIndex(const QString& file, const QString& letter) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false,
                                   letter.isEmpty() ? QString() : vqmtest::testPassword(letter));
  // Built after the rows, the index's pages are the last of the file.
  d.execute("CREATE INDEX T1_Late ON T1 (Name, ID)");
  d.close();
  // -1 tells damagePage to take the last page, where the new index's pages lie.
  return -1;
}

QStringList DataTest::records() { return vqmtest::logRecords("I000, A010, M010, M011, I001"); }

QStringList archiveNames(const QString& archive) {
  QStringList out;
  for (const lha::Entry& e : lha::list(archive)) out << e.name;
  return out;
}

}  // namespace safetytest
