#pragma once

// A program folder with the passwords, the maintenance log open in slot 19 and small data
// files, for the routines that rewrite, test or delete data files.

#include "db/db.h"
#include "support/vqm_test.h"

#include <QString>
#include <QStringList>

namespace safetytest {

class DataTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A data file with table T1 (ID, Name; Key00 primary on ID, Key01 on Name, a Description)
  // holding `rows` rows, under the password of `letter` ("" none).
  QString makeData(const QString& name, const QString& letter, int rows = 50);
  // Every row of T1 on Key00, its definition and Description, read with the letter's password.
  QStringList contents(const QString& file, const QString& letter);
  // Overwrites page `page` (counted from 0; negative counts from the end) with noise.
  void damagePage(const QString& file, int page);
  // Adds an index to T1 whose pages end the file; returns the page to damage (-1, the last).
  int addLastIndex(const QString& file, const QString& letter);
  // The log records: "kind|subject|action|message|status" in order.
  QStringList records();
};

QStringList archiveNames(const QString& archive);

}  // namespace safetytest
