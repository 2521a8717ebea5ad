#pragma once

// Engine internals shared by the engine's own sources; nothing outside platform/db includes it.

#include "db/db.h"
#include "os/clock.h"
#include "os/journal.h"
#include "os/place.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db::detail {

// Owns one prepared statement.
class Stmt {
 public:
  Stmt() = default;
  explicit Stmt(sqlite3_stmt* s) : s_(s) {}
  Stmt(Stmt&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// Resets a statement when the scope ends, so that it holds no read lock afterwards.
class ResetGuard {
 public:
  explicit ResetGuard(sqlite3_stmt* s) : s_(s) {}
  ~ResetGuard() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  ResetGuard(const ResetGuard&) = delete;
  ResetGuard& operator=(const ResetGuard&) = delete;

 private:
  sqlite3_stmt* s_;
};

// A value as SQLite stores it.
struct Cell {
  enum Kind : unsigned char { Null, Int, Real, Text } kind = Null;
  qint64 i = 0;
  double d = 0;
  QByteArray text;  // UTF-8

  static Cell fromColumn(sqlite3_stmt* s, int col);
  // Its text not copied: to be used only while the statement stays on the row.
  static Cell viewOfColumn(sqlite3_stmt* s, int col);
  // The same value as fromColumn, its text copied into this cell's own buffer where that has
  // room: rows read one after another into the same cells then allocate nothing.
  void setFromColumn(sqlite3_stmt* s, int col);
  void copyFrom(const Cell& o);  // another cell's value, copied the same way
  static Cell fromValue(sqlite3_value* v);
  void bind(sqlite3_stmt* s, int param) const;
  // Without a copy: the cell must outlive the statement's use of the value.
  void bindInPlace(sqlite3_stmt* s, int param) const;
  bool operator==(const Cell& o) const;
};

// The definition of one table as the engine works with it.
struct TableMeta {
  QString name;
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;
  QHash<QString, int> fieldPos;  // lower-cased name -> position
  QByteArray quotedName;
  std::vector<Cell> defaults;  // what AddNew puts in each field
  std::vector<int> keyFields;  // fields of primary and required indexes: never Null
  QString insertSql;           // the row id first, then every field
  QString maxRowidSql;

  // -1 when missing; the search starts at `from`, where the caller expects the field.
  int findField(const QString& name, int from = 0) const;
  const IndexDef* findIndex(const QString& name) const;
};

// Per table: the write generation that tells open cursors their stream is stale, and the
// highest row id this process has seen, so that a deleted row's id is never given again
// (a cursor still standing on it would otherwise read or edit an unrelated row).
struct TableState {
  quint64 generation = 0;
  qint64 highWater = 0;
  // The batch and connection generation in which the table's highest row id was last read:
  // within them only this process's recordsets add rows, and highWater follows them.
  quint64 maxReadInBatch = 0;
  quint64 maxReadInGeneration = 0;
};

// Failures of final saves that happened where nobody could be told (a connection dropped
// without an explicit close): raised at the workspace's next commitAll or close.
struct LateFailures {
  std::vector<DbError> errors;
};

struct Connection;
struct RecordsetImpl;

// One flag per field of a table (set by an edit, ...): plain bytes, which cost less to test and
// compare than packed bits.
using FieldFlags = std::vector<char>;
struct FieldFlagsHash {
  size_t operator()(const FieldFlags& f) const {
    return std::hash<std::string_view>()(std::string_view(f.data(), f.size()));
  }
};

// The key of a password for one file salt, derived once per process.
QByteArray rawKeyFor(const QString& password, const QByteArray& salt);
// The salt this process gives new files with that password.
QByteArray creationSaltFor(const QString& password);
QString rawKeyPragmaValue(const QByteArray& key, const QByteArray& salt);
QByteArray passwordId(const QString& password);

constexpr const char* kPropertyTable = "MSysVqmProperties";

// A batch is made durable once it is this old, so that a crash loses little and other programs
// are not kept waiting for long. While writes keep coming and commits are slow, it waits up to
// kCommitTimeFactor times as long as the last commit took, and no longer than
// kMaxBusyIntervalMs, so that committing takes a small share of the work.
constexpr qint64 kCommitIntervalMs = 1000;
constexpr qint64 kCommitTimeFactor = 10;
constexpr qint64 kMaxBusyIntervalMs = 5000;

// Decrypted pages kept per connection. A work that seeks all over a file it cannot keep in
// cache decrypts and encrypts the same pages again and again.
constexpr int kDefaultPageCacheMiB = 64;

// A database file reached through the folder that holds it, held open as the link rule of
// os/place.h judged it: the engine opens the file, its journal and its lock file through that
// folder, so that what was judged is what is written, even when a link takes a folder's place
// meanwhile (another member of a group-shared installation may put one there).
struct HeldFile {
  std::shared_ptr<const os::WritePlace> folder;
  QByteArray name;

  bool isOpen() const { return folder && folder->isOpen(); }
  int at() const { return folder->folder(); }
  // What SQLite and the engine's own reads open (os::heldPath); never shown.
  QString path() const { return os::heldPath(folder->folder(), name); }
  // Where the file really is, to show.
  QString realPath() const { return folder->pathOf(name); }
};

// The file at `path`, its folder judged and held. A link that must not be followed, on the way
// or at the name, is refused (3051); so is one at its journals' names, where SQLite would fail.
HeldFile holdFile(const QString& path);
void refuseJournalLinks(const HeldFile& file);

struct Connection {
  sqlite3* h = nullptr;
  QString path;
  HeldFile file;  // held until the file is closed
  QByteArray passwordHash;
  bool encrypted = false;
  bool readOnly = false;
  QByteArray ldbName;  // in the file's folder
  bool ownsLdb = false;
  int ldbFd = -1;  // holds our flock on the lock file while we own it

  bool inTxn = false;
  qint64 txnStartMs = 0;
  quint64 batch = 0;  // numbers the batches
  // How long the last commit took, on the monotonic clock. The first batch is committed once it
  // is a second old, however busy: waiting until commits prove dear would hold a new file's
  // tables and first rows where a crash loses them.
  qint64 lastCommitMs = 0;
  const os::Clock* clock = nullptr;    // the batch's age is read on it; nullptr: monotonic
  std::function<void()> batchStarted;  // tells the workspace, which commits it when idle
  quint64 globalGeneration = 0;        // bumped by SQL and table definition changes
  std::map<QString, std::shared_ptr<TableState>> tables;      // lower-cased name
  std::map<QString, std::shared_ptr<const TableMeta>> metas;  // lower-cased name
  std::unordered_map<QString, Stmt> cache;
  std::vector<std::weak_ptr<RecordsetImpl>> cursors;

  int attached = 0;  // other files attached: writes through them are not batched
  std::map<QString, HeldFile> attachedFiles;  // by lower-cased alias, held until detached
  bool holdingReadLock = false;  // the lock is kept between statements (exclusive reading)
  std::weak_ptr<LateFailures> lateFailures;

  // Authorizer capture of the tables an SQL statement drops.
  bool capturingDrops = false;
  QStringList droppedTables;

  ~Connection();
  // Commits and closes; raises when the last writes cannot be made durable.
  void closeFile();

  sqlite3_stmt* cached(const QString& sql);
  [[noreturn]] void fail(int rc, const QString& arg = QString()) const;
  // A write that failed: when SQLite gave up the whole batch with it, the caches are reset
  // and the error says that the file's unsaved changes were lost.
  [[noreturn]] void writeFailed(int rc, const QString& arg = QString());
  void execWrite(const char* sql);
  void check(int rc, const QString& arg = QString()) const {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) fail(rc, arg);
  }
  void exec(const char* sql);

  void beginWrite();
  void afterWrite();
  void commit();
  bool commitDue() const;                      // while writes keep coming
  qint64 msUntilDue(qint64 intervalMs) const;  // of the open batch
  void discardCaches();
  void releaseCursors();  // cursors give up their statements (and so their read locks)
  void finalizeCursors();

  std::shared_ptr<TableState> tableState(const QString& table);
  std::shared_ptr<const TableMeta> meta(const QString& table);  // nullptr when missing
  QString actualTableName(const QString& table);                // "" when missing
  void schemaChanged();
  void setPageCache(int mebibytes);
  // Keeps the lock of the first read until the file is closed (hold), or drops it again after
  // each statement, as usual (!hold).
  void holdReadLock(bool hold);
  bool hasPropertyTable();
  void ensurePropertyTable();
};

struct WorkspaceImpl;

// Commits batches that have waited their interval while the thread's event loop idles, so that
// a tool waiting for its user keeps no file locked against other programs, and a crash then
// loses nothing. Without an event loop in the thread it does nothing: the writes' own calls and
// the closes commit.
class IdleCommit {
 public:
  explicit IdleCommit(WorkspaceImpl& workspace);
  ~IdleCommit();
  IdleCommit(const IdleCommit&) = delete;
  IdleCommit& operator=(const IdleCommit&) = delete;

