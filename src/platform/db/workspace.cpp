#include "db/internal.h"
#include "os/dbfiles.h"
#include "os/folder.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "os/place.h"
#include "os/temporaries.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

namespace db {

using detail::Connection;
using detail::DatabaseImpl;
using detail::ResetGuard;

namespace {

// A rewrite writes into a new file of its own beside its target, in the target's folder as it
// was judged and held, so that the final rename is atomic and goes where the target is: a new
// file's name (os/temporaries.h), picked while the file is created, so that it is never a file
// that existed before. A rewrite killed midway leaves that file (and its journal), known by its
// name for the next run to remove.
detail::HeldFile newTempFileFor(const detail::HeldFile& target, const QString& shown) {
  for (int attempt = 0;; ++attempt) {
    detail::HeldFile temp{target.folder, os::newFileName(target.name)};
    const int fd = ::openat(target.at(), temp.name.constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return temp;
    }
    if (errno != EEXIST || attempt == 100) raiseWriteFailure(shown, errno);
  }
}

// The folder of a new file `to`, judged and held; a link at its name is no place to write.
detail::HeldFile newFileTarget(const QString& to) {
  detail::HeldFile file;
  file.folder = std::make_shared<const os::WritePlace>(to, os::WritePlace::AtName::Never);
  file.name = file.folder->name();
  if (const QString& link = file.folder->refusedLink(); !link.isEmpty()) {
    throw DbError(kErrCannotOpenFile, text::refusalText(link));
  }
  if (!file.isOpen()) raiseWriteFailure(to, file.folder->error());
  return file;
}

// A file open here or in another program is not rewritten. Another program's is named with
// its lock file, which tells it so: one that outlived its program is cleared by that name.
void refuseOpen(const Workspace& workspace, const QString& file) {
  if (workspace.isOpenHere(file)) raise(kErrInUse, file);
  const QString lockFile = lockFileOfOpen(file);
  if (lockFile.isEmpty()) return;
  throw DbError(kErrInUse, errorDescription(kErrInUse, file) + QStringLiteral("(ﾛｯｸﾌｧｲﾙ[") +
                               lockFile + QStringLiteral("]があります。)"));
}

// The lock file beside a database that a killed process of ours left; false when none went.
bool removeLeftLock(const QString& database) {
  const QString lock = os::findExisting(detail::lockFileOf(database));
  return !lock.isEmpty() && detail::isStaleLockFile(lock) && QFile::remove(lock);
}

// A temporary file that a killed writer left, with its journal and the lock file that the
// engine made for it; false when nothing of it went.
bool removeTemporaryFile(const QString& temporary) {
  removeLeftLock(temporary);
  return os::removeTemporary(temporary);
}

// Removes the temporary files that writers for `file` left when they were killed, `keep` (the
// source of a rewrite) aside; the paths removed. Only while nobody else can be writing it.
QStringList removeTempFilesOf(const QString& file, const QString& keep = QString()) {
  const QFileInfo info(file);
  const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).canonicalFilePath();
  QStringList removed;
  os::forEachTemporaryIn(
      info.absolutePath(), [&](const os::Temporary& t, const QString& held, const QString& path) {
        if (t.kind == os::Temporary::Kind::File && t.of == info.fileName() &&
            QFileInfo(held).canonicalFilePath() != kept && removeTemporaryFile(held)) {
          removed << path;
        }
      });
  return removed;
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

void requireFolder(const QString& path) {
  if (!QDir(folderOf(path)).exists()) raise(kErrInvalidPath, path);
}

// Puts a finished new file (which the engine has closed) at the name of `to`, both in the held
// folder: the old file stays whole until then. With Existing::Kept, the name must still be
// free. A new file that cannot take it goes.
void placeNewFile(const detail::HeldFile& temp, const detail::HeldFile& to, os::Existing existing,
                  const QString& shown) {
  if (const int err = os::placeWhole(temp.at(), temp.name, to.at(), to.name, existing); err != 0) {
    os::removeWithJournal(temp.at(), temp.name);
    raiseWriteFailure(shown, err);
  }
}

// Gives the finished new file the mode of the source and the owner, group and mode that a file
// at the target's name takes.
void settleNewFile(const detail::HeldFile& temp, const detail::HeldFile& source,
                   const detail::HeldFile& to) {
  const int fd =
      ::openat(temp.at(), temp.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (::fstatat(source.at(), source.name.constData(), &st, 0) == 0) {
    (void)::fchmod(fd, st.st_mode & 0777);
  }
  os::settleOwnership(fd, to.at(), to.name);
  ::close(fd);
}

QString newFileKey(const QString& password) {
  if (password.isEmpty()) return QString();
  const QByteArray salt = detail::creationSaltFor(password);
  return detail::rawKeyPragmaValue(detail::rawKeyFor(password, salt), salt);
}

// sqlcipher_export reports every failure as SQLITE_ERROR with the failing step's message: the
// code is taken back from the message, so that damage and a full disk keep their numbers.
int exportFailureCode(sqlite3* h) {
  const char* msg = sqlite3_errmsg(h);
  for (const int code : {SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_FULL, SQLITE_IOERR, SQLITE_BUSY,
                         SQLITE_READONLY, SQLITE_CANTOPEN}) {
    if (std::strcmp(msg, sqlite3_errstr(code)) == 0) return code;
  }
  return SQLITE_ERROR;
}

int pragmaValue(Connection& c, const char* pragma) {
  sqlite3_stmt* s = c.cached(pragma);
  ResetGuard guard(s);
  return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
}

// Writes every object and row of the open source into the new file `target`.
void exportInto(Connection& source, const detail::HeldFile& target, const QString& newPassword) {
  sqlite3_stmt* attach = source.cached("ATTACH DATABASE ? AS vqm_target KEY ?");
  {
    ResetGuard guard(attach);
    detail::paramCell(target.path()).bind(attach, 1);
    detail::paramCell(newFileKey(newPassword)).bind(attach, 2);
    const int rc = sqlite3_step(attach);
    if (rc != SQLITE_DONE) source.fail(rc);
  }
  try {
    // The new file gets the page cache of the source, as every file the engine opens does.
    const int cache = pragmaValue(source, "PRAGMA main.cache_size");
    if (cache != 0) {
      source.exec(
          QStringLiteral("PRAGMA vqm_target.cache_size = %1").arg(cache).toUtf8().constData());
    }
    const int rc =
        sqlite3_exec(source.h, "SELECT sqlcipher_export('vqm_target')", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) source.fail(exportFailureCode(source.h));
    const int version = pragmaValue(source, "PRAGMA main.user_version");
    source.exec(
        QStringLiteral("PRAGMA vqm_target.user_version = %1").arg(version).toUtf8().constData());
  } catch (...) {
    sqlite3_exec(source.h, "DETACH DATABASE vqm_target", nullptr, nullptr, nullptr);
    throw;
  }
  source.exec("DETACH DATABASE vqm_target");
}

// Where a rewrite puts its new file: at a new name (`to`, judged and held beforehand) or in the
// place of its source (the source's own held file, as its connection judged it).
using PlaceNew = std::function<void(const detail::HeldFile& temp, const detail::HeldFile& target)>;

// Compacts `from` into a temporary file beside the target and has `place` put it where it
// belongs. The source stays locked against other writers from the first read until the new file
// is in place: a write that came in between would be lost with the old file.
void compactVia(const QString& from, const QString& password,
                const std::optional<detail::HeldFile>& to, const QString& toPath,
                const QString& newPassword, const PlaceNew& place) {
  auto source = detail::openConnection(from, password, false);
  const detail::HeldFile target = to ? *to : source->file;
  const detail::HeldFile temp = newTempFileFor(target, toPath);
  try {
    source->exec("PRAGMA locking_mode = EXCLUSIVE");
    source->exec("SELECT count(*) FROM sqlite_master");  // takes the lock and keeps it
    exportInto(*source, temp, newPassword);
    settleNewFile(temp, source->file, target);
    place(temp, target);
    source->closeFile();
  } catch (...) {
    os::removeWithJournal(temp.at(), temp.name);
    throw;
  }
}

QString textColumn(sqlite3_stmt* s, int col) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                           sqlite3_column_bytes(s, col));
}

struct SchemaEntry {
  QString type;
  QString name;
  QString sql;
};

std::vector<SchemaEntry> readSchema(Connection& c) {
  std::vector<SchemaEntry> entries;
  sqlite3_stmt* s = c.cached(
      "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE "
      "'sqlite\\_%' ESCAPE '\\' ORDER BY type = 'table' DESC, rowid");
  ResetGuard guard(s);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    entries.push_back({textColumn(s, 0), textColumn(s, 1), textColumn(s, 2)});
  }
  if (rc != SQLITE_DONE) c.fail(rc);
  return entries;
}

