#pragma once

// The databases of a sample installation, each built through the engine and closed again.
// Failures raise db::DbError.

#include "db/db.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <vector>

namespace sample {

// The data version (I000 of the marker rows) of the installed data and of the update.
inline constexpr int kDataVersion = 22;
// The update number every installed data table carries, and the one the update brings.
inline constexpr int kInstalledUpdate = 12;
inline constexpr int kNewUpdate = 13;

// A new database file with the given tables, closed again.
void createDatabase(const QString& path, const QString& password,
                    const std::vector<db::TableDef>& tables);

// Adds rows to a table; values go to the fields by position, an invalid QVariant is Null.
void addRows(db::Database& d, const QString& table, const std::vector<QVariantList>& rows);

// VQSYS.MDB as the suite ships it: lock (left out when withLock is false), S000 and S100.
void createSysDb(const QString& path, const QString& password, bool withLock = true);

// One S000 row per registered data table.
struct Registration {
  QString key;    // A000, beginning with the table code
  QString title;  // A010
  QString file;   // A011
  QString table;  // A012
  int position;   // I011
};

// VQSYS.MDB with its lock row "Maintenance" (free) and the registered tables.
void createRegisteredSysDb(const QString& path, const QString& password,
                           const std::vector<Registration>& registrations);

// Vqm.Mdb with its empty maintenance log.
void createLogDb(const QString& path, const QString& password);

// The installed standard data file: marker "基本_標準", tables T114, T116, T130 at the
// installed update number.
void createStandardFile(const QString& path, const QString& password);
// The installed user data file: marker "基本_ﾕｰｻﾞｰ", tables T214 and T216.
void createUserFile(const QString& path, const QString& password);
// The update database 0013.mdb: T114, T116 and T130 at the new update number.
void createUpdateFile(const QString& path, const QString& password);

// The tables of the data files with their titles, in the order they are registered.
struct DataTable {
  QString name;
  QString title;
  bool standardSide;
};
std::vector<DataTable> dataTables();

// The maker's download list naming the update archive (its folder relative to the list, its
// size and version date), and this installation's own list, which names only older files
// and the times of the last run.
void createSuppliedList(const QString& path, const QString& password, const QString& subFolder,
                        const QString& archiveName, qint64 archiveSize, const QDateTime& version);
void createLocalList(const QString& path, const QString& password);

}  // namespace sample
