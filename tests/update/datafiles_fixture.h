#pragma once

// A program folder "root/Sys" (so that the installation root is "root") with the passwords,
// the maintenance log open in slot 19 and small data files built by the sample's builders, for
// the update driver's checks of incoming files.

#include "support/db_fixture.h"
#include "support/vqm_test.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace updatetest {

// A marker row of table Data: its key and data version (an invalid QVariant is Null).
using Marker = std::pair<QString, QVariant>;

class DataFilesTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A data file under the password of letter ("" none; any other text is taken as the
  // password itself) with tables Data (the markers) and Lock, and `tables` as keyed tables
  // whose Descriptions carry the given texts. Folders are made as needed.
  QString dataFile(const QString& name, const QString& letter, const std::vector<Marker>& markers,
                   const std::vector<std::pair<QString, QString>>& tables = {});
  // Registers the file of a table for the lookups (strTblName / strTblFile).
  void registerTable(const QString& table, const QString& file);

  // The log records: "kind|A010|A011|M010|M011|status" in order.
  QStringList records();
  // The boxes shown so far as "title|text".
  QStringList boxTexts() const;

  QByteArray bytes(const QString& file) const;
  bool writable(const QString& file) const;
  void makeReadOnly(const QString& file) const;

 private:
  int registered_ = 1;
};

QString passwordOf(const QString& letter);

}  // namespace updatetest