  void batchStarted();
  void stop();

 private:
  void onIdle();

  WorkspaceImpl& workspace_;
  struct Wake;
  std::unique_ptr<Wake> wake_;
  bool armed_ = false;
};

struct WorkspaceImpl : std::enable_shared_from_this<WorkspaceImpl> {
  std::map<QString, std::weak_ptr<Connection>> connections;  // canonical path
  std::shared_ptr<LateFailures> lateFailures = std::make_shared<LateFailures>();
  std::vector<std::weak_ptr<DatabaseImpl>> databases;
  bool closed = false;
  const os::Clock* clock = nullptr;
  int pageCacheMiB = kDefaultPageCacheMiB;
  IdleCommit idle{*this};

  std::shared_ptr<Connection> connect(const QString& path, const QString& password);
  // Makes a connection this workspace's: its failures, clock and idle commit.
  void adopt(Connection& c);
  // Commits the batch of the file's connection in this process, if it has one.
  void commitFile(const QString& path);
  // Commits the batches that are due; how long until the next one is, or -1 when none waits.
  qint64 commitDueAtIdle();
};

struct DatabaseImpl {
  std::shared_ptr<Connection> conn;
  std::weak_ptr<WorkspaceImpl> workspace;
  bool readOnly = false;
  bool open = true;
  std::vector<std::weak_ptr<RecordsetImpl>> recordsets;
};

// One step of a walk in index order: rows whose first `prefix` order columns equal the bound
// values, narrowed by op on the next column.
struct Phase {
  enum Op { All, Equal, Greater, Less, NotNull, IsNull } op = All;
  int prefix = 0;
};

struct Stream {
  bool forward = true;
  std::vector<Cell> bound;
  std::vector<Phase> phases;
  size_t phase = 0;
  sqlite3_stmt* stmt = nullptr;  // stepping, owned by the recordset's statement cache
  bool narrow = false;           // selects only the fields the recordset reads (walkColumns)
  quint64 tableGeneration = 0;
  quint64 globalGeneration = 0;
};

struct RecordsetImpl {
  std::shared_ptr<DatabaseImpl> db;
  std::shared_ptr<Connection> conn;
  std::shared_ptr<const TableMeta> meta;
  std::shared_ptr<TableState> state;
  bool open = true;
  bool readOnly = false;

