#include "db/integrity.h"
#include "db/internal.h"
#include "os/dbfiles.h"
#include "os/paths.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace db {

using detail::Connection;
using detail::DatabaseImpl;
using detail::RecordsetImpl;

namespace {

// Statements that SQLite refuses inside a transaction: the pending batch is committed first.
bool needsNoTransaction(sqlite3_stmt* s) {
  const QString sql = QString::fromUtf8(sqlite3_sql(s)).trimmed().toUpper();
  return sql.startsWith("ATTACH") || sql.startsWith("DETACH") || sql.startsWith("VACUUM") ||
         sql.startsWith("BEGIN") || sql.startsWith("COMMIT") || sql.startsWith("END") ||
         sql.startsWith("ROLLBACK");
}

struct Prepared {
  detail::Stmt stmt;
  const char* tail = nullptr;
};

Prepared prepareNext(Connection& c, const char* sql) {
  sqlite3_stmt* s = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(c.h, sql, -1, &s, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(s);
    c.fail(rc);
  }
  return {detail::Stmt(s), tail};
}

int bindParams(sqlite3_stmt* s, const QVariantList& params, int next) {
  const int count = sqlite3_bind_parameter_count(s);
  for (int i = 1; i <= count; ++i) {
    const QVariant v = next < params.size() ? params[next] : QVariant();
    detail::paramCell(v).bind(s, i);
    ++next;
  }
  return next;
}

// Where an attached file's salt comes from: its first bytes, or ours for a new file.
QString attachKey(const detail::HeldFile& file, const QString& path, const QString& password) {
  QFile f(file.path());
  QByteArray header;
  if (f.open(QIODevice::ReadOnly)) header = detail::readHeader(f, path);
  if (header == QByteArray("SQLite format 3\0", 16)) return QString();
  if (password.isEmpty()) {
    if (!header.isEmpty()) raise(kErrWrongPassword);
    return QString();
  }
  const QByteArray salt = header.size() == 16 ? header : detail::creationSaltFor(password);
  return detail::rawKeyPragmaValue(detail::rawKeyFor(password, salt), salt);
}

}  // namespace

Database::Database() = default;
Database::Database(std::shared_ptr<DatabaseImpl> impl) : impl_(std::move(impl)) {}

DatabaseImpl& Database::live() const {
  if (!impl_) raise(kErrObjectNotSet);
  if (!impl_->open) raise(kErrObjectInvalid);
  return *impl_;
}

bool Database::isOpen() const { return impl_ && impl_->open; }

void Database::close() {
  if (!impl_) raise(kErrObjectNotSet);
  DatabaseImpl& d = *impl_;
  if (!d.open) return;
  for (auto& w : d.recordsets) {
    if (auto r = w.lock()) r->closeNow();
  }
  d.recordsets.clear();
  d.open = false;
  std::shared_ptr<Connection> conn = std::move(d.conn);
  if (conn.use_count() == 1) conn->closeFile();  // the last user: commit and let go
}

QString Database::name() const { return live().conn->path; }

bool Database::updatable() const { return !live().readOnly; }

void Database::keepReadLock() {
  DatabaseImpl& d = live();
  if (d.readOnly) d.conn->holdReadLock(true);
}

void Database::commit() { live().conn->commit(); }

Recordset Database::openRecordset(const QString& table) {
  DatabaseImpl& d = live();
  auto meta = d.conn->meta(table);
  if (!meta) raise(kErrTableNotFound, table);
  auto r = std::make_shared<RecordsetImpl>();
  r->db = impl_;
  r->conn = d.conn;
  r->meta = meta;
  r->state = d.conn->tableState(meta->name);
  r->readOnly = d.readOnly;
  r->wanted.assign(meta->fields.size(), false);
  d.recordsets.push_back(r);
  d.conn->cursors.push_back(r);
  Recordset rs(r);
  rs.setIndex(QString());
  return rs;
}

