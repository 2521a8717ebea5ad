/*
 * Builds the database files and open slots the hierarchy tests run against, and reads their
 * contents back as text. SetUp prepares the application path, the password file and a new
 * maintenance log. openFile must then create a file and open it in a database slot before
 * openTable can open one of its tables in a recordset slot. row and detailRow lay out values in
 * the column order of hierarchyDef and detailDef. nodes, rows and log render what the global slots
 * hold for comparison in the tests.
 */
#include "tree_fixture.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/databases.h"
#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace treetest {

using db::FieldType;
using sample::field;
using sample::index;
using sample::table;
using namespace vqm;

// Midnight date-time, the value form the Date columns receive.
QVariant day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

namespace {

// An empty string becomes Null, so a Node's unset name, marks or A-fields give Null columns.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? kNull : QVariant(s); }

// Cell text for rows(): Null prints as "-", and a date-time prints as its ISO date only, so the
// end day shows as "2099-12-31".
QString cell(const QVariant& v) {
  if (db::isNull(v)) return QStringLiteral("-");
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date().toString(Qt::ISODate);
  return v.toString();
}

}  // namespace

// Values in hierarchyDef's column order. D001 is fixed at 2099-12-31, while D000 comes from the
// node so tests can give one id two periods.
QVariantList row(const Node& n) {
  return {n.book,
          n.id,
          n.parent,
          n.order,
          n.group,
          n.from,
          day(2099, 12, 31),
          textOrNull(n.name),
          textOrNull(n.marks),
          textOrNull(n.a006),
          textOrNull(n.a007),
          textOrNull(n.a010)};
}

// Detail row in detailDef's order: book, A000 code, A004 owner, valid from 2024-04-01 to
// 2099-12-31.
QVariantList detailRow(qint32 book, const QString& code, const QString& owner) {
  return {book, code, owner, day(2024, 4, 1), day(2099, 12, 31)};
}

// Twelve columns matching row(). Key00 orders by book, id and period. Key01 orders by book,
// parent, group (L004), order (L003), then id and period.
db::TableDef hierarchyDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("L001", FieldType::Long),
                field("L002", FieldType::Long), field("L003", FieldType::Long),
                field("L004", FieldType::Integer), field("D000", FieldType::Date),
                field("D001", FieldType::Date), field("M010", FieldType::Text, 100),
                field("M900", FieldType::Memo), field("A006", FieldType::Text, 10),
                field("A007", FieldType::Text, 10), field("A010", FieldType::Text, 20)},
               {index("Key00", {"L000", "L001", "D000", "D001"}),
                index("Key01", {"L000", "L002", "L004", "L003", "L001", "D000", "D001"})});
}

// Key00 finds a detail by book and code, Key01 by book and owner, each with its period.
db::TableDef detailDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                field("A004", FieldType::Text, 20), field("D000", FieldType::Date),
                field("D001", FieldType::Date)},
               {index("Key00", {"L000", "A000", "D000", "D001"}),
                index("Key01", {"L000", "A004", "D000", "D001"})});
}

void TreeTest::SetUp() {
  // The base setup runs first; the application path must be set before the password file is
  // written there.
  VqmTest::SetUp();
  g().strAppPath = appPath();
  vqmtest::writePasswords(g().strAppPath);
  // Removes any log from an earlier run so openNewLog starts from an empty file.
  QFile::remove(path(QStringLiteral("Vqm.Mdb")));
  ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path(QStringLiteral("Vqm.Mdb"))));
  g().strRunMark = QString(50, QLatin1Char(' '));
}

void TreeTest::openFile(int dbslot, const QString& file, const std::vector<Table>& tables) {
  // The password depends on the slot's letter, so a file must be opened in the slot it was created
  // for.
  const QString password = vqmtest::testPassword(pwdLetter(dbslot));
  std::vector<db::TableDef> defs;
  for (const Table& t : tables) defs.push_back(t.def);
  QFile::remove(path(file));
  // Creates the file with every table definition, then fills the rows through a separate workspace
  // that is closed again before dbopen opens the file in the slot.
  sample::createDatabase(path(file), password, defs);
  {
    db::Workspace ws;
    db::Database d = ws.openDatabase(path(file), false, false, password);
    for (const Table& t : tables) sample::addRows(d, t.def.name, t.rows);
    ws.close();
  }
  int err = 0;
  QString msg;
  dbopen(path(file), dbslot, false, err, false, msg);
  // A nonzero err fails the test and prints dbopen's message.
  ASSERT_EQ(err, 0) << msg.toStdString();
}

void TreeTest::openTable(const QString& table, int rsslot, int dbslot) {
  int err = 0;
  QString msg;
  rsopen(table, rsslot, dbslot, err, false, msg);
  ASSERT_EQ(err, 0) << table.toStdString() << ": " << msg.toStdString();
}

void TreeTest::reopenReadOnly(int dbslot, const std::vector<std::pair<QString, int>>& tables) {
  // Takes the file name from the slot before closing it. The slot's recordsets must be reopened
  // afterwards, so the caller lists each table with its recordset slot.
  const QString file = g().dbSlot[dbslot].name();
  int err = 0;
  QString msg;
  dbclose(dbslot, err, false, msg);
  dbopen(file, dbslot, true, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
  for (const auto& [t, rsslot] : tables) ASSERT_NO_FATAL_FAILURE(openTable(t, rsslot, dbslot));
}

QStringList TreeTest::nodes(int dbslot, const QString& name) const {
  db::Recordset rs = g().dbSlot[dbslot].openRecordset(name);
  rs.setIndex(QStringLiteral("Key00"));
  QStringList out;
  // An empty recordset returns here, before any moveFirst.
  if (rs.recordCount() == 0) return out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList line;
    // Book, id, parent, order, group and name, with the marks memo appended last and the fields
    // joined by "/".
    for (const char* f : {"L000", "L001", "L002", "L003", "L004", "M010"}) {
      line << rs.value(QLatin1String(f)).toString();
    }
    line << rs.value(QStringLiteral("M900")).toString();
    out << line.join(QLatin1Char('/'));
  }
  return out;
}

QStringList TreeTest::rows(int dbslot, const QString& name) const {
  db::Recordset rs = g().dbSlot[dbslot].openRecordset(name);
  rs.setIndex(QStringLiteral("Key00"));
  QStringList out;
  if (rs.recordCount() == 0) return out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList line;
    // Every field in order, rendered by cell().
    for (int i = 0; i < rs.fieldCount(); ++i) line << cell(rs.value(i));
    out << line.join(QLatin1Char(','));
  }
  return out;
}

QStringList TreeTest::log() const {
  return vqmtest::logRecords(QStringLiteral("I001, M010, A010, A011"));
}

QStringList TreeTest::boxTexts() const {
  QStringList out;
  for (const ui::Box& b : boxes) out << b.text;
  return out;
}

M200Slots TreeTest::group(int base) {
  M200Slots s{};
  // Ten consecutive slots from base: group(60) gives 60 to 69.
  for (int i = 0; i < 10; ++i) s[static_cast<std::size_t>(i)] = base + i;
  return s;
}

}  // namespace treetest
