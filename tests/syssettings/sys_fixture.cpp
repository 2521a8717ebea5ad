/*
 * Sets up each system-settings test with the passwords and an open maintenance log in the program
 * folder, and closes every slot once the test ends. The helpers build the system database and
 * yearly unit-price files under their letters' passwords and open S000 into the system slot the
 * way a run does. They also read S000 and the log back so the tests can compare them. s000Rows
 * commits the tool's open workspace first, so a second connection sees the rows the routines wrote
 * and still hold open.
 */
#include "sys_fixture.h"

#include "common/panel.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"

#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace systest {

using vqm::g;

// The base set-up runs first because the passwords and the log are placed in its program folder.
void SysTest::SetUp() {
  VqmTest::SetUp();
  vqmtest::writePasswords(appPath());
  g().strLogDir = appPath();
  ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path("Vqm.Mdb")));
}

void SysTest::TearDown() {
  // Every slot is closed before the base tear-down, so no database stays open after a test.
  vqm::dballclose();
  VqmTest::TearDown();
}

void SysTest::openSysDb(const std::vector<sample::Registration>& rows, bool readOnly) {
  sample::createRegisteredSysDb(sysDb(), vqmtest::testPassword("S"), rows);
  g().strSysDbPath[0] = sysDb();
  QString msg;
  // The writable path opens S000 with the tool's own s000opn, as a run does.
  if (!readOnly) {
    ASSERT_EQ(vqm::s000opn(msg), 0) << msg.toStdString();
    return;
  }
  int err = 0;
  vqm::dbopenretry(sysDb(), vqm::slotSys, true, vqmtest::testPassword("S"), err, false, msg);
  // rsopen runs only when the database opened, so err reports the first failure.
  if (err == 0) vqm::rsopen("S000", vqm::slotSys, vqm::slotSys, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
}

QStringList SysTest::s000Rows(const QString& fields) {
  // What the routines wrote and still hold open.
  if (g().workspace) g().workspace->commitAll();
  db::Workspace ws;
  db::Database d = ws.openDatabase(sysDb(), false, true, vqmtest::testPassword("S"));
  QStringList out;
  // ORDER BY A000 returns the rows in key order, whatever order they were written in.
  for (const QVariantList& row : d.query("SELECT " + fields + " FROM S000 ORDER BY A000").rows) {
    QStringList values;
    for (const QVariant& value : row) values << value.toString();
    out << values.join("|");
  }
  d.close();
  return out;
}

void SysTest::createFile(const QString& file, const QString& letter,
                         const std::vector<db::TableDef>& tables) {
  QDir().mkpath(QFileInfo(file).path());
  vqmtest::createDatabase(file, vqmtest::testPassword(letter), tables);
}

void SysTest::addRows(const QString& file, const QString& letter, const QString& table,
                      const std::vector<QVariantList>& rows) {
  sample::addRowsTo(file, vqmtest::testPassword(letter), table, rows);
}

QString SysTest::yearly(const QString& file, const std::vector<DirectoryRow>& rows) {
  createFile(file, "B", {sample::dataTableDef(), sample::dataLockTableDef()});
  std::vector<QVariantList> values;
  // The second column of each directory row is left Null.
  for (const DirectoryRow& r : rows) values.push_back({r.key, QVariant(), r.version, r.name});
  addRows(file, "B", "Data", values);
  return file;
}

void SysTest::revision(const QStringList& files) {
  if (!g().panel.hasSS(2)) g().panel.loadSS(2).setMaxCols(4);
  ui::Sheet& ss = g().panel.SS(2);
  // One row for each file, plus the empty entry row.
  ss.setMaxRows(static_cast<int>(files.size()) + 1);
  for (int i = 0; i < files.size(); ++i) ss.SetText(1, i + 1, files[i]);
}

QString SysTest::touch(const QString& file) {
  QDir().mkpath(QFileInfo(file).path());
  QFile f(file);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("data");
  return file;
}

QStringList SysTest::records() {
  return vqmtest::logRecords("I000, A010, A011, A012, M010, M011, I001");
}

}  // namespace systest
