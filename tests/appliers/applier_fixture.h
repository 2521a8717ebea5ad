#pragma once

// An applier's surroundings as the update driver leaves them: the incoming table of an update
// database in slot 20, the installed table of the standard file in slot 11 and the
// maintenance log in slot 19, all built by the sample's builders.

#include "support/db_fixture.h"
#include "support/vqm_test.h"

#include "db/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace appliertest {

using Rows = std::vector<QVariantList>;

// A day as the tables hold it.
QVariant day(int y, int m, int d);
// Null.
inline const QVariant kNull;

// The table-state text of the sample's tables.
QString desc(int updateNo, int kindBits);

class ApplierTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  // A fresh state and fresh files, for the next case of a table.
  void restart() {
    TearDown();
    boxes.clear();
    SetUp();
  }

  // Creates the update database "0013.mdb" and the standard file "標準.mdb", each with one
  // table of def (and the given Description and rows), and opens them as the driver does.
  void open(const db::TableDef& def, const QString& incomingDesc, const Rows& incoming,
            const QString& targetDesc, const Rows& target) {
    open(def, incomingDesc, incoming, def, targetDesc, target);
  }
  // The same with a target table of another shape (same name).
  void open(const db::TableDef& incomingDef, const QString& incomingDesc, const Rows& incoming,
            const db::TableDef& targetDef, const QString& targetDesc, const Rows& target);

  // The target opened again read-only, so that writing to it fails.
  void reopenTargetReadOnly();
  // Fails the run the way the cancel button does, at the n-th yield of the applier.
  void cancelAtYield(int n);

  // Loads a progress window that keeps every text it is given, as "panel / line".
  void loadProgress();
  QStringList progressTexts;

  // The target's rows in Key00 order, each "v1,v2,..." (a day as yyyy-mm-dd, Null as "-").
  QStringList rows() const;
  QString targetDescription() const;
  // The maintenance log's records in order, each "I001|M010|M011|A010|A011|A012".
  QStringList log() const;

  QString incomingPath() const { return path(QStringLiteral("0013.mdb")); }
  QString targetPath() const { return path(QStringLiteral("標準.mdb")); }
  QString tableName;
};

}  // namespace appliertest
