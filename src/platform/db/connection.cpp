#include "db/internal.h"
#include "os/dbfiles.h"
#include "os/folder.h"
#include "os/lock.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "os/place.h"
#include "os/process.h"
#include "text/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>

namespace db::detail {
namespace {

constexpr int kBusyTimeoutMs = 5000;
const QString kChangesLost =
    QStringLiteral(" このファイルに前回保存した後の変更は保存されませんでした。");
const QByteArray kPlainHeader("SQLite format 3\0", 16);

QString sqliteMessage(sqlite3* h) { return QString::fromUtf8(sqlite3_errmsg(h)); }

int authorize(void* user, int action, const char* a1, const char*, const char*, const char*) {
  auto* c = static_cast<Connection*>(user);
  if (c->capturingDrops && action == SQLITE_DROP_TABLE && a1) {
    c->droppedTables << QString::fromUtf8(a1);
  }
  return SQLITE_OK;
}

}  // namespace

void quietCipherLog(sqlite3* h) {
  sqlite3_exec(h, "PRAGMA cipher_log_level = NONE; PRAGMA cipher_log_source = NONE", nullptr,
               nullptr, nullptr);
}

QByteArray readHeader(QFile& f, const QString& path) {
  const QByteArray head = f.read(19);
  // The old engine's files carry their signature after four bytes.
  const QByteArray signature = head.mid(4);
  if (signature == "Standard Jet DB" || signature == "Standard ACE DB") raiseOldFormat(path);
  return head.left(16);
}

HeldFile holdFile(const QString& path) {
  HeldFile file;
  file.folder = std::make_shared<const os::WritePlace>(path, os::WritePlace::AtName::Refuse);
  file.name = file.folder->name();
  if (const QString& link = file.folder->refusedLink(); !link.isEmpty()) {
    throw DbError(kErrCannotOpenFile, text::refusalText(link));
  }
  refuseJournalLinks(file);
  return file;
}

// SQLite never follows a link at a journal's name either, and fails there; such a link is
// named here.
void refuseJournalLinks(const HeldFile& file) {
  if (!file.isOpen()) return;
  for (const char* journal : {"-journal", "-wal"}) {
    struct stat st {};
    if (::fstatat(file.at(), (file.name + journal).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
      throw DbError(kErrCannotOpenFile, text::refusalText(file.realPath() + journal));
    }
  }
}

QString lockFileOf(const QString& path) {
  return path.size() > 4 ? path.left(path.size() - 4) + ".ldb" : QString();
}

// A lock file that one of our own processes on this machine left when it was killed: nobody
// will remove it, and every other program would wait for it. A live run of ours holds an flock
// on its lock file. One this process may not open counts as held: another program may hold
// it open with no lock, and which processes do so only their own user and the administrator
// may see, who may read the file anyway; a run of ours leaves its lock file readable to all
// who may write its folder (os::settleOwnership).
bool isStaleLockFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  QFile f;
  if (held || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  static const QRegularExpression re("^VQM (\\d+)@(.*)\r\n$");
  const auto m = re.match(QString::fromUtf8(f.read(512)));
  if (!m.hasMatch() || m.captured(2) != QSysInfo::machineHostName()) return false;
  return os::processGone(m.captured(1).toLongLong());
}

namespace {

QString lockFileText(qint64 pid) {
  return QStringLiteral("VQM %1@%2\r\n").arg(QString::number(pid), QSysInfo::machineHostName());
}

// The lock file is written whole under a name of its own and then linked into place (a link
// never replaces a file), so that a process killed at any point never leaves an empty lock file,
// which nobody could tell from one being written and every program would wait for. It carries
// our flock from before it takes its name until it goes. It is made in the file's held folder,
// and never through a link at its name.
void createLockFile(Connection& c) {
  c.ldbName = QFile::encodeName(lockFileOf(QFile::decodeName(c.file.name)));
  if (c.ldbName.isEmpty()) return;
  const int folder = c.file.at();
  const QString held = os::heldPath(folder, c.ldbName);
  struct stat st {};
  if (::fstatat(folder, c.ldbName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      !(isStaleLockFile(held) && ::unlinkat(folder, c.ldbName.constData(), 0) == 0)) {
    return;
  }
  os::removeLeftLockTemps(held);
  const QByteArray temp = c.ldbName + '.' + QByteArray::number(::getpid());
  ::unlinkat(folder, temp.constData(), 0);
  const int fd =
      ::openat(folder, temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;  // read-only media
  const QByteArray text = lockFileText(::getpid()).toUtf8();
  const bool made = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                    ::write(fd, text.constData(), text.size()) == text.size();
  if (made) os::settleOwnership(fd, folder, c.ldbName);
  c.ownsLdb = made && ::linkat(folder, temp.constData(), folder, c.ldbName.constData(), 0) == 0;
  ::unlinkat(folder, temp.constData(), 0);
  if (c.ownsLdb) {
    c.ldbFd = fd;
  } else {
    ::close(fd);
  }
}

}  // namespace

Connection::~Connection() {
  try {
    closeFile();
  } catch (const DbError& e) {
    if (auto sink = lateFailures.lock()) sink->errors.push_back(e);
  }
}

void Connection::closeFile() {
  if (!h) return;
  finalizeCursors();
  std::exception_ptr failure;
  try {
    commit();
  } catch (const DbError&) {
    failure = std::current_exception();
  }
  cache.clear();
  sqlite3_close_v2(h);
  h = nullptr;
  // Removed while still held, so that no one finds it free under its name.
  if (ownsLdb) ::unlinkat(file.at(), ldbName.constData(), 0);
  ownsLdb = false;
  if (ldbFd >= 0) ::close(ldbFd);
  ldbFd = -1;
  if (failure) std::rethrow_exception(failure);
}

void Connection::fail(int rc, const QString& arg) const {
  const int ext = h ? sqlite3_extended_errcode(h) : rc;
  const QString msg = h ? sqliteMessage(h) : QString();
  switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
      if (ext == SQLITE_CONSTRAINT_NOTNULL) {
        raise(kErrFieldRequired, msg.section('.', -1));
      }
      if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) {
        raise(kErrDuplicateKey, arg);
      }
      if (ext == SQLITE_CONSTRAINT_CHECK && msg.contains(": " + nullCheckName(QString()))) {
        raise(kErrNullInKey);
      }
      raise(kErrSqlSyntax, msg);
    case SQLITE_FULL:
      raise(kErrDiskFull);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      raise(kErrLocked);
    case SQLITE_READONLY:
      raise(kErrReadOnly);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      raise(kErrCannotOpen, path);
    case SQLITE_IOERR:
      raise(kErrDiskIo, msg);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      raise(kErrCannotOpenFile, path);
    default:
      break;
  }
  static const QRegularExpression noTable("^no such table: (?:\\w+\\.)?(.+)$");
  static const QRegularExpression tableExists("^table (.+) already exists$");
  static const QRegularExpression noColumn("^no such column: (.+)$");
  if (const auto m = noTable.match(msg); m.hasMatch()) raise(kErrTableNotFound, m.captured(1));
  if (const auto m = tableExists.match(msg); m.hasMatch()) {
    raise(kErrTableExists, m.captured(1).remove('"'));
  }
  if (const auto m = noColumn.match(msg); m.hasMatch()) raise(kErrItemNotFound, m.captured(1));
  raise(kErrSqlSyntax, msg);
}

sqlite3_stmt* Connection::cached(const QString& sql) {
  auto it = cache.find(sql);
  if (it != cache.end()) return it->second.get();
  sqlite3_stmt* s = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  const int rc = sqlite3_prepare_v3(h, utf8.constData(), static_cast<int>(utf8.size()),
                                    SQLITE_PREPARE_PERSISTENT, &s, nullptr);
  if (rc != SQLITE_OK || !s) {
    sqlite3_finalize(s);
    fail(rc == SQLITE_OK ? SQLITE_MISUSE : rc);
  }
  return cache.emplace(sql, Stmt(s)).first->second.get();
}

void Connection::exec(const char* sql) {
  const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

void Connection::execWrite(const char* sql) {
  const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) writeFailed(rc);
}

void Connection::discardCaches() {
  metas.clear();
  ++globalGeneration;
  for (auto& [name, state] : tables) ++state->generation;
}

void Connection::writeFailed(int rc, const QString& arg) {
  try {
    fail(rc, arg);
  } catch (const DbError& e) {
    if (!inTxn || !sqlite3_get_autocommit(h)) throw;
    // SQLite rolled the whole batch back with this statement (a full disk, an I/O error).
    inTxn = false;
    discardCaches();
    throw DbError(e.number(), e.description() + kChangesLost);
  }
}

namespace {

qint64 monotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

qint64 nowMs(const os::Clock* clock) {
  return clock ? clock->now().toMSecsSinceEpoch() : monotonicMs();
}

}  // namespace

void Connection::beginWrite() {
  if (readOnly) raise(kErrReadOnly);
  if (inTxn || !sqlite3_get_autocommit(h)) return;
  exec("BEGIN IMMEDIATE");
  inTxn = true;
  ++batch;
  txnStartMs = nowMs(clock);
  if (batchStarted) batchStarted();
}

qint64 Connection::msUntilDue(qint64 intervalMs) const {
  const qint64 age = nowMs(clock) - txnStartMs;
  // A clock set back counts as the interval passed.
  return age < 0 ? 0 : std::max<qint64>(0, intervalMs - age);
}

// While writes keep coming, a batch waits longer when its commits are slow: a file worked all
// over has most of its pages encrypted twice (journal and file) at every commit, and a commit
// every second would then take most of the time.
bool Connection::commitDue() const {
  const qint64 interval =
      std::clamp(kCommitTimeFactor * lastCommitMs, kCommitIntervalMs, kMaxBusyIntervalMs);
  return inTxn && msUntilDue(interval) == 0;
}

void Connection::afterWrite() {
  // Writes through an attached file are saved at once: the other file's own connection must
  // not wait on this batch.
  if (commitDue() || (inTxn && attached > 0)) commit();
}

void Connection::commit() {
  if (!inTxn) return;
  const qint64 start = monotonicMs();
  int rc = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  if ((rc & 0xff) == SQLITE_BUSY) {
    releaseCursors();
    rc = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    inTxn = false;
    lastCommitMs = monotonicMs() - start;
    return;
  }
  // Still busy: the batch stays whole and the next commit tries again.
  if ((rc & 0xff) == SQLITE_BUSY) fail(rc);
  // The batch cannot be made durable: it is given up whole so that the file stays
  // consistent, and the caller is told so.
  try {
    fail(rc);
  } catch (const DbError& e) {
    if (!sqlite3_get_autocommit(h)) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    inTxn = false;
    discardCaches();
    throw DbError(e.number(), e.description() + kChangesLost);
  }
}

void Connection::releaseCursors() {
  for (auto it = cursors.begin(); it != cursors.end();) {
    if (auto r = it->lock()) {
      r->release();
      ++it;
    } else {
      it = cursors.erase(it);
    }
  }
}

void Connection::finalizeCursors() {
  for (auto& w : cursors) {
    if (auto r = w.lock()) {
      r->release();
      r->dropStatements();
    }
  }
}

std::shared_ptr<TableState> Connection::tableState(const QString& table) {
  auto& s = tables[table.toLower()];
  if (!s) s = std::make_shared<TableState>();
  return s;
}

QString Connection::actualTableName(const QString& table) {
  sqlite3_stmt* s =
      cached("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
  ResetGuard guard(s);
  const QByteArray name = table.toUtf8();
  sqlite3_bind_text(s, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  }
  if (rc != SQLITE_DONE) fail(rc);
  return QString();
}

std::shared_ptr<const TableMeta> Connection::meta(const QString& table) {
  const QString key = table.toLower();
  auto it = metas.find(key);
  if (it != metas.end()) return it->second;
  const QString actual = actualTableName(table);
  if (actual.isEmpty()) return nullptr;
  auto m = loadMeta(*this, actual);
  metas.emplace(key, m);
  return m;
}

void Connection::schemaChanged() {
  metas.clear();
  ++globalGeneration;
}

void Connection::setPageCache(int mebibytes) {
  exec(QStringLiteral("PRAGMA main.cache_size = -%1")
           .arg(qint64(mebibytes) * 1024)
           .toUtf8()
           .constData());
}

void Connection::holdReadLock(bool hold) {
  if (hold == holdingReadLock) return;
  exec(hold ? "PRAGMA main.locking_mode = EXCLUSIVE" : "PRAGMA main.locking_mode = NORMAL");
  holdingReadLock = hold;
}

bool Connection::hasPropertyTable() { return !actualTableName(kPropertyTable).isEmpty(); }

void Connection::ensurePropertyTable() {
  if (hasPropertyTable()) return;
  beginWrite();
  execWrite(
      "CREATE TABLE MSysVqmProperties (tbl TEXT NOT NULL COLLATE NOCASE, kind INTEGER NOT NULL,"
      " item TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER,"
      " value, PRIMARY KEY (tbl, kind, item, name))");
  schemaChanged();
}

std::shared_ptr<Connection> openConnection(const QString& path, const QString& password,
                                           bool createNew) {
  return openConnection(holdFile(path), path, password, createNew);
}

std::shared_ptr<Connection> openConnection(const HeldFile& file, const QString& path,
                                           const QString& password, bool createNew) {
  if (!file.isOpen()) raise(createNew ? kErrCannotOpenFile : kErrFileNotFound, path);
  refuseJournalLinks(file);
  const QString held = file.path();
  QByteArray header;
  qint64 size = 0;
  if (!createNew) {
    os::settleJournal(held);
    const QFileInfo info(held);
    if (!info.exists()) raise(kErrFileNotFound, path);
    if (info.isDir()) raise(kErrInvalidPath, path);
    size = info.size();
    QFile f(held);
    if (!f.open(QIODevice::ReadOnly)) raise(kErrCannotOpenFile, path);
    header = readHeader(f, path);
    // Too short to hold a page, or cut off in the middle of one: not a whole database.
    // With a journal beside it, SQLite puts it right first.
    const bool journal = QFileInfo::exists(held + "-journal");
    if (!journal && (size < 512 || size % 512 != 0)) raise(kErrCannotOpen, path);
  }
  const bool plain = createNew ? password.isEmpty() : header == kPlainHeader;
  if (!plain && !createNew && password.isEmpty()) raise(kErrWrongPassword);

  auto c = std::make_shared<Connection>();
  c->path = path;
  c->file = file;
  c->passwordHash = passwordId(password);
  c->encrypted = !plain;
  // CREATE lets ATTACH make new files (compaction); the file itself was checked above.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  const int rc = sqlite3_open_v2(held.toUtf8().constData(), &c->h, flags, os::heldFileVfs());
  if (rc != SQLITE_OK) c->fail(rc);
  sqlite3_extended_result_codes(c->h, 1);
  if (!plain) {
    const QByteArray salt = createNew ? creationSaltFor(password) : header;
    const QString keyValue = rawKeyPragmaValue(rawKeyFor(password, salt), salt);
    c->exec(QStringLiteral("PRAGMA key = \"%1\"").arg(keyValue).toUtf8().constData());
  }
  quietCipherLog(c->h);
  // A test read: a wrong password shows here, not at the first use.
  const int test =
      sqlite3_exec(c->h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (test != SQLITE_OK) {
    if ((test & 0xff) == SQLITE_NOTADB && !plain && size % 4096 == 0) {
      raise(kErrWrongPassword);
    }
    c->fail(test);
  }
  sqlite3_busy_timeout(c->h, kBusyTimeoutMs);
  // A misspelt column in double quotes must be an error, not a text constant.
  sqlite3_db_config(c->h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(c->h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_set_authorizer(c->h, authorize, c.get());
  c->exec("PRAGMA temp_store = MEMORY");
  c->setPageCache(kDefaultPageCacheMiB);
  if (createNew) {
    c->exec("PRAGMA user_version = 1");
    const int fd = ::openat(file.at(), file.name.constData(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
      os::settleOwnership(fd, file.at(), file.name);
      ::close(fd);
    }
  }
  c->readOnly = sqlite3_db_readonly(c->h, "main") == 1;
  createLockFile(*c);
  return c;
}

namespace {

const QString kCannotRead = QStringLiteral("を読み込めません。");

// SQLite opens no database through a link anywhere in its path (SQLITE_OPEN_NOFOLLOW), nor one
// whose path is too long for it: nor is such a one copied, to be refused as before.
bool sqliteOpens(const QByteArray& name) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  QByteArray full(vfs->mxPathname + 1, '\0');
  return vfs->xFullPathname(vfs, name.constData(), int(full.size()), full.data()) == SQLITE_OK;
}

void copyInto(int from, const QString& source, const QString& to) {
  const int out = ::open(QFile::encodeName(to).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) raiseWriteFailure(to, errno);
  const auto closing = qScopeGuard([out] { ::close(out); });
  char buf[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(from, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DbError(kErrDiskIo, text::fileFailureText(source, kCannotRead, errno));
    if (n == 0) return;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) raiseWriteFailure(to, errno);
      done += w;
    }
    at += n;
  }
}

const QString kCopy = QStringLiteral("copy.mdb");
constexpr char kCopyJournal[] = "/copy.mdb-journal";

// Having played a journal back, SQLite removes the super-journal it names (a commit of several
// files) once no journal it lists points at it any more: a file in the database's own folder,
// where a journal set aside is not listed. The copy's connection removes its own journal only.
const char* copyVfs() {
  static const char* const name = [] {
    static sqlite3_vfs vfs = *sqlite3_vfs_find(nullptr);
    static const auto systemDelete = vfs.xDelete;
    vfs.zName = "vqm-copy";
    vfs.xDelete = [](sqlite3_vfs* v, const char* file, int syncDir) {
      return QByteArray(file).endsWith(kCopyJournal) ? systemDelete(v, file, syncDir) : SQLITE_OK;
    };
    sqlite3_vfs_register(&vfs, 0);
    return vfs.zName;
  }();
  return name;
}

// The copies' folders, named after the process that makes them: "vqm-look-<pid>-XXXXXX".
const QString kCopyFolder = QStringLiteral("vqm-look-");

// A process killed while it read a copy left the copy's folder behind, which nothing else
// removes: the next look takes away those of this user whose process is gone.
void removeKilledCopies() {
  const QDir temp(QDir::tempPath());
  for (const QString& name : temp.entryList({kCopyFolder + QLatin1Char('*')},
                                            QDir::Dirs | QDir::NoSymLinks | QDir::Hidden)) {
    const qsizetype dash = name.indexOf(QLatin1Char('-'), kCopyFolder.size());
    bool ok = false;
    const qint64 pid = name.mid(kCopyFolder.size(), dash - kCopyFolder.size()).toLongLong(&ok);
    struct stat st {};
    if (dash < 0 || !ok || ::lstat(QFile::encodeName(temp.filePath(name)).constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || !os::processGone(pid)) {
      continue;
    }
    os::removeFolder(temp.filePath(name));
  }
}

// The file as last committed, for a reader that writes nothing beside it: where a journal waits
// to be played back, a private folder holding a copy of the file with that journal, which the
// copy's open plays back; none where the file reads as it lies.
std::unique_ptr<QTemporaryDir> copyWithJournal(const QString& path) {
  removeKilledCopies();
  const QByteArray name = QFile::encodeName(path);
  const int file = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return nullptr;
  const auto closingFile = qScopeGuard([file] { ::close(file); });
  struct stat st {};
  if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  QByteArray journalName;
  const int journal = os::openJournalToPlayBack(path, st.st_ino, &journalName);
  if (journal < 0) return nullptr;
  const auto closingJournal = qScopeGuard([journal] { ::close(journal); });
  if (!sqliteOpens(name)) return nullptr;
  auto dir = std::make_unique<QTemporaryDir>(
      QDir::temp().filePath(kCopyFolder + QString::number(QCoreApplication::applicationPid()) +
                            QStringLiteral("-XXXXXX")));
  if (!dir->isValid()) raiseWriteFailure(QDir::tempPath(), errno);
  const QString copy = dir->filePath(kCopy);
  // The file before its journal: a writer journals each page before it changes it in the file.
  copyInto(file, path, copy);
  copyInto(journal, QFile::decodeName(journalName), copy + "-journal");
  return dir;
}

}  // namespace
}  // namespace db::detail

namespace db {

QueryResult queryAsItLies(const QString& path, const QString& password, const QString& sql) {
  using namespace detail;
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) raise(kErrFileNotFound, path);
  const QByteArray header = readHeader(f, path);
  f.close();
  const bool plain = header == kPlainHeader;
  if (!plain && password.isEmpty()) raise(kErrWrongPassword);
  // Declared before the connection, so that the copy goes after it closes.
  const std::unique_ptr<QTemporaryDir> copied = copyWithJournal(path);
  Connection c;
  c.path = path;
  const QByteArray uri = copied ? "file:" + QUrl::toPercentEncoding(copied->filePath(kCopy), "/")
                                : "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
  // The copy is our own, in a folder of our own: opened as any file, its journal played back.
  const int flags = (copied ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW) |
                    SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(uri.constData(), &c.h, flags, copied ? copyVfs() : nullptr);
  if (rc != SQLITE_OK) c.fail(rc);
  if (!plain) {
    const QString keyValue = rawKeyPragmaValue(rawKeyFor(password, header), header);
    c.exec(QStringLiteral("PRAGMA key = \"%1\"").arg(keyValue).toUtf8().constData());
  }
  quietCipherLog(c.h);
  sqlite3_stmt* s = nullptr;
  const QByteArray text = sql.toUtf8();
  int step = sqlite3_prepare_v2(c.h, text.constData(), -1, &s, nullptr);
  if (step != SQLITE_OK) {
    if ((step & 0xff) == SQLITE_NOTADB && !plain) raise(kErrWrongPassword);
    c.fail(step);
  }
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(s, &sqlite3_finalize);
  // A write is refused on the copy as on the immutable file.
  if (copied && !sqlite3_stmt_readonly(s)) c.fail(SQLITE_READONLY);
  QueryResult result;
  const int cols = sqlite3_column_count(s);
  for (int i = 0; i < cols; ++i) result.columns << QString::fromUtf8(sqlite3_column_name(s, i));
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    QVariantList row;
    for (int i = 0; i < cols; ++i) row << queryValue(s, i);
    result.rows.push_back(std::move(row));
  }
  if (step != SQLITE_DONE) c.fail(step);
  return result;
}

}  // namespace db

namespace db::detail {

std::shared_ptr<Connection> WorkspaceImpl::connect(const QString& path, const QString& password) {
  // The link rule judges the path as given: its canonical form has followed every link.
  const HeldFile file = holdFile(path);
  const QString canonical = QFileInfo(file.path()).canonicalFilePath();
  auto it = connections.find(canonical);
  if (it != connections.end()) {
    if (auto c = it->second.lock()) {
      if (c->encrypted && c->passwordHash != passwordId(password)) raise(kErrWrongPassword);
      return c;
    }
  }
  auto c = openConnection(file, canonical.isEmpty() ? path : canonical, password, false);
  adopt(*c);
  connections[QFileInfo(c->path).canonicalFilePath()] = c;
  return c;
}

void WorkspaceImpl::adopt(Connection& c) {
  c.lateFailures = lateFailures;
  c.clock = clock;
  if (pageCacheMiB != kDefaultPageCacheMiB) c.setPageCache(pageCacheMiB);
  c.batchStarted = [w = weak_from_this()] {
    if (auto workspace = w.lock()) workspace->idle.batchStarted();
  };
}

void WorkspaceImpl::commitFile(const QString& path) {
  const auto it = connections.find(QFileInfo(path).canonicalFilePath());
  if (it == connections.end()) return;
  if (auto c = it->second.lock()) {
    c->releaseCursors();
    c->commit();
  }
}

}  // namespace db::detail

namespace db {

bool lockFileInUse(const QString& databasePath) { return !lockFileOfOpen(databasePath).isEmpty(); }

QString lockFileOfOpen(const QString& databasePath) {
  const QString lock = os::findExisting(detail::lockFileOf(databasePath));
  return lock.isEmpty() || detail::isStaleLockFile(lock) ? QString() : lock;
}

}  // namespace db