  QString indexName;
  std::vector<int> orderCols;  // field positions of the index, then -1 for the row id

  // Position: on a row (rowid and its order-column values), or before/after the ends.
  bool hasRow = false;
  bool deleted = false;  // the current row was deleted; its key stays for the next move
  bool eof = true;
  bool bof = true;
  bool noMatch = false;
  qint64 rowid = 0;
  std::vector<Cell> key;
  bool keyPending = false;  // key not yet copied from the stream's row: a walk rarely needs it

  Stream stream;
  bool onStreamRow = false;  // the stream's statement stands on the current row
  std::vector<Cell> row;     // the current row when it had to be read again
  bool rowCached = false;
  quint64 rowTableGeneration = 0;
  quint64 rowGlobalGeneration = 0;

  sqlite3_stmt* insertStmt = nullptr;  // from the connection's cache
  // From the connection's cache too, by the fields an Update writes.
  std::unordered_map<FieldFlags, sqlite3_stmt*, FieldFlagsHash> updateStmts;

  EditMode mode = EditMode::None;
  std::vector<Cell> buffer;
  FieldFlags dirty;
  // An Edit's fields not set are copied into the buffer when first needed (loaded), from the
  // row as the edit found it: the stream's row (editFromStream) or `row`.
  FieldFlags loaded;
  bool editFromStream = false;

