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
// The update after it, made for a newer data version, and the one after that, whose archive
// is damaged (addDamagedUpdate).
inline constexpr int kNewerUpdate = 14;
inline constexpr int kDamagedUpdate = 15;

// A new database file with the given tables, closed again.
void createDatabase(const QString& path, const QString& password,
                    const std::vector<db::TableDef>& tables);

// Adds rows to a table; values go to the fields by position, an invalid QVariant is Null.
void addRows(db::Database& d, const QString& table, const std::vector<QVariantList>& rows);
// The same on a closed database file, which is closed again.
void addRowsTo(const QString& path, const QString& password, const QString& table,
               const std::vector<QVariantList>& rows);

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

// The installed standard data file: marker "基本_標準" of the data version, the standard
// side's tables of dataTables() at the installed update number and T131, the detail twin of
// the user's unit-price patterns.
void createStandardFile(const QString& path, const QString& password,
                        int dataVersion = kDataVersion);
// The installed user data file: marker "基本_ﾕｰｻﾞｰ", the user side's tables, among them the
// unit-price patterns (T230, T231) with one of the user's own.
void createUserFile(const QString& path, const QString& password);
// A unit-price pattern: its header (number, the name an incoming pattern replaces by, title,
// marks) and its detail row (valid from April 2024, the texts from M100 on).
struct Pattern {
  qint32 no;
  QString name;
  QString title;
  QString marks;  // "" for none
  QStringList content;
};
// An update file of user unit-price patterns as the maker delivers them (as a user price
// pattern or as district data): the marker "書出_単価ﾊﾟﾀｰﾝ_ﾕｰｻﾞｰ" of the data version (name its
// name), the pattern tables of both sides and the patterns in the user side's. It opens with
// the user file's password.
void createPatternFile(const QString& path, const QString& password, const QString& name,
                       const std::vector<Pattern>& patterns);
// The tables an update database of the number carries.
QStringList updateTables(int updateNo);
// The update database 0013.mdb at the new update number: a table of each applier's family
// (T122 dated groups, T124 items, T126 groups replaced whole, T130 keyed rows, T171 a whole
// table) and a base-price and a rental table of chosen data sets, with rows that change,
// add and remove installed rows.
void createUpdateFile(const QString& path, const QString& password);
// An update database of a later number (T130) whose marker rows carry the data version.
void createNewerUpdateFile(const QString& path, const QString& password, int updateNo,
                           int dataVersion);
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
// A data table's title ("" for a table of no data file).
QString tableTitle(const QString& name);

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
// More files named in such a list, after those it names.
void addListedFiles(const QString& path, const QString& password,
                    const std::vector<ListedFile>& files);
void createLocalList(const QString& path, const QString& password,
                     const std::vector<ListedFile>& processed = {});

}  // namespace sample
