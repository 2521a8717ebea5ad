#pragma once

// The general hierarchy path's surroundings as M200Mnt leaves them before the branch: the
// update file, the standard and user data files, the learning file and the link database,
// built by the sample's builders, with the kind's hierarchy and detail tables open in the
// slot groups (30+i, 40+i, 50+i, 60+i), the maintenance log in slot 19 and the call filled.

#include "hierarchy_core/m200call.h"
#include "support/db_fixture.h"
#include "support/vqm_test.h"

#include "db/db.h"
#include "sample/hierarchy.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

namespace pathtest {

using Rows = std::vector<QVariantList>;
// Rows by table name.
using Content = std::map<QString, Rows>;

inline const QVariant kNull;
using sample::day;
using sample::detail;
using sample::node;
using sample::side;
inline db::TableDef hierarchyDef(const QString& name) { return sample::hierarchyTableDef(name); }
inline db::TableDef detailDef(const QString& name) { return sample::detailTableDef(name); }
inline db::TableDef sideDef(const QString& name) { return sample::describedSideTableDef(name); }

class PathTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  // A fresh state and fresh files, for the next case of a table.
  void restart() {
    TearDown();
    boxes.clear();
    call = vqm::M200Call();
    SetUp();
  }

  // Builds the files for kind with the rows given (every table of the kind exists in every
  // data file, empty unless given) and opens positions 0 and 1 of the groups. The link
  // database gets the work tables in `work` (none: it has none).
  void open(int kind, int inttiku, int intmode, const Content& target, const Content& source = {},
            const Content& work = {});
  // The update file without one of its tables, open again as before.
  void dropUpdateTable(const QString& table);
  // The target data file opened again read-only, with positions 0 and 1: writes fail.
  void reopenTargetReadOnly();

  // Rows of a table of the target file / the link database / the update file in the order of
  // the index, each "v1,v2,..." (a day as yyyy-mm-dd, Null as "-").
  QStringList targetRows(const QString& table, const QString& index = "Key00") const;
  QStringList linkRows(const QString& table) const;
  // The maintenance log's records, each "I001|M010|M011|A010|A011|A012".
  QStringList log() const;
  // The texts of the boxes shown.
  QStringList boxTexts() const;

  QString updatePath() const { return path(QStringLiteral("upd.mdb")); }
  QString stdPath() const { return path(QStringLiteral("std.mdb")); }
  QString userPath() const { return path(QStringLiteral("usr.mdb")); }
  QString linkPath() const { return path(QStringLiteral("LINK/VQLINK.MDB")); }

  vqm::M200Call call;

 private:
  QString fileOfSlot(int slot) const;
};

}  // namespace pathtest
