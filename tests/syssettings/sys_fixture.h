#pragma once

// A program folder with the passwords, the maintenance log open in slot 19 and the system
// database, for the system settings' routines.

#include "db/db.h"
#include "sample/databases.h"
#include "support/db_fixture.h"
#include "support/vqm_test.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace systest {

// A directory row of a yearly unit-price file.
struct DirectoryRow {
  QString key;
  QVariant version;  // I000; an invalid QVariant is Null
  QString name;
};

class SysTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // VQSYS.MDB in the program folder with these S000 rows, open in slot 1 as a run keeps it
  // (read-only: S000 alone, in a database that cannot be written).
  void openSysDb(const std::vector<sample::Registration>& rows, bool readOnly = false);
  QString sysDb() const { return path("VQSYS.MDB"); }
  // Every S000 row read from the file itself, its fields joined by "|" ("A000|A011" unless
  // told), in key order.
  QStringList s000Rows(const QString& fields = "A000, A011");
  // A database file under the password of letter with the given tables and rows.
  void createFile(const QString& file, const QString& letter,
                  const std::vector<db::TableDef>& tables);
  void addRows(const QString& file, const QString& letter, const QString& table,
               const std::vector<QVariantList>& rows);
  // A yearly unit-price file (Data and Lock) with its directory rows, its folders made.
  QString yearly(const QString& file, const std::vector<DirectoryRow>& rows);
  // The unit-price revision's files in column 1 of SS(2), one a row, and the grid's empty
  // entry row (the grid is loaded with its four columns when it is not yet).
  static void revision(const QStringList& files);
  // A plain file with a few bytes, its folders made.
  QString touch(const QString& file);
  // The log records as "kind|A010|A011|A012|action|message|status" in order.
  QStringList records();
};

}  // namespace systest
