/*
 * Copies rows by SQL from another database file into the table of the same name in the main
 * database. AttachedFile attaches the file under an alias when constructed and detaches it when
 * destroyed, so copyRows and replaceRows only work while one is alive for that alias. The column
 * list comes from the attached table's own layout, with each name quoted by sqlName, and is used
 * on both sides of one INSERT … SELECT.
 */
#include "common/sqlcopy.h"

#include "db/db.h"

namespace vqm {
namespace {

// The columns of the attached table, by name, so that a differing field order cannot put
// values into the wrong fields.
QString columnsOf(const db::Database& d, const QString& alias, const QString& table) {
  // Table and alias go in as bound values, and ORDER BY cid lists the columns in their declared
  // order.
  const db::QueryResult r = d.query(
      QStringLiteral("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid"), {table, alias});
  // No columns means that alias holds no table of that name.
  if (r.rows.empty()) db::raise(db::kErrTableNotFound, table);
  QStringList columns;
  for (const QVariantList& row : r.rows) columns << sqlName(row.at(0).toString());
  return columns.join(QStringLiteral(", "));
}

}  // namespace

AttachedFile::AttachedFile(db::Database& d, const QString& path, const QString& alias,
                           const QString& password)
    : d_(d), alias_(alias) {
  d_.attach(path, alias_, password);
}

AttachedFile::~AttachedFile() {
  try {
    // A destructor must not throw, so a failed detach is dropped here.
    d_.detach(alias_);
  } catch (const text::RuntimeError&) {
  }
}

QString sqlName(const QString& name) {
  QString q = name;
  // Embedded quotes are doubled, so a"b becomes "a""b".
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

void copyRows(db::Database& d, const QString& alias, const QString& table) {
  const QString columns = columnsOf(d, alias, table);
  d.execute(QStringLiteral("INSERT INTO main.") + sqlName(table) + QStringLiteral(" (") + columns +
            QStringLiteral(") SELECT ") + columns + QStringLiteral(" FROM ") + sqlName(alias) +
            QLatin1Char('.') + sqlName(table) + QStringLiteral(" ORDER BY rowid"));
}

void replaceRows(db::Database& d, const QString& alias, const QString& table) {
  // Every row of the target goes before the copy, so nothing of the old rows is kept.
  d.execute(QStringLiteral("DELETE FROM main.") + sqlName(table));
  copyRows(d, alias, table);
}

}  // namespace vqm
