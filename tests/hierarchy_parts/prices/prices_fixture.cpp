/*
 * Builds small password-protected data files for the price tests, opens them into the global
 * database and recordset slots, and reads tables back as text rows. build must run before openDb
 * or rowsIn can find a file, and openRs needs its database slot opened by openDb first. PriceTest
 * gives each case an empty log database after the base setup and the test passwords are written.
 */
#include "prices_fixture.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/databases.h"
#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace pricetest {

using namespace vqm;

// The old file is removed first so createDatabase starts from nothing. The slot only chooses the
// password letter. Every table is created before any rows go in, and the workspace is closed so
// the file is free for the test to open.
void build(const QString& file, int slot, const std::vector<TableRows>& tables) {
  QFile::remove(file);
  std::vector<db::TableDef> defs;
  for (const TableRows& t : tables) defs.push_back(t.def);
  const QString password = vqmtest::testPassword(pwdLetter(slot));
  sample::createDatabase(file, password, defs);
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, password);
  for (const TableRows& t : tables) sample::addRows(d, t.def.name, t.rows);
  ws.close();
}

void openDb(const QString& file, int dbslot, bool readOnly) {
  int err = 0;
  QString msg;
  // dbopen reports through err and msg; the ASSERT only returns from this helper, so callers wrap
  // it in ASSERT_NO_FATAL_FAILURE to stop the test.
  dbopen(file, dbslot, readOnly, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
}

void openRs(const QString& table, int rsslot, int dbslot) {
  int err = 0;
  QString msg;
  rsopen(table, rsslot, dbslot, err, false, msg);
  ASSERT_EQ(err, 0) << table.toStdString() << ": " << msg.toStdString();
}

QStringList rowsOf(int dbslot, const QString& table, const QString& index) {
  // Reads through the database already held in the global slot; nothing is opened or closed here.
  return dbtest::plainRows(g().dbSlot[static_cast<std::size_t>(dbslot)], table, index);
}

QStringList rowsIn(const QString& file, int slot, const QString& table, const QString& index) {
  db::Workspace ws;
  // Opened in a workspace of its own with the slot letter's password and closed before returning,
  // so the file is not left held.
  db::Database d = ws.openDatabase(file, false, true, vqmtest::testPassword(pwdLetter(slot)));
  const QStringList out = dbtest::plainRows(d, table, index);
  ws.close();
  return out;
}

void PriceTest::SetUp() {
  VqmTest::SetUp();
  vqmtest::writePasswords(appPath());
  // Removing the log file before openNewLog makes every case start with an empty log.
  QFile::remove(path(QStringLiteral("Vqm.Mdb")));
  ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path(QStringLiteral("Vqm.Mdb"))));
}

// Only these five fields of each record are read.
QStringList PriceTest::log() const { return vqmtest::logRecords("I001, M010, A010, A011, A012"); }

QStringList PriceTest::boxTexts() const {
  QStringList out;
  for (const ui::Box& b : boxes) out << b.text;
  return out;
}

}  // namespace pricetest
