#pragma once

// Rows copied by SQL from a file attached to a database (db::Database::attach) into a table of
// the same name in the database itself.

#include <QString>

namespace db {
class Database;
}

namespace vqm {

// Another file reached from a database's SQL as alias.table for as long as this lives.
class AttachedFile {
 public:
  AttachedFile(db::Database& d, const QString& path, const QString& alias, const QString& password);
  AttachedFile(const AttachedFile&) = delete;
  AttachedFile& operator=(const AttachedFile&) = delete;
  // A file that cannot be let go of is passed over: nothing of it is used any more.
  ~AttachedFile();

 private:
  db::Database& d_;
  QString alias_;
};

// A table or field name quoted for SQL, whatever characters it holds.
QString sqlName(const QString& name);

// Adds the rows of alias.table to main.table, field by field of the same name (a field the
// target lacks fails the copy), in the order they were added.
void copyRows(db::Database& d, const QString& alias, const QString& table);

// The rows of alias.table replace those of main.table.
void replaceRows(db::Database& d, const QString& alias, const QString& table);

}  // namespace vqm
