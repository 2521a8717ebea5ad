#pragma once

// Small hierarchy tables in open database and recordset slots, as the hierarchy update leaves
// them for its parts: the update file in database slot 23 (tables in recordset slots 40 and
// up), the installed other side in 11 (50 and up) and the target in 12 (60 and up), the
// maintenance log in slot 19.

#include "hierarchy_parts/m200kindorder.h"
#include "support/vqm_test.h"

#include "db/db.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace treetest {

using Rows = std::vector<QVariantList>;

inline const QVariant kNull;
QVariant day(int y, int m, int d);

inline constexpr int kUpdDb = 23;
inline constexpr int kOtherDb = 11;
inline constexpr int kTargetDb = 12;

// Hierarchy rows: L000, L001, L002, L003, L004, D000, D001, M010, M900, A006, A007, A010.
struct Node {
  qint32 book = 0;
  qint32 id = 0;
  qint32 parent = 7;
  qint32 order = 0;
  qint32 group = 0;
  QString name;
  QString marks;  // "" is Null
  QString a006, a007, a010;
  QVariant from = day(2024, 4, 1);
};
QVariantList row(const Node& n);

// Detail rows: L000, A000, A004, D000, D001.
QVariantList detailRow(qint32 book, const QString& code, const QString& owner);

db::TableDef hierarchyDef(const QString& name);
db::TableDef detailDef(const QString& name);

struct Table {
  db::TableDef def;
  Rows rows;
};

class TreeTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  // A fresh state, for the next case of a table (the files are made anew).
  void restart() {
    TearDown();
    boxes.clear();
    SetUp();
  }

  // A new file in the folder of the test, open in database slot dbslot.
  void openFile(int dbslot, const QString& file, const std::vector<Table>& tables);
  void openTable(const QString& table, int rsslot, int dbslot);
  // Closes and opens the file of dbslot again read-only (its recordsets too): writes fail.
  void reopenReadOnly(int dbslot, const std::vector<std::pair<QString, int>>& tables);

  // The hierarchy rows of a table of a database slot in Key00 order, each
  // "book/id/parent/order/group/name/marks" (Null marks as "").
  QStringList nodes(int dbslot, const QString& table) const;
  // Any table's rows in Key00 order, each "v1,v2,..." (Null as "-", days as yyyy-mm-dd).
  QStringList rows(int dbslot, const QString& table) const;
  // The maintenance log's records, each "I001|M010|A010|A011".
  QStringList log() const;
  QStringList boxTexts() const;

  // The groups of a general-path call: 30+i twin, 40+i source, 50+i other, 60+i target.
  static vqm::M200Slots group(int base);
  const vqm::M200Slots twin = group(30), src = group(40), other = group(50), tgt = group(60);
};

}  // namespace treetest