int Database::execute(const QString& sql, const QVariantList& params) {
  DatabaseImpl& d = live();
  Connection& c = *d.conn;
  const QByteArray text = sql.toUtf8();
  const char* rest = text.constData();
  int next = 0;
  int changed = 0;
  bool wrote = false;
  c.releaseCursors();
  c.droppedTables.clear();
  try {
    while (rest && *rest) {
      c.capturingDrops = true;
      Prepared p;
      try {
        p = prepareNext(c, rest);
      } catch (...) {
        c.capturingDrops = false;
        throw;
      }
      c.capturingDrops = false;
      rest = p.tail;
      sqlite3_stmt* s = p.stmt.get();
      if (!s) continue;
      next = bindParams(s, params, next);
      const bool readOnlyStmt = sqlite3_stmt_readonly(s) != 0;
      if (!readOnlyStmt) {
        if (d.readOnly) raise(kErrReadOnly);
        if (needsNoTransaction(s)) {
          c.commit();
        } else {
          c.beginWrite();
        }
        wrote = true;
      }
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) readOnlyStmt ? c.fail(rc) : c.writeFailed(rc);
      if (!readOnlyStmt) changed += sqlite3_changes(c.h);
    }
  } catch (...) {
    // Statements before the failing one may have changed tables and their definitions.
    if (wrote) c.schemaChanged();
    throw;
  }
  if (wrote) {
    // A table dropped by SQL takes its properties with it.
    const QStringList dropped = c.droppedTables;
    c.droppedTables.clear();
    c.schemaChanged();
    if (!dropped.isEmpty() && c.hasPropertyTable()) {
      for (const QString& t : dropped) execute("DELETE FROM MSysVqmProperties WHERE tbl = ?", {t});
    }
    c.afterWrite();
  }
  return changed;
}

QueryResult Database::query(const QString& sql, const QVariantList& params) const {
  Connection& c = *live().conn;
  const QByteArray text = sql.toUtf8();
  Prepared p = prepareNext(c, text.constData());
  sqlite3_stmt* s = p.stmt.get();
  QueryResult result;
  if (!s) return result;
  if (!sqlite3_stmt_readonly(s)) raise(kErrSqlSyntax, sql);
  bindParams(s, params, 0);
  const int cols = sqlite3_column_count(s);
  for (int i = 0; i < cols; ++i) result.columns << QString::fromUtf8(sqlite3_column_name(s, i));
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    QVariantList row;
    row.reserve(cols);
    for (int i = 0; i < cols; ++i) row << detail::queryValue(s, i);
    result.rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) c.fail(rc);
  return result;
}

void Database::attach(const QString& path, const QString& alias, const QString& password) {
  Connection& c = *live().conn;
  QString target = os::findExisting(path);
  if (target.isEmpty()) raise(kErrFileNotFound, path);
  // Held until it is detached: SQLite opens its journal by name at every write through it.
  const detail::HeldFile file = detail::holdFile(target);
  if (!file.isOpen()) raise(kErrFileNotFound, path);
  target = file.realPath();
  os::settleJournal(file.path());
  const QString key = attachKey(file, target, password);
  // The attached file's own connection in this process must not hold a batch that the
  // writes through the alias would wait on.
  if (auto ws = live().workspace.lock()) ws->commitFile(target);
  c.commit();
  c.releaseCursors();
  const QString sql =
      "ATTACH DATABASE ? AS " + QString::fromUtf8(detail::quoteIdent(alias)) + " KEY ?";
  detail::Stmt s = prepareNext(c, sql.toUtf8().constData()).stmt;
  detail::paramCell(file.path()).bind(s.get(), 1);
  detail::paramCell(key).bind(s.get(), 2);
  const int rc = sqlite3_step(s.get());
  detail::quietCipherLog(c.h);
  // SQLCipher may refuse a wrong key at the ATTACH itself rather than at the first read.
  if ((rc & 0xff) == SQLITE_NOTADB && !key.isEmpty()) raise(kErrWrongPassword);
  if (rc != SQLITE_DONE) c.fail(rc);
  const QString probe =
      "SELECT count(*) FROM " + QString::fromUtf8(detail::quoteIdent(alias)) + ".sqlite_master";
  const int test = sqlite3_exec(c.h, probe.toUtf8().constData(), nullptr, nullptr, nullptr);
  if (test != SQLITE_OK) {
    detach(alias);
    if ((test & 0xff) == SQLITE_NOTADB) raise(kErrWrongPassword);
    c.fail(test);
  }
  ++c.attached;
  c.attachedFiles[alias.toLower()] = file;
  c.schemaChanged();
}

