/*
 * Helpers for the engine's tests that build index definitions and rows, read tables back as text,
 * and compare table definitions. They also dump a whole database file, damage a page of it, turn
 * raised DbErrors into numbers, and act as a second program writing the file through SQLite
 * directly. dumpDatabase is the main path: it opens the file through a Workspace, walks each
 * table's definition, and calls dumpRows once per index. Each row is read through rowsOf.
 */
#include "support/db_fixture.h"

#include <sqlite3.h>

#include <QFile>

#include <algorithm>
#include <functional>

namespace dbtest {

// Only the name, the fields and unique are set; primary, required and ignoreNulls keep whatever
// IndexDef starts with.
db::IndexDef index(const QString& name, const QStringList& fields, bool unique) {
  db::IndexDef i;
  i.name = name;
  i.fields = fields;
  i.unique = unique;
  return i;
}

// Values go to fields 0, 1, 2… in order, so a shorter list leaves the later fields as addNew set
// them; update stores the row.
void addRow(db::Recordset& rs, const QVariantList& values) {
  rs.addNew();
  for (int i = 0; i < values.size(); ++i) rs.setValue(i, values[i]);
  rs.update();
}

QStringList column(db::Recordset& rs, const QString& fieldName) {
  QStringList out;
  // Returns at once on an empty recordset, so moveFirst is only ever called when a row exists.
  if (rs.recordCount() == 0) return out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    const QVariant v = rs.value(fieldName);
    // Null is spelled "<null>" so that it cannot be mistaken for an empty string.
    out << (db::isNull(v) ? QStringLiteral("<null>") : v.toString());
  }
  return out;
}

namespace {

// The rows of a table in the index's order, each as its fields' texts joined by separator.
QStringList rowsOf(db::Database& d, const QString& table, const QString& indexName,
                   const QString& separator, const std::function<QString(const QVariant&)>& cell) {
  db::Recordset rs = d.openRecordset(table);
  // The index chosen here decides the order in which rows come out, so the same table can give
  // differently ordered lists.
  rs.setIndex(indexName);
  QStringList out;
  if (rs.recordCount() == 0) return out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList line;
    // Fields are read by position, so each line follows the table's field order, not the index's
    // fields.
    for (int i = 0; i < rs.fieldCount(); ++i) line << cell(rs.value(i));
    out << line.join(separator);
  }
  return out;
}

}  // namespace

QStringList plainRows(db::Database& d, const QString& table, const QString& indexName) {
  // A row of 1, Null and "a" becomes "1,-,a".
  return rowsOf(d, table, indexName, QStringLiteral(","), [](const QVariant& v) {
    return db::isNull(v) ? QStringLiteral("-") : v.toString();
  });
}

QStringList dumpRows(db::Database& d, const QString& table, const QString& indexName) {
  // A row of int 1 and Null becomes "int:1 | <null>", so a change of stored type shows even when
  // the text stays the same.
  return rowsOf(d, table, indexName, QStringLiteral(" | "), [](const QVariant& v) {
    return db::isNull(v) ? QStringLiteral("<null>")
                         : QString("%1:%2").arg(v.typeName(), v.toString());
  });
}

// Output order is table line, table properties, then each field followed by its properties, then
// each index followed by the rows walked on it. Rows thus appear once per index, so a test sees
// every index's order. The integrity check comes last, and the database closes before its
// workspace.
QStringList dumpDatabase(const QString& path, const QString& password) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(path, false, true, password);
  QStringList out;
  // Each property becomes "owner name=value", where owner is the table or "table.field".
  const auto properties = [&out](const QString& owner, const std::vector<db::Property>& list) {
    for (const db::Property& p : list) out << owner + " " + p.name + "=" + p.value.toString();
  };
  for (const QString& table : d.tableNames()) {
    const db::TableDef def = d.tableDef(table);
    out << QString("table %1 attributes %2").arg(table).arg(def.attributes);
    properties(table, def.properties);
    for (const db::FieldDef& f : def.fields) {
      // The type prints as its enum number and the bool flags print as 1 or 0.
      out << QString("field %1 %2 %3 %4 %5 %6")
                 .arg(f.name)
                 .arg(static_cast<int>(f.type))
                 .arg(f.size)
                 .arg(f.required)
                 .arg(f.allowZeroLength)
                 .arg(f.defaultValue);
      properties(table + "." + f.name, f.properties);
    }
    for (const db::IndexDef& i : def.indexes) {
      // The four flags are run together, so a primary unique index that is neither required nor
      // ignores nulls reads "index PK (ID) 1100".
      out << QString("index %1 (%2) %3%4%5%6")
                 .arg(i.name, i.fields.join(','))
                 .arg(i.primary)
                 .arg(i.unique)
                 .arg(i.required)
                 .arg(i.ignoreNulls);
      out << dumpRows(d, table, i.name);
    }
  }
  out << d.integrityCheck();
  d.close();
  ws.close();
  return out;
}

