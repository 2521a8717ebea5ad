// The delete-and-add applier (makedeladd) replacing 10,000 groups of 10 rows (100,000
// incoming rows) in a 1,000,000-row table, against raw SQLCipher doing the same deletions and
// insertions, read from the same update file, committed as often as the engine commits,
// in rounds on fresh copies.
// Prints the medians of the times, their ratio and each side's peak resident memory.

#include "appliers/conventions.h"
#include "appliers/makedeladd.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "sample/tables.h"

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

constexpr int kGroups = 100'000;    // installed groups of 10 rows
constexpr int kIncomingEvery = 10;  // every tenth group comes again
constexpr int kRowsPerGroup = 10;
constexpr int kRounds = 3;
const QString kPassword = QStringLiteral("bench-password");
const QString kTable = QStringLiteral("T116");

// Days 43922 (2020-04-01) to 73050 (2099-12-31), as the engine keeps dates.
void makeFile(const QString& path, int updateNo, int every, const char* text) {
  db::Workspace ws;
  db::Database d = ws.createDatabase(path, kPassword);
  d.createTable(sample::describedTable(sample::groupTableDef(kTable), updateNo, 1, "表"));
  d.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < ? - 1) INSERT INTO T116 (L000, L001, D000, D001, A010, C000) "
                           "SELECT (i / %1) * %2, i % %1, 43922, 73050, '%3' || i, i FROM n")
                .arg(kRowsPerGroup)
                .arg(every)
                .arg(QString::fromLatin1(text)),
            {kGroups / every * kRowsPerGroup});
  ws.close();
}

// The reference: the incoming rows in key order; per group a DELETE by L000 and the INSERTs.
// The handle comes opened, the update file attached and their keys derived, as the engine's
// slots do.
void rawApply(sqlite3* h) {
  RawBatch batch(h);
  sqlite3_stmt* read = prepare(h,
                               "SELECT L000, L001, D000, D001, A010, C000 FROM inc.T116 "
                               "ORDER BY L000, L001, D000, D001");
  sqlite3_stmt* del = prepare(h, "DELETE FROM main.T116 WHERE L000 = ?");
  sqlite3_stmt* ins = prepare(h,
                              "INSERT INTO main.T116 (L000, L001, D000, D001, A010, C000) "
                              "VALUES (?, ?, ?, ?, ?, ?)");
  sqlite3_int64 group = -1;
  while (sqlite3_step(read) == SQLITE_ROW) {
    const sqlite3_int64 l000 = sqlite3_column_int64(read, 0);
    if (l000 != group) {
      group = l000;
      sqlite3_bind_int64(del, 1, l000);
      check(sqlite3_step(del), h, "delete");
      sqlite3_reset(del);
    }
    for (int c = 0; c < 6; ++c) sqlite3_bind_value(ins, c + 1, sqlite3_column_value(read, c));
    check(sqlite3_step(ins), h, "insert");
    sqlite3_reset(ins);
    batch.afterWrite();
  }
  sqlite3_finalize(read);
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
  batch.commit();
}

void open(int slot, const QString& path) {
  vqm::ProcessState& s = vqm::g();
  s.dbSlot[slot] = s.workspace->openDatabase(path, false, false, kPassword);
  s.rsSlot[slot] = s.dbSlot[slot].openRecordset(kTable);
}

void engineApply() {
  vqm::makedeladd(0, 16);
  vqm::g().workspace->commitAll();
  if (vqm::g().intMainteErr != 0) throw std::runtime_error("makedeladd failed");
}

// Rows, their sum of C000 and the rows from the update: both sides must agree.
QString summary(const QString& path) {
  return summaryOf(
      path, kPassword,
      "SELECT count(*), sum(C000), sum(A010 LIKE 'new%'), count(DISTINCT L000) FROM T116");
}

int run() {
  QTemporaryDir dir;
  const QString target = dir.filePath("target.mdb");
  const QString incoming = dir.filePath("0013.mdb");
  makeFile(target, 12, 1, "old");
  makeFile(incoming, 13, kIncomingEvery, "new");
  const QString engineTarget = dir.filePath("engine.mdb");
  const QString rawTarget = dir.filePath("raw.mdb");
  const std::string key = kPassword.toStdString();

  // Both sides open their files, and so derive their keys, before their timing.
  bench::Side engine;
  bench::Side raw;
  QStringList engineRows;
  QStringList rawRows;
  const auto rawRound = [&] {
    bench::freshCopy(target, rawTarget);
    sqlite3* h = openKeyed(QFile::encodeName(rawTarget).toStdString(), key,
                           {{QFile::encodeName(incoming).toStdString(), key, "inc"}});
    raw.time([&] { rawApply(h); });
    sqlite3_close(h);
    rawRows << summary(rawTarget) + QStringLiteral(" (update number 0013)");
  };
  const auto engineRound = [&] {
    bench::freshCopy(target, engineTarget);
    vqm::resetProcessState();
    open(vqm::slotDiff, incoming);
    open(vqm::slotStd, engineTarget);
    const int derived = db::keyDerivationCount();
    engine.time(engineApply);
    if (db::keyDerivationCount() != derived) {
      throw std::runtime_error("the engine derived a key inside its timing");
    }
    const QString number = vqm::updateNumber(
        vqm::g().dbSlot[vqm::slotStd].property(kTable, QString(), "Description").toString());
    vqm::resetProcessState();
    engineRows << summary(engineTarget) + QStringLiteral(" (update number %1)").arg(number);
  };
  bench::inTurns(kRounds, rawRound, engineRound);

  const int incomingRows = kGroups / kIncomingEvery * kRowsPerGroup;
  std::printf(
      "makedeladd: %d incoming rows over %d rows, median of %d rounds: engine %.0f ms, raw "
      "SQLCipher %.0f ms\n",
      incomingRows, kGroups * kRowsPerGroup, kRounds, engine.medianMs(), raw.medianMs());
  std::printf("makedeladd engine / raw SQLCipher: %s\n",
              bench::ratioText(engine.medianMs() / raw.medianMs(), "2.0").c_str());
  std::printf("peak memory: engine %.1f MiB (rose %.1f), raw %.1f MiB (rose %.1f)\n", engine.peak,
              engine.growth, raw.peak, raw.growth);
  return bench::exitStatus(sameInEveryRound(engineRows, rawRows));
}

}  // namespace

int main() { return runReporting("makedeladd", run); }
