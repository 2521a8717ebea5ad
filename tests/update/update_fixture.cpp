/*
 * Base fixture for the update driver's tests. SetUp points the log folder at the program folder,
 * writes the passwords there and opens a new maintenance log. TearDown closes every database
 * before the base teardown. The helpers read the log records and the weekday text logs and build a
 * one-table database.
 */
#include "update_fixture.h"

#include "common/slots.h"
#include "common/state.h"

#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"

#include <QDir>

namespace updatetest {

void UpdateTest::SetUp() {
  VqmTest::SetUp();
  vqm::g().strLogDir = appPath();
  vqmtest::writePasswords(appPath());
  ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path("Vqm.Mdb")));
}

void UpdateTest::TearDown() {
  vqm::dballclose();
  VqmTest::TearDown();
}

QStringList UpdateTest::records() {
  return vqmtest::logRecords("I000, A010, A011, M010, M011, I001");
}

QString textLogIn(const QString& folder) {
  QStringList lines;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({"VQS*.log"}, QDir::Files, QDir::Name)) {
    for (const QString& line : vqmtest::readLogLines(dir.filePath(name))) {
      // section(',', 1) drops the first comma field, the time, and keeps the rest with its commas.
      lines << line.section(',', 1);
    }
  }
  return lines.join('\n');
}

QString UpdateTest::textLog() const { return textLogIn(appPath()); }

QString UpdateTest::makeDatabase(const QString& name, const QString& letter) {
  const QString file = path(name);
  vqmtest::createDatabase(file, letter.isEmpty() ? QString() : vqmtest::testPassword(letter),
                          {dbtest::table("T1", {dbtest::field("ID", db::FieldType::Long)},
                                         {dbtest::index("Key00", {"ID"}, true)})});
  return file;
}

}  // namespace updatetest
