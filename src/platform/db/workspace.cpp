#include "db/internal.h"
#include "os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>

namespace db {

using detail::Connection;
using detail::DatabaseImpl;
using detail::ResetGuard;

namespace {

QString tempNameBeside(const QString& path) {
  return path + "." + QUuid::createUuid().toString(QUuid::Id128).left(12) + ".tmp";
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

void requireFolder(const QString& path) {
  if (!QDir(folderOf(path)).exists()) raise(kErrInvalidPath, path);
}

// Replaces `to` by `from` in one step; the old file stays whole until then.
void replaceFile(const QString& from, const QString& to) {
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    QFile::remove(from);
    raise(kErrCannotOpenFile, to);
  }
}

QString newFileKey(const QString& password) {
  if (password.isEmpty()) return QString();
  const QByteArray salt = detail::creationSaltFor(password);
  return detail::rawKeyPragmaValue(detail::rawKeyFor(password, salt), salt);
}

// Writes every object and row of the open source into a new file at `target`.
void exportInto(Connection& source, const QString& target, const QString& newPassword) {
  sqlite3_stmt* attach = source.cached("ATTACH DATABASE ? AS vqm_target KEY ?");
  {
    ResetGuard guard(attach);
    detail::paramCell(target).bind(attach, 1);
    detail::paramCell(newFileKey(newPassword)).bind(attach, 2);
    const int rc = sqlite3_step(attach);
    if (rc != SQLITE_DONE) source.fail(rc);
  }
  try {
    source.exec("SELECT sqlcipher_export('vqm_target')");
    const int version = [&] {
      sqlite3_stmt* s = source.cached("PRAGMA main.user_version");
      ResetGuard guard(s);
      return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    }();
    source.exec(
        QStringLiteral("PRAGMA vqm_target.user_version = %1").arg(version).toUtf8().constData());
  } catch (...) {
    sqlite3_exec(source.h, "DETACH DATABASE vqm_target", nullptr, nullptr, nullptr);
    throw;
  }
  source.exec("DETACH DATABASE vqm_target");
}

// Compacts `from` into a temporary file beside `to`; returns the temporary file's name.
QString compactToTemp(const QString& from, const QString& password, const QString& to,
                      const QString& newPassword) {
  const QString temp = tempNameBeside(to);
  try {
    auto source = detail::openConnection(from, password, false);
    exportInto(*source, temp, newPassword);
    source->closeFile();
    QFile::setPermissions(temp, QFile::permissions(from));
  } catch (...) {
    QFile::remove(temp);
    QFile::remove(temp + "-journal");
    throw;
  }
  return temp;
}

// Puts a finished temporary file in place under a name that must still be free.
void placeNewFile(const QString& temp, const QString& to, const QString& dst) {
  if (!QFile::rename(temp, to)) {  // never overwrites a file that appeared meanwhile
    QFile::remove(temp);
    raise(kErrDatabaseExists, dst);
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
bool copyRows(Connection& in, Connection& out, const QString& table, qint64& copied) {
  const QByteArray q = detail::quoteIdent(table);
  detail::Stmt read;
  {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(in.h, ("SELECT * FROM " + q + " ORDER BY rowid").constData(),
                                      -1, &s, nullptr);
    read = detail::Stmt(s);
    if (rc != SQLITE_OK) return false;
  }
  const int cols = sqlite3_column_count(read.get());
  QByteArray marks;
  for (int i = 0; i < cols; ++i) marks += i ? ",?" : "?";
  sqlite3_stmt* write =
      out.cached(QString::fromUtf8("INSERT INTO " + q + " VALUES (" + marks + ")"));
  int rc;
  while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
    ResetGuard guard(write);
    for (int i = 0; i < cols; ++i)
      sqlite3_bind_value(write, i + 1, sqlite3_column_value(read.get(), i));
    const int wrc = sqlite3_step(write);
    if (wrc != SQLITE_DONE) return false;
    ++copied;
  }
  return rc == SQLITE_DONE;
}

}  // namespace

Workspace::Workspace() : impl_(std::make_unique<detail::WorkspaceImpl>()) {}

Workspace::~Workspace() { close(); }

Database Workspace::openDatabase(const QString& path, bool exclusive, bool readOnly,
                                 const QString& password) {
  // Exclusive use is not enforced against other programs: the suite's programs coordinate
  // through the lock row and the .ldb file, as they did before.
  (void)exclusive;
  if (impl_->closed) raise(kErrObjectInvalid);
  const QString found = os::findExisting(path);
  if (found.isEmpty()) raise(kErrFileNotFound, path);
  auto d = std::make_shared<DatabaseImpl>();
  d->conn = impl_->connect(found, password);
  d->readOnly = readOnly || d->conn->readOnly;
  impl_->databases.push_back(d);
  return Database(d);
}

Database Workspace::createDatabase(const QString& path, const QString& password) {
  if (impl_->closed) raise(kErrObjectInvalid);
  if (os::exists(path)) raise(kErrDatabaseExists, path);
  const QString target = os::resolvePath(path);
  requireFolder(target);
  std::shared_ptr<Connection> conn;
  try {
    conn = detail::openConnection(target, password, true);
  } catch (...) {
    QFile::remove(target);
    throw;
  }
  impl_->connections[QFileInfo(target).canonicalFilePath()] = conn;
  auto d = std::make_shared<DatabaseImpl>();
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
  if (isOpenHere(from)) raise(kErrInUse, from);
  const QString to = os::resolvePath(dst);
  requireFolder(to);
  return {from, to};
}

void Workspace::compactDatabase(const QString& src, const QString& dst, const QString& password,
                                const QString& newPassword) {
  const auto [from, to] = rewriteEnds(src, dst);
  placeNewFile(compactToTemp(from, password, to, newPassword), to, dst);
}

void Workspace::compactInPlace(const QString& path, const QString& password,
                               const QString& newPassword) {
  const QString file = os::findExisting(path);
  if (file.isEmpty()) raise(kErrFileNotFound, path);
  if (isOpenHere(file)) raise(kErrInUse, file);
  replaceFile(compactToTemp(file, password, file, newPassword), file);
}

SalvageReport Workspace::salvageDatabase(const QString& src, const QString& dst,
                                         const QString& password) {
  const auto [from, to] = rewriteEnds(src, dst);
  auto in = detail::openConnection(from, password, false);
  const std::vector<SchemaEntry> schema = readSchema(*in);
  const QString temp = tempNameBeside(to);
  SalvageReport report;
  try {
    auto out = detail::openConnection(temp, password, true);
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
      t.complete = copyRows(*in, *out, e.name, t.rowsCopied);
      report.tables.push_back(t);
    }
    for (const SchemaEntry& e : schema) {
      // An index that the salvaged rows no longer satisfy is left out rather than the rows.
      if (e.type == "index")
        sqlite3_exec(out->h, e.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    out->exec("COMMIT");
    out->closeFile();
    in->closeFile();
  } catch (...) {
    QFile::remove(temp);
    QFile::remove(temp + "-journal");
    throw;
  }
  placeNewFile(temp, to, dst);
  return report;
}

bool Workspace::isOpenHere(const QString& path) const {
  const QString found = os::findExisting(path);
  if (found.isEmpty()) return false;
  const auto it = impl_->connections.find(QFileInfo(found).canonicalFilePath());
  return it != impl_->connections.end() && !it->second.expired();
}

void Workspace::commitAll() {
  for (auto it = impl_->connections.begin(); it != impl_->connections.end();) {
    if (auto c = it->second.lock()) {
      c->releaseCursors();
      c->commit();
      ++it;
    } else {
      it = impl_->connections.erase(it);
    }
  }
}

void Workspace::close() {
  for (auto& w : impl_->databases) {
    if (auto d = w.lock()) {
      try {
        Database(d).close();
      } catch (const DbError&) {
        // Closing everything goes on; the caller has no one to report to.
      }
    }
  }
  impl_->databases.clear();
  impl_->connections.clear();
  impl_->closed = true;
}

bool Workspace::isClosed() const { return impl_->closed; }

}  // namespace db
