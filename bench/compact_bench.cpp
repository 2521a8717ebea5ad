// Compaction of a 1,000,000-row file by the engine (a rewrite under the file's temporary name,
// then the rename) against a raw sqlcipher_export of the same file into a new one, renamed to its
// name with the folder synced as the engine does, in the same
// run, each side on a fresh copy and the sides taking turns. Both outputs must hold the rows
// and objects of the original, and pass an integrity check. Prints the ratio of the medians.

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

// What both outputs must hold as the original does: the rows and their sums, the objects.
QString summary(const QString& path) {
  return summaryOf(path, kPassword,
                   "SELECT count(*), sum(ID), total(Price), sum(length(Name)), "
                   "sum(CAST(Code AS INTEGER)), (SELECT count(*) FROM sqlite_master) FROM T1");
}

// Whether an output is a whole file; what integrity_check said when it is not.
bool whole(const char* side, const QString& path) {
  const QString said = summaryOf(
      path, kPassword, "SELECT group_concat(integrity_check, ' ') FROM pragma_integrity_check");
  if (said == QLatin1String("ok")) return true;
  std::printf("WARNING: the %s output fails integrity_check: %s\n", side, qPrintable(said));
  return false;
}

int run() {
  QTemporaryDir dir;
  const QString original = dir.filePath("original.mdb");
  makeFile(original);
  const QString originalRows = summary(original);
  const QString engineFile = dir.filePath("engine.mdb");
  const QString rawSource = dir.filePath("raw.mdb");
  const QString rawOutput = dir.filePath("raw-compacted.mdb");
  const QString rawNew = dir.filePath("raw-compacted.new");
  const std::string key =
      rawKeyOf(QFile::encodeName(original).toStdString(), kPassword.toStdString());
  bench::Side engine;
  bench::Side raw;
  QStringList engineRows;
  QStringList rawRows;
  bool bothWhole = true;
  db::Workspace ws;
  // Each side compacts a fresh copy of the same file.
  const auto rawRound = [&] {
    bench::freshCopy(original, rawSource);
    QFile::remove(rawOutput);
    QFile::remove(rawNew);
    // Into a new file, put at its name as the engine puts its own.
    raw.time([&] {
      rawExport(QFile::encodeName(rawSource).toStdString(), QFile::encodeName(rawNew).toStdString(),
                key);
      bench::renameDurably(rawNew, rawOutput);
    });
    rawRows << summary(rawOutput);
    bothWhole &= whole("raw", rawOutput);
  };
  const auto engineRound = [&] {
    bench::freshCopy(original, engineFile);
    const int derived = db::keyDerivationCount();
    engine.time([&] { ws.compactInPlace(engineFile, kPassword, kPassword); });
    if (db::keyDerivationCount() != derived) {
      throw std::runtime_error("the engine derived a key inside its timing");
    }
    engineRows << summary(engineFile);
    bothWhole &= whole("engine", engineFile);
  };
  bench::inTurns(kRounds, rawRound, engineRound);
  const double e = engine.medianMs();
  const double r = raw.medianMs();
  std::printf(
      "compaction of %d rows, median of %d rounds: engine %.0f ms, raw sqlcipher_export %.0f ms\n",
      kRows, kRounds, e, r);
  std::printf("compaction engine / raw sqlcipher_export: %s\n",
              bench::ratioText(bench::ratio(e, r), "1.3").c_str());
  const QStringList originals(kRounds, originalRows);
  const bool engineSame = sameInEveryRound(engineRows, originals, "engine", "original");
  const bool rawSame = sameInEveryRound(rawRows, originals, "raw", "original");
  return bench::exitStatus(engineSame && rawSame && bothWhole);
}

}  // namespace

int main() { return runReporting("compaction", run); }
