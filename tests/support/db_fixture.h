#pragma once

// Small databases for the engine's tests, built through the engine itself.

#include "db/db.h"
#include "sample/tables.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <ostream>

// Readable failure messages for Qt values.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{' << l.join(", ").toStdString() << '}';
}
inline void PrintTo(const QVariant& v, std::ostream* os) {
  *os << (v.isValid() ? QString("%1(%2)").arg(v.typeName(), v.toString()) : "Null").toStdString();
}

namespace dbtest {

// The sample installation's builders; an index here is primary only when the test says so.
using sample::field;
using sample::table;
db::IndexDef index(const QString& name, const QStringList& fields, bool unique = false);

// Adds one row; values go to the fields by position, an invalid QVariant is Null.
void addRow(db::Recordset& rs, const QVariantList& values);

// The values of `fieldName` for every row, walking the current index from the first row.
QStringList column(db::Recordset& rs, const QString& fieldName);

// Every row of `table` walked on `indexName`, each as one line of typed values.
QStringList dumpRows(db::Database& d, const QString& table, const QString& indexName);
// The same as plain values "v1,v2,..." (Null as "-"), for rows a test spells out.
QStringList plainRows(db::Database& d, const QString& table, const QString& indexName);

// Everything a database file holds, opened with the password: each table's definition (fields,
// indexes, properties) and its rows walked on each of its indexes, then the integrity check.
QStringList dumpDatabase(const QString& path, const QString& password);

// Overwrites page `page` of the file (4096 bytes, counted from 0; negative counts from the
// end) with noise, as a failing disk or a crash in another program leaves it.
void damagePage(const QString& path, int page);

// Expects `actual` to hold everything `expected` defines (the engine may add properties).
void expectSameDefinition(const db::TableDef& expected, const db::TableDef& actual);

// The error number `action` raised, 0 when it raised none.
int errorOf(const std::function<void()>& action);

// Another program writing a file through its own SQLite connection (with the password as
// SQLCipher's passphrase, or none): runs `sql` in a transaction of its own and commits it,
// waiting at most `patienceMs` for the file. False when the file stayed locked against it.
bool otherProgramWrites(const QString& path, const QString& sql, int patienceMs = 0,
                        const QString& password = QString());

// The .ldb file the engine keeps beside an open database.
QString lockFileOf(const QString& path);

// A temporary folder and a workspace that closes before the folder goes.
class DbTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  db::Workspace& ws() { return ws_; }

 private:
  QTemporaryDir dir_;
  db::Workspace ws_;
};

}  // namespace dbtest
