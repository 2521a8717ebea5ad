#pragma once

// The databases of a sample installation, each built through the engine and closed again.
// Failures raise db::DbError.

#include "db/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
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

// The installed standard data file: marker "基本_標準" of the data version, tables T114,
// T116, T130 and T154 at the installed update number.
void createStandardFile(const QString& path, const QString& password,
                        int dataVersion = kDataVersion);
// The installed user data file: marker "基本_ﾕｰｻﾞｰ", tables T214, T216, T254 and
// T230.
void createUserFile(const QString& path, const QString& password);
// The update database 0013.mdb: T114, T116, T130 and T154 at the new update number, and a
// base-price and a rental table of chosen data sets.
void createUpdateFile(const QString& path, const QString& password);
// The update database 0012.mdb, already applied: T114 at the installed update number and
// T116 without an update ("0000").
void createAppliedUpdateFile(const QString& path, const QString& password);
// A data file with its Data marker row (key, name) and empty keyed tables of the given names.
void createMarkedFile(const QString& path, const QString& password, const QString& marker,
                      const QString& name, const QStringList& tables = {});

// The tables of the data files with their titles, in the order they are registered.
struct DataTable {
  QString name;
  QString title;
  bool standardSide;
};
std::vector<DataTable> dataTables();

// A file a download list names: its name, its folder relative to the list ("" for the list's
// own folder, else ending in "/"), its version and size.
struct ListedFile {
  QString name;
  QString folder;
  QDateTime version;
  qint64 size = 0;
};

// The maker's download list naming the files it supplies, and this installation's own list,
// which names the older update 0012.lzh and the files given, and the times of the last run.
void createSuppliedList(const QString& path, const QString& password,
                        const std::vector<ListedFile>& files);
void createLocalList(const QString& path, const QString& password,
                     const std::vector<ListedFile>& processed = {});

}  // namespace sample
