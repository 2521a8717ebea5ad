// Compaction of a 1,000,000-row file by the engine (a rewrite under the file's temporary name,
// then the rename) against a raw sqlcipher_export of the same file into a new one, in the same
// run. Prints the ratio of the medians.

#include "db/db.h"

#include "raw_sqlite.h"

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 1'000'000;
constexpr int kRounds = 3;
constexpr double kGoal = 1.3;
const QString kPassword = QStringLiteral("bench-password");

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void makeFile(const QString& path) {
  db::Workspace ws;
  db::Database d = ws.createDatabase(path, kPassword);
  d.execute("CREATE TABLE T1 (ID INTEGER PRIMARY KEY, Name TEXT, Price REAL, Code TEXT)");
  d.execute("CREATE INDEX T1_Key01 ON T1 (Code, Name)");
  d.execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
      "INSERT INTO T1 SELECT i, '名称' || i, i * 1.5, printf('%08d', (i * 7919) % 1000003) FROM n",
      {kRows});
  // Deleted rows leave free pages, as a file that has been worked on has.
  d.execute("DELETE FROM T1 WHERE ID % 10 = 0");
  d.close();
}

// The reference: open with the passphrase, attach a new file with it, export, detach.
void rawExport(const QString& from, const QString& to) {
  sqlite3* h = nullptr;
  const QByteArray pw = kPassword.toUtf8();
  check(sqlite3_open_v2(QFile::encodeName(from).constData(), &h,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        h, "open");
  check(sqlite3_key(h, pw.constData(), pw.size()), h, "key");
  sqlite3_stmt* s = nullptr;
  check(sqlite3_prepare_v2(h, "ATTACH DATABASE ? AS dst KEY ?", -1, &s, nullptr), h, "attach");
  const QByteArray dst = QFile::encodeName(to);
  sqlite3_bind_text(s, 1, dst.constData(), dst.size(), SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, pw.constData(), pw.size(), SQLITE_TRANSIENT);
  if (sqlite3_step(s) != SQLITE_DONE) check(SQLITE_ERROR, h, "attach");
  sqlite3_finalize(s);
  check(sqlite3_exec(h, "SELECT sqlcipher_export('dst'); DETACH DATABASE dst", nullptr, nullptr,
                     nullptr),
        h, "export");
  sqlite3_close(h);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  QTemporaryDir dir;
  const QString src = dir.filePath("data.mdb");
  const QString copy = dir.filePath("copy.mdb");
  makeFile(src);
  std::vector<double> engine;
  std::vector<double> raw;
  db::Workspace ws;
  for (int round = 0; round < kRounds; ++round) {
    QFile::remove(copy);
    auto start = Clock::now();
    rawExport(src, copy);
    raw.push_back(msSince(start));
    start = Clock::now();
    ws.compactInPlace(src, kPassword, kPassword);
    engine.push_back(msSince(start));
  }
  const double e = median(engine);
  const double r = median(raw);
  std::printf("compaction of %d rows: engine %.0f ms, raw sqlcipher_export %.0f ms\n", kRows, e, r);
  std::printf("compaction engine / raw sqlcipher_export: ratio %.2f (goal <= %.1f)\n", e / r,
              kGoal);
  return 0;
}