  // The walks' statements, by direction, prefix, op and whether narrow.
  std::unordered_map<int, Stmt> stmts;
  // Those of the other indexes used before, by index name: code that switches between two
  // indexes for every row would otherwise prepare its statements again at every switch.
  std::unordered_map<QString, std::unordered_map<int, Stmt>> otherIndexStmts;

  // SQLite decodes every column a statement selects, for every row: a walk's moves select only
  // the fields this recordset has read, and its index's. A field read for the first time is read
  // by row id, and the next move selects it too.
  std::vector<bool> wanted;
  std::vector<int> walkColumns;  // each field's column in the moves' statements, 0 = none
  bool walkColumnsStale = true;  // wanted has grown since walkColumns were laid out

  // The stream statement's column of a field, 0 when it does not select it.
  int columnOf(int pos) const { return stream.narrow ? walkColumns[pos] : pos + 1; }
  void want(int pos) {
    if (wanted[pos]) return;
    wanted[pos] = true;
    walkColumnsStale = true;
  }
  // Rows are read field after field in the same order: a look-up by name starts after the last.
  int lastFound = -1;

  // Copies the key of the stream's current row, from the statement or from that row as kept.
  void takeKey(const std::vector<Cell>* streamRow = nullptr);
  void dropStatements();
  // Gives up the stepping statement, keeping what may still be read of its row.
  void release();
  void closeNow();
};

// A wrong password is an answer, not something to print on the console. Called after a key is
// given: SQLCipher sets its logging up afresh when the process's first key starts it.
void quietCipherLog(sqlite3* h);

// The first 16 bytes of an open file: SQLite's header text or SQLCipher's salt. A file of the
// old engine's own format is refused (3049).
QByteArray readHeader(QFile& f, const QString& path);

QString lockFileOf(const QString& databasePath);
// A lock file that one of our own processes on this machine left when it was killed.
bool isStaleLockFile(const QString& lockFile);

// Opens a file as a connection of its own (not shared through a workspace); `path` is the
// file's name to show. SQLite is told to follow no link at the name, so that a link that
// appears there meanwhile fails.
std::shared_ptr<Connection> openConnection(const QString& path, const QString& password,
                                           bool createNew);
std::shared_ptr<Connection> openConnection(const HeldFile& file, const QString& path,
                                           const QString& password, bool createNew);

// Values of fields: conversion to the stored form and back.
// Raises 3421, 3349 and (with checkLength) 3163.
Cell toCell(const FieldDef& f, const QVariant& v, bool checkLength = true);
QVariant fromCell(FieldType type, const Cell& c);
QVariant columnValue(FieldType type, sqlite3_stmt* s, int col);
Cell paramCell(const QVariant& v);  // a bound SQL parameter
QVariant queryValue(sqlite3_stmt* s, int col);

// Table definitions stored in the file.
std::shared_ptr<const TableMeta> loadMeta(Connection& c, const QString& actualName);
QString declaredType(const FieldDef& f);
QByteArray quoteIdent(const QString& name);
QString indexSqlName(const QString& table, const QString& index);
// The name of the check that keeps Null out of a primary or required index's fields.
QString nullCheckName(const QString& index);
Cell defaultCell(const FieldDef& f);

}  // namespace db::detail
