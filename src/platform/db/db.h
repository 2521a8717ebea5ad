#pragma once

// The table-database engine: password-protected database files (SQLCipher) reached the way
// the tool's routines reach them: a workspace, databases, table recordsets with a current
// index, Seek and in-place edits, table definitions with properties, SQL and compaction.
// Every operation that fails raises DbError with the old engine's error number.

#include "db/dberror.h"
#include "db/tabledef.h"
#include "os/clock.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace db {

class Workspace;
class Database;
class Recordset;

namespace detail {
struct WorkspaceImpl;
struct DatabaseImpl;
struct RecordsetImpl;
}  // namespace detail

struct QueryResult {
  QStringList columns;
  std::vector<QVariantList> rows;
};

struct SalvagedTable {
  QString name;
  qint64 rowsCopied = 0;
  qint64 rowsSkipped = 0;  // read, but refused by the table's keys (duplicated by the damage)
  bool complete = false;   // every row could be read and kept
};

struct SalvageReport {
  std::vector<SalvagedTable> tables;
  QStringList lostTables;   // tables whose definition could not be made again
  QStringList lostIndexes;  // indexes the salvaged rows no longer satisfy
  bool whole() const {
    return lostTables.isEmpty() && lostIndexes.isEmpty() &&
           std::all_of(tables.begin(), tables.end(),
                       [](const SalvagedTable& t) { return t.complete; });
  }
};

// Options of OpenRecordset's edit mode, as the tool reads them.
enum class EditMode { None = 0, Edit = 1, AddNew = 2 };

class Recordset {
 public:
  Recordset();  // an unset recordset: every use raises error 91

  bool isSet() const { return impl_ != nullptr; }
  bool isOpen() const;
  void close();

  QString name() const;  // the table's name as stored
  bool updatable() const;
  qint64 recordCount() const;

  // Current index (Key00, Key01, ...); "" walks in insertion order.
  void setIndex(const QString& indexName);
  QString index() const;

  // op is "=", ">=", ">", "<=" or "<"; key holds the first fields of the current index.
  void seek(const QString& op, const QVariantList& key);
  bool noMatch() const;
  bool eof() const;
  bool bof() const;

  void moveFirst();
  void moveLast();
  void moveNext();
  void movePrevious();

  void addNew();
  void edit();
  void update();
  void cancelUpdate();
  void deleteRecord();
  EditMode editMode() const;

  int fieldCount() const;
  const FieldDef& fieldDef(int position) const;
  const FieldDef& fieldDef(const QString& fieldName) const;
  QVariant value(int position) const;
  QVariant value(const QString& fieldName) const;
  void setValue(int position, const QVariant& v);
  void setValue(const QString& fieldName, const QVariant& v);

 private:
  friend class Database;
  explicit Recordset(std::shared_ptr<detail::RecordsetImpl> impl);
  detail::RecordsetImpl& live() const;
  std::shared_ptr<detail::RecordsetImpl> impl_;
};

class Database {
 public:
  Database();  // an unset database: every use raises error 91

  bool isSet() const { return impl_ != nullptr; }
  bool isOpen() const;
  // Closes every recordset of this database, then the database. Closing twice is harmless.
  void close();

  QString name() const;  // full path
  bool updatable() const;
  // For a file only read, that nobody changes while it is open (an update file of the run):
  // its read lock is kept from the first read to the close, so that other connections cannot
  // write it, and its statements no longer take the lock and check the file anew each time,
  // which costs more than a short statement. A database open for writing, or opening the
  // file for writing later, keeps the usual locking.
  void keepReadLock();
  // Makes this file's pending writes durable now, for a write that must outlive a crash from
  // the moment it is made; the other files' batches keep their intervals. Inside transaction()
  // nothing is saved before the transaction ends.
  void commit();

  Recordset openRecordset(const QString& table);

  // Table definitions; names are found case-insensitively.
  QStringList tableNames() const;  // sorted case-insensitively, system tables included
  bool hasTable(const QString& table) const;
  TableDef tableDef(const QString& table) const;
  qint64 tableAttributes(const QString& table) const;
  void createTable(const TableDef& def);
  void deleteTable(const QString& table);

  // Properties of a table (field empty) or of one of its fields.
  QVariant property(const QString& table, const QString& field, const QString& name) const;
  bool hasProperty(const QString& table, const QString& field, const QString& name) const;
  void createProperty(const QString& table, const QString& field, const QString& name,
                      const QVariant& value);
  void setProperty(const QString& table, const QString& field, const QString& name,
                   const QVariant& value);
  void deleteProperty(const QString& table, const QString& field, const QString& name);