// Copies the readable rows of one table; false when a damaged page stopped the copy.
// Past a damaged page the copy goes on this many times, each time further on.
constexpr int kResumeAttempts = 40;

bool isTargetFailure(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_READONLY;
}

// Copies what can be read of one table, keeping each row's id (and so the order of ties).
// A read error skips ahead past the damage; a row the target refuses (a key that the
// damage duplicated) is counted and left out; a failing target ends the salvage.
void copyRows(Connection& in, Connection& out, const QString& table, SalvagedTable& t) {
  const QByteArray q = detail::quoteIdent(table);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(
          in.h, ("SELECT rowid, * FROM " + q + " WHERE rowid > ? ORDER BY rowid").constData(), -1,
          &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return;
  }
  const detail::Stmt read(s);
  const int cols = sqlite3_column_count(s) - 1;
  QByteArray marks = "?";
  for (int i = 0; i < cols; ++i) marks += ",?";
  sqlite3_stmt* write = out.cached(QString::fromUtf8("INSERT INTO " + q + " (rowid, " + [&] {
    QByteArray names;
    for (int i = 0; i < cols; ++i) {
      if (i) names += ",";
      names += detail::quoteIdent(QString::fromUtf8(sqlite3_column_name(s, i + 1)));
    }
    return names;
  }() + ") VALUES (" + marks + ")"));
  qint64 last = std::numeric_limits<qint64>::min();
  qint64 skip = 1;
  t.complete = true;
  for (int attempt = 0; attempt <= kResumeAttempts; ++attempt) {
    ResetGuard readGuard(s);
    sqlite3_bind_int64(s, 1, last);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      last = sqlite3_column_int64(s, 0);
      ResetGuard guard(write);
      for (int i = 0; i <= cols; ++i) sqlite3_bind_value(write, i + 1, sqlite3_column_value(s, i));
      const int wrc = sqlite3_step(write);
      if (wrc == SQLITE_DONE) {
        ++t.rowsCopied;
      } else if (isTargetFailure(wrc)) {
        out.fail(wrc);
      } else {
        ++t.rowsSkipped;
        t.complete = false;
      }
    }
    if (rc == SQLITE_DONE) return;
    t.complete = false;
    if (last == std::numeric_limits<qint64>::min()) last = 0;
    last += skip;
    skip *= 2;
  }
}

