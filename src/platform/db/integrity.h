#pragma once

#include <QString>

namespace db {

// What Database::integrityCheck found, as the tool reports it: each finding that names a table
// in the tool's words (a Null in a field of a key or a required field, a damaged index), each
// once; the others as the check gave them. table: the first table a finding names, "" when
// none does.
struct IntegrityReport {
  QString text;
  QString table;
};
IntegrityReport integrityReport(const QString& findings);

}  // namespace db