  // SQL in SQLite's dialect; values are bound to ? in order. Returns the rows changed.
  int execute(const QString& sql, const QVariantList& params = {});
  QueryResult query(const QString& sql, const QVariantList& params = {}) const;

  // Another database file reached from SQL as alias.table.
  void attach(const QString& path, const QString& alias, const QString& password);
  void detach(const QString& alias);

  // Runs work as one transaction of this file: every change it makes (rows, table
  // definitions, properties) is kept, or none is when it raises, and the raise goes on. The
  // writes before it are saved first. Files it reads must be attached before. Inside another
  // transaction of the file it joins that one.
  void transaction(const std::function<void()>& work);

  // "ok", or the problems the file's integrity check found; 3049 when a page cannot be read
  // at all.
  QString integrityCheck() const;

 private:
  friend class Workspace;
  friend class Recordset;
  explicit Database(std::shared_ptr<detail::DatabaseImpl> impl);
  detail::DatabaseImpl& live() const;
  std::shared_ptr<detail::DatabaseImpl> impl_;
};

class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // exclusive and readOnly as the old engine took them; password "" = none.
  Database openDatabase(const QString& path, bool exclusive, bool readOnly,
                        const QString& password);
  Database createDatabase(const QString& path, const QString& password);

  // Rewrites src into dst (which must not exist), keeping or changing the password.
  void compactDatabase(const QString& src, const QString& dst, const QString& password,
                       const QString& newPassword);
  // Rewrites the file into a new one that then replaces it atomically.
  void compactInPlace(const QString& path, const QString& password, const QString& newPassword);
  // Copies whatever can be read of a damaged file, table by table, into dst.
  SalvageReport salvageDatabase(const QString& src, const QString& dst, const QString& password);
  // The same into a new file that replaces the file atomically only when the salvage kept
  // everything; otherwise the file stays as it was.
  SalvageReport salvageInPlace(const QString& path, const QString& password);

  // Removes what writers of this program left in the folder when they were killed: the files of
  // its temporary names (os/temporaries.h), each with its journal and its lock file, and its
  // staging folders; never a file of another name. A temporary stays while another program
  // holds the file it was written for (its lock file), as a rewrite of that file would then
  // start by removing the same, or while the engine of a live process has the temporary itself
  // open. For a run that holds its installation; the paths removed.
  QStringList removeLeftovers(const QString& folder) const;
  // Removes the lock file beside the database that a killed process of ours left; the path
  // removed, "" when none went.
  QString removeLeftLockFile(const QString& path) const;
  bool isOpenHere(const QString& path) const;
  // Makes pending writes durable and lets go of read locks, before another program needs
  // the files (also done at intervals and at each last close). Every file is tried; the
  // first failure is raised afterwards.
  void commitAll();
  // Commits the batches that have waited their interval: for idle moments (yielding to the
  // event loop), so that batching is kept while the tool works. When the thread's event loop
  // waits, due batches are committed without a call.
  void commitDue();
  // The clock a batch's age is read on; nullptr (the default) is the machine's monotonic
  // clock. The caller keeps it alive while it is set.
  void setClock(const os::Clock* clock);
  // The most each file's connection keeps of its decrypted pages (64 MiB unless set); the
  // memory is taken only as pages are read.
  void setPageCacheSize(int mebibytes);
  // Closes every recordset and database; the workspace is then no longer usable.
  void close();
  bool isClosed() const;

 private:
  std::pair<QString, QString> rewriteEnds(const QString& src, const QString& dst) const;
  // Whether another program marks the database as open: a lock file that a live process other
  // than this one made.
  bool openElsewhere(const QString& path) const;
  std::shared_ptr<detail::WorkspaceImpl> impl_;
};

// A query on a database file as last committed, for a reader that must write nothing in its
// folder (no lock file, no journal played back there), shared with no workspace. Where a journal
// waits to be played back (os/dbfiles.h), the file and that journal are copied into a private
// temporary folder and the copy is read, its journal played back; the copy then goes, and one
// that a killed process left goes with the next read. Otherwise the file is read as it lies,
// immutable. The key derived for it serves the later opens of the process. Raises the engine's
// errors (3024 for a name that is no file, 3031 for a wrong password, 3051 for a path through a
// link).
QueryResult queryAsItLies(const QString& path, const QString& password, const QString& sql);

// How many times a password's key has been derived in this process (tests check the cache).
int keyDerivationCount();

// True when the lock file beside a database (`path` less its last four characters + ".ldb")
// marks it as open in some program: it exists and is not one a killed process of ours left.
bool lockFileInUse(const QString& databasePath);
// That lock file, as it is found, while it marks the database as open; "" otherwise.
QString lockFileOfOpen(const QString& databasePath);

}  // namespace db
