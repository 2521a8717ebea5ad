/*
 * Builds password-protected test files from table specs and reads back their rows and table
 * descriptions through the database slots. SetUp empties the program folder of .mdb files before
 * the base setup reopens the log, so each case starts clean; restart repeats that between cases of
 * one test.
 */
#include "tables_fixture.h"

#include "common/state.h"

#include "sample/databases.h"
#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <QDir>
#include <QFile>

namespace updatetest {

using vqm::g;

void TablesTest::SetUp() {
  QDir dir(appPath());
  for (const QString& name : dir.entryList(QDir::Files)) {
    // The match ignores case, so Vqm.Mdb from an earlier case goes too; the base SetUp then opens
    // a new log.
    if (name.endsWith(".mdb", Qt::CaseInsensitive)) dir.remove(name);
  }
  // Dropped before the base SetUp, so each case counts only its own boxes.
  boxes.clear();
  UpdateTest::SetUp();
}

void TablesTest::restart() {
  TearDown();
  SetUp();
}

QString TablesTest::makeFile(const QString& name, const QString& letter,
                             const std::vector<TableSpec>& tables) {
  const QString file = path(name);
  QFile::remove(file);
  const QString password = vqmtest::testPassword(letter);
  std::vector<db::TableDef> defs;
  for (const TableSpec& t : tables) {
    db::TableDef def = t.def;
    // An empty description adds no Description property.
    if (!t.description.isEmpty()) def.properties.push_back({"Description", t.description});
    defs.push_back(def);
  }
  sample::createDatabase(file, password, defs);
  db::Workspace ws;
  // Rows go in only after every table exists, through a second open under the same password.
  db::Database d = ws.openDatabase(file, false, false, password);
  for (const TableSpec& t : tables) sample::addRows(d, t.def.name, t.rows);
  ws.close();
  return file;
}

QStringList TablesTest::rowsOf(int dbslot, const QString& table) {
  db::Recordset rs = g().dbSlot[dbslot].openRecordset(table);
  // The Key00 index fixes the row order, so the table must have that index.
  rs.setIndex("Key00");
  QStringList out;
  // An empty table returns before moveFirst is tried.
  if (rs.recordCount() == 0) return out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList line;
    for (int i = 0; i < rs.fieldCount(); ++i) {
      const QVariant v = rs.value(i);
      line << (db::isNull(v) ? QString("-") : v.toString());
    }
    out << line.join(',');
  }
  rs.close();
  return out;
}

QString TablesTest::descriptionOf(int dbslot, const QString& table) {
  return g().dbSlot[dbslot].property(table, QString(), "Description").toString();
}

db::TableDef keyedTable(const QString& name) {
  return sample::table(
      name,
      {sample::field("L000", db::FieldType::Long), sample::field("A010", db::FieldType::Text, 50)},
      {sample::index("Key00", {"L000"})});
}

}  // namespace updatetest
