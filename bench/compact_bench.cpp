// Compaction of a 1,000,000-row file by the engine (a rewrite under the file's temporary name,
// then the rename) against a raw sqlcipher_export of the same file into a new one, in the same
// run, each side on a fresh copy and the sides taking turns. Both outputs must hold the same
// rows and pass an integrity check. Prints the ratio of the medians.

#include "db/db.h"

#include "goal.h"
#include "raw_sqlite.h"
#include "rounds.h"
#include "summary.h"

#include <sqlite3.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRows = 1'000'000;
constexpr int kRounds = 3;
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

// What both outputs must hold: the rows and their sums, the objects, and a whole file.
QString summary(const QString& path) {
  return summaryOf(path, kPassword,
                   "SELECT count(*), sum(ID), total(Price), sum(length(Name)), "
                   "sum(CAST(Code AS INTEGER)), (SELECT count(*) FROM sqlite_master), "
                   "(SELECT group_concat(integrity_check) FROM pragma_integrity_check) FROM T1");
}

int run() {
  QTemporaryDir dir;
  const QString original = dir.filePath("original.mdb");
  makeFile(original);
  const QString engineFile = dir.filePath("engine.mdb");
  const QString rawSource = dir.filePath("raw.mdb");
  const QString rawOutput = dir.filePath("raw-compacted.mdb");
  const std::string key =
      rawKeyOf(QFile::encodeName(original).toStdString(), kPassword.toStdString());
  bench::Side engine;
  bench::Side raw;
  QStringList engineRows;
  QStringList rawRows;
  db::Workspace ws;
  // Each side compacts a fresh copy of the same file.
  const auto rawRound = [&] {
    bench::freshCopy(original, rawSource);
    QFile::remove(rawOutput);
    raw.time([&] {
      rawExport(QFile::encodeName(rawSource).toStdString(),
                QFile::encodeName(rawOutput).toStdString(), key);
    });
    rawRows << summary(rawOutput);
  };
  const auto engineRound = [&] {
    bench::freshCopy(original, engineFile);
    const int derived = db::keyDerivationCount();
    engine.time([&] { ws.compactInPlace(engineFile, kPassword, kPassword); });
    if (db::keyDerivationCount() != derived) {
      throw std::runtime_error("the engine derived a key inside its timing");
    }
    engineRows << summary(engineFile);
  };
  bench::inTurns(kRounds, rawRound, engineRound);
  const double e = engine.medianMs();
  const double r = raw.medianMs();
  std::printf(
      "compaction of %d rows, median of %d rounds: engine %.0f ms, raw sqlcipher_export %.0f ms\n",
      kRows, kRounds, e, r);
  std::printf("compaction engine / raw sqlcipher_export: %s\n",
              bench::ratioText(e / r, "1.3").c_str());
  return bench::exitStatus(sameInEveryRound(engineRows, rawRows));
}

}  // namespace

int main() { return runReporting("compaction", run); }
