#pragma once

// The slots an applier works on, on small databases of the sample's builders: the maintenance
// log open in slot 19, data files opened by slot with their slot's password, and a progress
// window that keeps every text it was given.

#include "applier_fixture.h"  // day()

#include "support/vqm_test.h"

#include "db/db.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace appliertest {

class SlotTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new database file with the tables, opened into the database slot with its password; a
  // file of that name made before goes first, with whatever slot held it.
  void openDatabase(int dbslot, const QString& file, const std::vector<db::TableDef>& tables);
  // A table of the database in dbslot, opened into rsslot on Key00.
  void openTable(int rsslot, int dbslot, const QString& table);
  void addRows(int dbslot, const QString& table, const std::vector<QVariantList>& rows);
  // One row by field name; the other fields keep their defaults.
  void addRecord(int dbslot, const QString& table, const QVariantMap& values);
  // Places a recordset on the row of its current index that the key finds.
  void placeOn(int rsslot, const QString& index, const QVariantList& key);

  // The rows of a table on Key00, each as its values joined by "|" (dates as yyyy-MM-dd,
  // Null as "-").
  QStringList rows(int dbslot, const QString& table);
  QString description(int dbslot, const QString& table);
  void setDescription(int dbslot, const QString& table, const QString& text);
  // The log records in order: "I000|A010|A011|A012|M010|M011|I001".
  QStringList records();
  // The texts given to the progress window: "panel/line" (a carriage return shown as "^").
  QStringList progressTexts() const;
  // Forgets the log records and the progress texts so far.
  void clearRecords();
};

}  // namespace appliertest
