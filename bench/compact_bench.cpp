// Compaction of a 1,000,000-row file by the engine (a rewrite under the file's temporary name,
// then the rename) against a raw sqlcipher_export of the same file into a new one, in the same
// run. Prints the ratio of the medians.

#include "db/db.h"

#include "raw_sqlite.h"
#include "rounds.h"

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRows = 1'000'000;
constexpr int kRounds = 3;
constexpr double kGoal = 1.3;
const QString kPassword = QStringLiteral("bench-password");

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

// The reference: open, attach a new file, export, detach. Both open with the source's key,
// derived before the timing (rawKeyOf), and so the new file takes the source's salt: neither
// side derives a key inside its timing, as the engine's compaction does not.
void rawExport(const std::string& from, const std::string& to, const std::string& key) {
  sqlite3* h = openKeyed(from, key, {{to, key, "dst"}});
  check(sqlite3_exec(h, "SELECT sqlcipher_export('dst'); DETACH DATABASE dst", nullptr, nullptr,
                     nullptr),
        h, "export");
  sqlite3_close(h);
}

}  // namespace

int main() {
  QTemporaryDir dir;
  const QString src = dir.filePath("data.mdb");
  const QString copy = dir.filePath("copy.mdb");
  makeFile(src);
  bench::Side engine;
  bench::Side raw;
  db::Workspace ws;
  const std::string from = QFile::encodeName(src).toStdString();
  const std::string to = QFile::encodeName(copy).toStdString();
  for (int round = 0; round < kRounds; ++round) {
    QFile::remove(copy);
    const std::string key = rawKeyOf(from, kPassword.toStdString());
    raw.time([&] { rawExport(from, to, key); });
    const int derived = db::keyDerivationCount();
    engine.time([&] { ws.compactInPlace(src, kPassword, kPassword); });
    if (db::keyDerivationCount() != derived) {
      std::printf("compaction: the engine derived a key inside its timing\n");
      return 1;
    }
  }
  const double e = engine.medianMs();
  const double r = raw.medianMs();
  std::printf("compaction of %d rows: engine %.0f ms, raw sqlcipher_export %.0f ms\n", kRows, e, r);
  std::printf("compaction engine / raw sqlcipher_export: ratio %.2f (goal <= %.1f)\n", e / r,
              kGoal);
  return 0;
}
