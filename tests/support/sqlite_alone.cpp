/*
 * Reads a database file through SQLite directly, with sqlite3_key when a password is given, and
 * reduces what it sees to one string a test can compare. found opens the file with the caller's
 * flags and lists the tables through the given query. It then counts each table's rows and runs
 * quick_check, stopping at the first refusal. firstColumn runs each statement and turns an error
 * into "! code message". The three public functions differ only in the open mode and the table
 * query; the archive variant first extracts the entry into a temporary folder.
 */
#include "support/sqlite_alone.h"

#include "lha/lha.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace vqmtest {
namespace {

// The first column of each row; empty with *failure set when SQLite refused.
QStringList firstColumn(sqlite3* h, const QString& sql, QString* failure) {
  QStringList out;
  sqlite3_stmt* st = nullptr;
  // A failed prepare leaves rc other than SQLITE_DONE, so it takes the same failure branch as a
  // failed step; st stays null then, which sqlite3_finalize accepts.
  int rc = sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
  }
  // A loop that ran to its end leaves SQLITE_DONE. Any other code drops the rows already read, so
  // a partial list never passes for a whole one.
  if (rc != SQLITE_DONE) {
    *failure = QStringLiteral("! %1 %2").arg(sqlite3_extended_errcode(h)).arg(sqlite3_errmsg(h));
    out.clear();
  }
  sqlite3_finalize(st);
  return out;
}

}  // namespace

namespace {

// The tables `tables` lists with their rows counted, then quick_check's answer, through SQLite
// alone opened with `flags`; failure set where SQLite refused.
struct Found {
  QStringList tables;
  QString check;
  QString failure;
};

Found found(const QString& path, const QString& password, int flags, const QString& tables) {
  Found f;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(path.toUtf8().constData(), &h, flags, nullptr) != SQLITE_OK) {
    f.failure = QStringLiteral("! open ") + sqlite3_errmsg(h);
  } else {
    const QByteArray key = password.toUtf8();
    // An empty password opens the file unkeyed, as a plain SQLite database.
    if (!key.isEmpty()) sqlite3_key(h, key.constData(), static_cast<int>(key.size()));
    for (const QString& t : firstColumn(h, tables, &f.failure)) {
      // Once a count has failed, the remaining tables are skipped. The failure text is what the
      // callers return, so the partial table list is never shown.
      if (!f.failure.isEmpty()) break;
      const QStringList n =
          firstColumn(h, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t), &f.failure);
      f.tables << t + ":" + n.value(0);
    }
    if (f.failure.isEmpty()) {
      f.check = firstColumn(h, QStringLiteral("PRAGMA quick_check"), &f.failure).join(' ');
    }
  }
  // Also reached when the open failed, since sqlite3_open_v2 can hand back a handle even then;
  // closing a null handle does nothing.
  sqlite3_close(h);
  return f;
}

}  // namespace

QString readBySqliteAlone(const QString& path, const QString& password) {
  Found f =
      found(path, password, SQLITE_OPEN_READONLY,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
  // For example, tables A with 3 rows and B with none, checked ok, give "A:3 B:0 quick_check:ok".
  return f.failure.isEmpty() ? (f.tables << "quick_check:" + f.check).join(' ') : f.failure;
}

QString seenBySqlite(const QString& path, const QString& password) {
  if (!QFileInfo::exists(path)) return QStringLiteral("! missing");
  const Found f = found(path, password, SQLITE_OPEN_READWRITE,
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                       " AND name NOT LIKE 'MSys%' ORDER BY rowid"));
  if (!f.failure.isEmpty()) return f.failure;
  // A check other than "ok" is returned in place of the table list, so a damaged file never yields
  // plausible counts.
  return f.check == "ok" ? f.tables.join(' ') : "! " + f.check;
}

QString archivedBySqliteAlone(const QString& archive, const QString& entry,
                              const QString& password) {
  QTemporaryDir dir;
  try {
    // No matching entry and several extracted files are both reported rather than read.
    if (lha::extract(archive, dir.path(), entry) != 1) return QStringLiteral("! not one entry");
  } catch (const lha::Error& e) {
    return "! " + e.message();
  }
  // dir lives until the return, so the file is read before the temporary folder is removed.
  return readBySqliteAlone(dir.filePath(entry), password);
}

}  // namespace vqmtest