void Database::detach(const QString& alias) {
  Connection& c = *live().conn;
  c.commit();
  c.releaseCursors();
  c.exec(("DETACH DATABASE " + detail::quoteIdent(alias)).constData());
  c.attachedFiles.erase(alias.toLower());
  c.attached = std::max(0, c.attached - 1);
  c.schemaChanged();
}

void Database::transaction(const std::function<void()>& work) {
  DatabaseImpl& d = live();
  if (d.readOnly) raise(kErrReadOnly);
  Connection& c = *d.conn;
  if (!c.inTxn && !sqlite3_get_autocommit(c.h)) {
    work();
    return;
  }
  c.commit();
  c.releaseCursors();
  // Like a batch, the transaction reads the tables' highest row ids afresh before it adds
  // rows: others may have added some since this connection last looked.
  ++c.batch;
  // Begun outside the batch: the batch's own commits (by age, after writes through an attached
  // file) find no batch open, so nothing of the work is saved before its end.
  c.execWrite("SAVEPOINT vqm_transaction");
  try {
    work();
    c.execWrite("RELEASE vqm_transaction");
  } catch (...) {
    c.releaseCursors();
    if (!sqlite3_get_autocommit(c.h)) {
      sqlite3_exec(c.h, "ROLLBACK TO vqm_transaction", nullptr, nullptr, nullptr);
      sqlite3_exec(c.h, "RELEASE vqm_transaction", nullptr, nullptr, nullptr);
    }
    // Definitions and rows read during the work may be gone again.
    c.discardCaches();
    throw;
  }
}

QString Database::integrityCheck() const {
  Connection& c = *live().conn;
  c.commit();
  QStringList problems;
  detail::Stmt s = prepareNext(c, "PRAGMA main.integrity_check").stmt;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
  }
  // Findings are an answer; a file that is busy or unreadable is an error like any other.
  // SQLCipher stops the check at a page that fails its own check, with a bare SQLITE_ERROR.
  if ((rc & 0xff) == SQLITE_ERROR) c.fail(SQLITE_CORRUPT);
  if (rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB)
    c.fail(rc);
  if (rc != SQLITE_DONE) problems << QString::fromUtf8(sqlite3_errmsg(c.h));
  return problems.join('\n');
}

IntegrityReport integrityReport(const QString& findings) {
  // The index names are the engine's own (table + "|" + index); the only check constraints it
  // makes keep Null out of the fields of a primary or required index.
  static const QRegularExpression check(QStringLiteral("^CHECK constraint failed in (.+)$"));
  static const QRegularExpression null(QStringLiteral("^NULL value in ([^.]+)\\.(.+)$"));
  static const QRegularExpression index(
      QStringLiteral("^(?:row \\d+ missing from|wrong # of entries in|non-unique entry in) index "
                     "([^|]+)\\|(.+)$"));
  IntegrityReport report;
  QStringList lines;
  for (const QString& finding : findings.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    QString table;
    QString line = finding;
    if (const auto m = check.match(finding); m.hasMatch()) {
      table = m.captured(1);
      line = QStringLiteral(
                 "ﾃｰﾌﾞﾙ[%1]の主ｷｰまたは値の入力が必要なｲﾝﾃﾞｯｸｽのﾌｨｰﾙﾄﾞに Null 値があります。")
                 .arg(table);
    } else if (const auto n = null.match(finding); n.hasMatch()) {
      table = n.captured(1);
      line =
          QStringLiteral("ﾃｰﾌﾞﾙ[%1]のﾌｨｰﾙﾄﾞ[%2]に Null 値があります。").arg(table, n.captured(2));
    } else if (const auto i = index.match(finding); i.hasMatch()) {
      table = i.captured(1);
      line = QStringLiteral("ﾃｰﾌﾞﾙ[%1]のｲﾝﾃﾞｯｸｽ[%2]が壊れています。").arg(table, i.captured(2));
    }
    if (report.table.isEmpty()) report.table = table;
    if (!lines.contains(line)) lines << line;
  }
  report.text = lines.join(QLatin1Char('\n'));
  return report;
}

}  // namespace db
