/*
 * Builds the update tests' environment. SetUp makes root/Sys the program folder, writes the
 * passwords there and opens a new log. dataFile creates small password-protected data files, each
 * with its marker rows in Data. registerTable fills the table lookups, and the remaining helpers
 * read back log records, shown boxes, file bytes and permissions. TearDown closes every database
 * before the base class tears down.
 */
#include "datafiles_fixture.h"

#include "common/slots.h"
#include "common/state.h"
#include "support/sysdb_fixture.h"

#include "sample/databases.h"
#include "sample/tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace updatetest {

using vqm::g;

// An empty letter gives no password, and a single character is looked up with testPassword. Any
// longer text is the password itself, so "B" gives testPassword("B") and "secret" gives "secret".
QString passwordOf(const QString& letter) {
  if (letter.isEmpty()) return QString();
  return letter.size() == 1 ? vqmtest::testPassword(letter) : letter;
}

void DataFilesTest::SetUp() {
  VqmTest::SetUp();
  const QString app = path("root/Sys");
  ASSERT_TRUE(QDir().mkpath(app));
  g().strAppPath = app;
  vqmtest::writePasswords(app);
  // If the log cannot be opened, SetUp stops here, so no test runs without it.
  ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path("Vqm.Mdb")));
}

void DataFilesTest::TearDown() {
  // Databases are closed first, so none of them is still open when the base class tears down.
  vqm::dballclose();
  VqmTest::TearDown();
}

QString DataFilesTest::dataFile(const QString& name, const QString& letter,
                                const std::vector<Marker>& markers,
                                const std::vector<std::pair<QString, QString>>& tables) {
  const QString file = path(name);
  QDir().mkpath(QFileInfo(file).path());
  // Data and Lock always come first. Each extra table is a keyed table with a Description property
  // holding its text.
  std::vector<db::TableDef> defs = {sample::dataTableDef(), sample::dataLockTableDef()};
  for (const auto& [table, description] : tables) {
    db::TableDef def = sample::keyedTableDef(table);
    def.properties.push_back({"Description", description});
    defs.push_back(def);
  }
  const QString password = passwordOf(letter);
  sample::createDatabase(file, password, defs);
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, password);
  std::vector<QVariantList> rows;
  // Each marker becomes one Data row: the key, an empty second column, the version, and the key
  // again.
  for (const auto& [key, version] : markers) rows.push_back({key, QString(), version, key});
  sample::addRows(d, "Data", rows);
  ws.close();
  return file;
}

void DataFilesTest::registerTable(const QString& table, const QString& file) {
  // registered_ starts at 1, so the first table goes into index 1 and each call takes the next
  // index. Index 0 is never written here.
  g().strTblName[registered_] = table;
  g().strTblFile[registered_] = file;
  ++registered_;
}

QStringList DataFilesTest::records() {
  return vqmtest::logRecords("I000, A010, A011, M010, M011, I001");
}

QStringList DataFilesTest::boxTexts() const {
  QStringList out;
  for (const ui::Box& b : boxes) out << b.title + "|" + b.text;
  return out;
}

QByteArray DataFilesTest::bytes(const QString& file) const {
  QFile f(file);
  // A missing or unreadable file gives an empty array, the same result as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool DataFilesTest::writable(const QString& file) const {
  // Only the owner's write bit is tested.
  return QFileInfo(file).permissions().testFlag(QFileDevice::WriteOwner);
}

void DataFilesTest::makeReadOnly(const QString& file) const {
  // The permissions become exactly owner-read and group-read, which clears every write and execute
  // bit.
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
}

}  // namespace updatetest
