#pragma once

// Data files of described tables for the whole-table and yearly-table replacements: each table
// with its Description and rows, built through the sample's builders.

#include "update_fixture.h"

#include "db/db.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace updatetest {

struct TableSpec {
  db::TableDef def;
  QString description;  // "" leaves the table without one
  std::vector<QVariantList> rows;
};

class TablesTest : public UpdateTest {
 protected:
  // Each case of a test starts again from fresh files.
  void SetUp() override;
  void restart();

  // A new file under the password of letter, holding the tables.
  QString makeFile(const QString& name, const QString& letter,
                   const std::vector<TableSpec>& tables);

  // The rows of a table of the database in a slot, in Key00 order, each "v1,v2,..." (Null
  // "-").
  static QStringList rowsOf(int dbslot, const QString& table);
  static QString descriptionOf(int dbslot, const QString& table);
};

// A table keyed by L000 with a text A010.
db::TableDef keyedTable(const QString& name);

}  // namespace updatetest