// Salvages `from` into a new file beside the target and has `place` put it where it belongs,
// or not, by what the salvage could keep.
SalvageReport salvageVia(const QString& from, const QString& password,
                         const std::optional<detail::HeldFile>& to, const QString& toPath,
                         const std::function<void(const detail::HeldFile&, const detail::HeldFile&,
                                                  const SalvageReport&)>& place) {
  auto in = detail::openConnection(from, password, false);
  const std::vector<SchemaEntry> schema = readSchema(*in);
  const detail::HeldFile target = to ? *to : in->file;
  const detail::HeldFile temp = newTempFileFor(target, toPath);
  SalvageReport report;
  try {
    auto out = detail::openConnection(temp, temp.realPath(), password, true);
    out->exec("BEGIN");
    for (const SchemaEntry& e : schema) {
      if (e.type != "table") continue;
      if (sqlite3_exec(out->h, e.sql.toUtf8().constData(), nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
        report.lostTables << e.name;
        continue;
      }
      SalvagedTable t;
      t.name = e.name;
      copyRows(*in, *out, e.name, t);
      report.tables.push_back(t);
    }
    for (const SchemaEntry& e : schema) {
      if (e.type != "index") continue;
      const int rc = sqlite3_exec(out->h, e.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
      if (isTargetFailure(rc)) out->fail(rc);
      // An index that the salvaged rows no longer satisfy is reported, not forced.
      if (rc != SQLITE_OK) report.lostIndexes << e.name;
    }
    out->exec("COMMIT");
    out->closeFile();
    in->closeFile();
    settleNewFile(temp, in->file, target);
  } catch (...) {
    os::removeWithJournal(temp.at(), temp.name);
    throw;
  }
  place(temp, target, report);
  return report;
}

}  // namespace

Workspace::Workspace() : impl_(std::make_shared<detail::WorkspaceImpl>()) {}

Workspace::~Workspace() {
  try {
    close();
  } catch (const DbError&) {
    // Nobody is left to tell; an explicit close reports it.
  }
}

Database Workspace::openDatabase(const QString& path, bool exclusive, bool readOnly,
                                 const QString& password) {
  // Exclusive use is not enforced against other programs: the suite's programs coordinate
  // through the lock row and the .ldb file, as they did before.
  (void)exclusive;
  if (impl_->closed) raise(kErrObjectInvalid);
  const QString found = os::findExisting(path);
  if (found.isEmpty()) raise(kErrFileNotFound, path);
  auto d = std::make_shared<DatabaseImpl>();
  d->workspace = impl_;
  d->conn = impl_->connect(found, password);
  d->readOnly = readOnly || d->conn->readOnly;
  if (!d->readOnly) d->conn->holdReadLock(false);  // see Database::keepReadLock
  impl_->databases.push_back(d);
  return Database(d);
}

Database Workspace::createDatabase(const QString& path, const QString& password) {
  if (impl_->closed) raise(kErrObjectInvalid);
  if (os::exists(path)) raise(kErrDatabaseExists, path);
  const QString target = os::resolvePath(path);
  requireFolder(target);
  // A journal set aside at a free name belongs to a file that is gone.
  os::settleAsideJournals(target);
  std::shared_ptr<Connection> conn;
  try {
    conn = detail::openConnection(target, password, true);
  } catch (...) {
    os::removeWithJournal(target);
    throw;
  }
  impl_->adopt(*conn);
  impl_->connections[QFileInfo(target).canonicalFilePath()] = conn;
  auto d = std::make_shared<DatabaseImpl>();
  d->workspace = impl_;
  d->conn = conn;
  d->readOnly = conn->readOnly;
  impl_->databases.push_back(d);
  return Database(d);
}

// The existing source and the free target of a rewrite into a new file.
std::pair<QString, QString> Workspace::rewriteEnds(const QString& src, const QString& dst) const {
  const QString from = os::findExisting(src);
  if (from.isEmpty()) raise(kErrFileNotFound, src);
  if (os::exists(dst)) raise(kErrDatabaseExists, dst);
  refuseOpen(*this, from);
  const QString to = os::resolvePath(dst);
  requireFolder(to);
  removeTempFilesOf(to, QFileInfo(from).absoluteFilePath());
  return {from, to};
}

void Workspace::compactDatabase(const QString& src, const QString& dst, const QString& password,
                                const QString& newPassword) {
  const auto [from, to] = rewriteEnds(src, dst);
  compactVia(from, password, newFileTarget(to), to, newPassword,
             [&](const detail::HeldFile& temp, const detail::HeldFile& target) {
               placeNewFile(temp, target, os::Existing::Kept, dst);
             });
}

void Workspace::compactInPlace(const QString& path, const QString& password,
                               const QString& newPassword) {
  const QString file = os::findExisting(path);
  if (file.isEmpty()) raise(kErrFileNotFound, path);
  refuseOpen(*this, file);
  removeTempFilesOf(file);
  compactVia(file, password, std::nullopt, file, newPassword,
             [&](const detail::HeldFile& temp, const detail::HeldFile& target) {
               placeNewFile(temp, target, os::Existing::Replaced, file);
             });
}

SalvageReport Workspace::salvageDatabase(const QString& src, const QString& dst,
                                         const QString& password) {
  const auto [from, to] = rewriteEnds(src, dst);
  return salvageVia(
      from, password, newFileTarget(to), to,
      [&](const detail::HeldFile& temp, const detail::HeldFile& target, const SalvageReport&) {
        placeNewFile(temp, target, os::Existing::Kept, dst);
      });
}

SalvageReport Workspace::salvageInPlace(const QString& path, const QString& password) {
  const QString file = os::findExisting(path);
  if (file.isEmpty()) raise(kErrFileNotFound, path);
  refuseOpen(*this, file);
  removeTempFilesOf(file);
  return salvageVia(file, password, std::nullopt, file,
                    [&](const detail::HeldFile& temp, const detail::HeldFile& target,
                        const SalvageReport& report) {
                      if (report.whole()) {
                        placeNewFile(temp, target, os::Existing::Replaced, file);
                      } else {
                        os::removeWithJournal(temp.at(), temp.name);
                      }
                    });
}

QStringList Workspace::removeLeftovers(const QString& folder) const {
  const QString found = os::findExisting(folder);
  if (found.isEmpty() || !QFileInfo(found).isDir()) return {};
  QStringList removed;
  os::forEachTemporaryIn(
      found, [&](const os::Temporary& t, const QString& held, const QString& path) {
        bool gone = false;
        if (t.kind == os::Temporary::Kind::Folder) {
          gone = os::removeFolder(path);
        } else {
          // Where its file is open in another program, a writer may be under way; one that writes
          // into a new database holds that database's lock file.
          const QString of = QFileInfo(held).dir().filePath(t.of);
          gone = !openElsewhere(of) && !lockFileInUse(held) && removeTemporaryFile(held);
        }
        if (gone) removed << path;
      });
  return removed;
}

QString Workspace::removeLeftLockFile(const QString& path) const {
  const QString file = os::findExisting(path);
  const QString lock = os::findExisting(detail::lockFileOf(file));
  return !file.isEmpty() && !isOpenHere(file) && removeLeftLock(file) ? lock : QString();
}

bool Workspace::openElsewhere(const QString& path) const {
  const QString found = os::findExisting(path);
  if (found.isEmpty() || !lockFileInUse(found)) return false;
  const auto it = impl_->connections.find(QFileInfo(found).canonicalFilePath());
  const auto here = it == impl_->connections.end() ? nullptr : it->second.lock();
  return !here || !here->ownsLdb;
}

bool Workspace::isOpenHere(const QString& path) const {
  const QString found = os::findExisting(path);
  if (found.isEmpty()) return false;
  const auto it = impl_->connections.find(QFileInfo(found).canonicalFilePath());
  return it != impl_->connections.end() && !it->second.expired();
}

namespace {

// Runs `step` on every live connection, going on past failures; the first is raised after.
template <typename Step>
void forEachConnection(detail::WorkspaceImpl& w, Step step) {
  std::exception_ptr first;
  for (auto it = w.connections.begin(); it != w.connections.end();) {
    auto c = it->second.lock();
    if (!c) {
      it = w.connections.erase(it);
      continue;
    }
    try {
      step(*c);
    } catch (const DbError&) {
      if (!first) first = std::current_exception();
    }
    ++it;
  }
  if (first) std::rethrow_exception(first);
}

// A final save that failed where nobody could be told is raised at the next chance.
void raiseLateFailure(detail::WorkspaceImpl& w) {
  auto& errors = w.lateFailures->errors;
  if (errors.empty()) return;
  const DbError first = errors.front();
  errors.clear();
  throw first;
}

}  // namespace

void Workspace::commitAll() {
  forEachConnection(*impl_, [](Connection& c) {
    c.releaseCursors();
    c.commit();
  });
  raiseLateFailure(*impl_);
}

void Workspace::setClock(const os::Clock* clock) {
  impl_->clock = clock;
  forEachConnection(*impl_, [clock](Connection& c) { c.clock = clock; });
}

void Workspace::setPageCacheSize(int mebibytes) {
  impl_->pageCacheMiB = mebibytes;
  forEachConnection(*impl_, [mebibytes](Connection& c) { c.setPageCache(mebibytes); });
}

void Workspace::commitDue() {
  forEachConnection(*impl_, [](Connection& c) {
    if (c.commitDue()) c.commit();
  });
  raiseLateFailure(*impl_);
}

void Workspace::close() {
  std::exception_ptr first;
  for (auto& w : impl_->databases) {
    if (auto d = w.lock()) {
      try {
        Database(d).close();
      } catch (const DbError&) {
        if (!first) first = std::current_exception();
      }
    }
  }
  impl_->databases.clear();
  impl_->connections.clear();
  impl_->idle.stop();
  impl_->closed = true;
  if (first) std::rethrow_exception(first);
  raiseLateFailure(*impl_);
}

bool Workspace::isClosed() const { return impl_->closed; }

}  // namespace db
