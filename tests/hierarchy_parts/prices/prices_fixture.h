#pragma once

// Small data files for the unit-price district table and the user price files: files built
// with the tests' passwords through the sample's builders, opened into slots, and read back
// row by row.

#include "support/db_fixture.h"
#include "support/vqm_test.h"

#include "db/db.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

namespace pricetest {

using Rows = std::vector<QVariantList>;

inline const QVariant kNull;

// A table and its rows (values by position).
struct TableRows {
  db::TableDef def;
  Rows rows;
};

// A new file with the password of a slot's letter, holding the tables given.
void build(const QString& file, int slot, const std::vector<TableRows>& tables);
void openDb(const QString& file, int dbslot, bool readOnly = false);
void openRs(const QString& table, int rsslot, int dbslot);

// Every row of a table of an open database in the order of an index, each "v1,v2,..." (Null
// as "-").
QStringList rowsOf(int dbslot, const QString& table, const QString& index = "Key00");
// The same for a file that is not open, opened with the password of a slot's letter.
QStringList rowsIn(const QString& file, int slot, const QString& table,
                   const QString& index = "Key00");

class PriceTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  // A fresh state and a fresh log, for the next case of a table.
  void restart() {
    TearDown();
    boxes.clear();
    SetUp();
  }
  // The maintenance log's records, each "I001|M010|A010|A011|A012".
  QStringList log() const;
  QStringList boxTexts() const;
};

}  // namespace pricetest
