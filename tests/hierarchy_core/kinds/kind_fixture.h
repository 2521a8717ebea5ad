#pragma once

// A branch of a single data kind as the hierarchy update hands it over: the update file open
// in database slot 22 with its tables in recordset slots 40 and 41, the installed file in its
// own database slot with its tables in 60 and 61, the maintenance log in slot 19, and the
// call's state filled for the kind. The files are built through the sample's builders.

#include "hierarchy_core/m200call.h"

#include "support/db_fixture.h"
#include "support/vqm_test.h"

#include "db/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace kindtest {

using Rows = std::vector<QVariantList>;

inline const QVariant kNull;
QVariant day(int y, int m, int d);

// A table of the kind with the rows it starts with.
struct Table {
  db::TableDef def;
  Rows rows;
};

class KindTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  // A fresh state and fresh files, for the next case of a table.
  void restart();

  // Opens the update file with source (position 0, and 1 when it holds two tables) and the
  // installed file in database slot targetSlot with target, and fills the call for the kind.
  // A kind of one table names it at both positions.
  void open(int kind, int targetSlot, const std::vector<Table>& source,
            const std::vector<Table>& target);

  // The installed file opened again read-only (with its recordsets), so that writing fails.
  void reopenTargetReadOnly();
  // Marks the kind as applied earlier in this program run.
  void markApplied(int kind);
  // Sets intCancel at the n-th yield of the branch.
  void cancelAtYield(int n);

  // The installed table of a position, each row "v1,v2,..." in Key00 order (a day as
  // yyyy-mm-dd, Null as "-", a carriage return as "^").
  QStringList rows(int position) const;
  // The same with the given fields only.
  QStringList rows(int position, const QStringList& fields) const;
  // The maintenance-log records, each "I001|M010|M011|A010|A011|A012".
  QStringList log() const;

  QString updatePath() const { return path(QStringLiteral("upd.mdb")); }
  QString targetPath() const { return path(QStringLiteral("target.mdb")); }

  vqm::M200Call call;
  int targetSlot = 0;
};

// Text with "^" standing for a carriage return, as the tests write codes.
QString cr(const QString& text);

}  // namespace kindtest