void damagePage(const QString& path, int page) {
  // Pages are 4096 bytes and the file must have more than 3 of them; a failed ASSERT only returns
  // from this helper.
  constexpr qint64 kPage = 4096;
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const qint64 pages = f.size() / kPage;
  ASSERT_GT(pages, 3);
  // A negative page counts from the end: with 10 pages, -1 seeks to 9 * 4096 = 36864, the last
  // page.
  f.seek((page < 0 ? pages + page : page) * kPage);
  QByteArray noise(kPage, '\0');
  // The noise is a fixed pattern, so each run damages the page the same way.
  for (qint64 i = 0; i < kPage; ++i) noise[i] = static_cast<char>((i * 37 + 11) & 0xff);
  f.write(noise);
}

namespace {

// Only properties in `expected` are looked up by name; extra ones in `actual` are ignored. A
// missing one stops this helper, not the caller.
void expectPropertiesKept(const std::vector<db::Property>& expected,
                          const std::vector<db::Property>& actual) {
  for (const db::Property& p : expected) {
    const auto found = std::find_if(actual.begin(), actual.end(),
                                    [&](const db::Property& a) { return a.name == p.name; });
    ASSERT_NE(found, actual.end()) << "property " << p.name.toStdString();
    EXPECT_EQ(found->value, p.value) << "property " << p.name.toStdString();
  }
}

}  // namespace

void expectSameDefinition(const db::TableDef& expected, const db::TableDef& actual) {
  EXPECT_EQ(actual.name, expected.name);
  EXPECT_EQ(actual.attributes, expected.attributes);
  expectPropertiesKept(expected.properties, actual.properties);
  // Checking the counts first keeps the position-by-position loop inside both vectors.
  ASSERT_EQ(actual.fields.size(), expected.fields.size());
  for (size_t i = 0; i < expected.fields.size(); ++i) {
    const db::FieldDef& e = expected.fields[i];
    const db::FieldDef& a = actual.fields[i];
    SCOPED_TRACE("field " + e.name.toStdString());
    EXPECT_EQ(a.name, e.name);
    EXPECT_EQ(a.type, e.type);
    // For Text fields the size is compared with the expected size; for other types it is compared
    // with fixedSize of the type, whatever size `expected` holds.
    EXPECT_EQ(a.size, e.type == db::FieldType::Text ? e.size : db::fixedSize(e.type));
    EXPECT_EQ(a.required, e.required);
    EXPECT_EQ(a.allowZeroLength, e.allowZeroLength);
    EXPECT_EQ(a.defaultValue, e.defaultValue);
    expectPropertiesKept(e.properties, a.properties);
  }
  ASSERT_EQ(actual.indexes.size(), expected.indexes.size());
  for (size_t i = 0; i < expected.indexes.size(); ++i) {
    const db::IndexDef& e = expected.indexes[i];
    const db::IndexDef& a = actual.indexes[i];
    SCOPED_TRACE("index " + e.name.toStdString());
    EXPECT_EQ(a.name, e.name);
    EXPECT_EQ(a.fields, e.fields);
    EXPECT_EQ(a.primary, e.primary);
    EXPECT_EQ(a.unique, e.unique);
    EXPECT_EQ(a.required, e.required);
    EXPECT_EQ(a.ignoreNulls, e.ignoreNulls);
  }
}

// Only db::DbError is caught; any other exception passes through to the test.
int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const db::DbError& e) {
    return e.number();
  }
  return 0;
}

// Drops the last four characters, so "dir/a.mdb" gives "dir/a.ldb"; the path is expected to end in
// a four-character extension.
QString lockFileOf(const QString& path) { return path.left(path.size() - 4) + ".ldb"; }

bool otherProgramWrites(const QString& path, const QString& sql, int patienceMs,
                        const QString& password) {
  sqlite3* h = nullptr;
  bool wrote = false;
  // No create flag is passed, so a missing file fails to open and the result is false.
  if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    const QByteArray key = password.toUtf8();
    // The key is only set when a password was given, using SQLCipher's sqlite3_key.
    if (!key.isEmpty()) sqlite3_key(h, key.constData(), static_cast<int>(key.size()));
    sqlite3_busy_timeout(h, patienceMs);
    // BEGIN IMMEDIATE takes the write lock before `sql` runs. A file locked by the engine
    // therefore fails here, after up to patienceMs of retries.
    const QByteArray work = ("BEGIN IMMEDIATE; " + sql + "; COMMIT").toUtf8();
    wrote = sqlite3_exec(h, work.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // If a statement failed inside the transaction, it is still open; it is rolled back so nothing
    // half-done is left behind.
    if (!sqlite3_get_autocommit(h)) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed in every
  // case.
  sqlite3_close(h);
  return wrote;
}

}  // namespace dbtest
