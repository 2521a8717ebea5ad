// The general applier (make00) on 100,000 incoming rows over a 1,000,000-row standard table
// whose every tenth item the user also holds (a 100,000-row user twin), against raw SQLCipher
// doing the same writes, read from the same update file, committed as the engine commits: per
// incoming row the standard row replaced and the user's row brought in step, in rounds on fresh
// copies.
// Prints the medians of the times, their ratio and each side's peak resident memory.

#include "appliers/conventions.h"
#include "appliers/make00.h"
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
#include <vector>

namespace {

using db::FieldType;
using sample::field;
using sample::index;
// VQM_BENCH_ITEMS makes it smaller, for a profile.
const int kItems = qEnvironmentVariableIsSet("VQM_BENCH_ITEMS")
                       ? qEnvironmentVariableIntValue("VQM_BENCH_ITEMS")
                       : 1'000'000;
constexpr int kEvery = 10;  // every tenth item comes again and has a user copy
constexpr int kRounds = 3;
const QString kPassword = QStringLiteral("bench-password");

db::TableDef detailTable(const QString& name, int updateNo) {
  return sample::describedTable(
      sample::table(name,
                    {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                     field("A001", FieldType::Text, 40), field("A004", FieldType::Text, 27),
                     field("D000", FieldType::Date), field("D001", FieldType::Date),
                     field("D010", FieldType::Date), field("B000", FieldType::Byte),
                     field("C000", FieldType::Long), field("C001", FieldType::Long)},
                    {index("Key00", {"L000", "A000"}, true),
                     index("Key01", {"L000", "A004", "D000", "D001"})}),
      updateNo, 1, QStringLiteral("明細"));
}

// Items i (every `every`-th up to kItems): code K01 + i + 0000, period 2020-04-01 to
// 2099-12-31 (days 43922 to 73050), C000 = i + plus, C001 = user.
void makeFile(const QString& path, const QString& table, int updateNo, int every, int plus,
              int user, int d010) {
  db::Workspace ws;
  db::Database d = ws.createDatabase(path, kPassword);
  d.createTable(detailTable(table, updateNo));
  d.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + %1 FROM n WHERE "
                           "i < ? - %1) INSERT INTO %2 (L000, A000, A001, A004, D000, D001, D010, "
                           "B000, C000, C001) SELECT 1, 'K01' || substr('0000000000000000000' || "
                           "i, -20) || '0000', 'name', 'X' || i, 43922, 73050, %3, 0, i + %4, %5 "
                           "FROM n")
                .arg(every)
                .arg(table)
                .arg(d010)
                .arg(plus)
                .arg(user),
            {kItems});
  ws.close();
}

// The reference: the incoming rows in Key01 order; per row the standard row deleted and the
// incoming one inserted, and the user's row given the incoming values it kept unchanged. The
// handle comes opened, its files attached and their keys derived, as the engine's slots do.
void rawApply(sqlite3* h) {
  RawBatch batch(h);
  sqlite3_stmt* read = prepare(h,
                               "SELECT L000, A000, A001, A004, D000, D001, D010, B000, C000, C001 "
                               "FROM inc.T114 ORDER BY L000, A004, D000, D001");
  sqlite3_stmt* del = prepare(h, "DELETE FROM main.T114 WHERE L000 = ? AND A000 = ?");
  sqlite3_stmt* ins = prepare(h,
                              "INSERT INTO main.T114 (L000, A000, A001, A004, D000, D001, D010, "
                              "B000, C000, C001) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  sqlite3_stmt* upd = prepare(h,
                              "UPDATE usr.T214 SET A001 = ?, C000 = ?, D010 = ? "
                              "WHERE L000 = ? AND A000 = ?");
  while (sqlite3_step(read) == SQLITE_ROW) {
    sqlite3_bind_value(del, 1, sqlite3_column_value(read, 0));
    sqlite3_bind_value(del, 2, sqlite3_column_value(read, 1));
    check(sqlite3_step(del), h, "delete");
    sqlite3_reset(del);
    for (int c = 0; c < 10; ++c) sqlite3_bind_value(ins, c + 1, sqlite3_column_value(read, c));
    check(sqlite3_step(ins), h, "insert");
    sqlite3_reset(ins);
    sqlite3_bind_value(upd, 1, sqlite3_column_value(read, 2));
    sqlite3_bind_value(upd, 2, sqlite3_column_value(read, 8));
    sqlite3_bind_value(upd, 3, sqlite3_column_value(read, 6));
    sqlite3_bind_value(upd, 4, sqlite3_column_value(read, 0));
    sqlite3_bind_value(upd, 5, sqlite3_column_value(read, 1));
    check(sqlite3_step(upd), h, "update");
    sqlite3_reset(upd);
    batch.afterWrite();
  }
  sqlite3_finalize(read);
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
  sqlite3_finalize(upd);
  batch.commit();
}

// The update file is opened exclusive and read-only, as the update driver opens it.
void open(int slot, const QString& path, const QString& table, bool update = false) {
  vqm::ProcessState& s = vqm::g();
  s.dbSlot[slot] = s.workspace->openDatabase(path, update, update, kPassword);
  if (update) s.dbSlot[slot].keepReadLock();
  s.rsSlot[slot] = s.dbSlot[slot].openRecordset(table);
}

void engineOpen(const QString& standard, const QString& user, const QString& incoming) {
  vqm::resetProcessState();
  open(vqm::slotDiff, incoming, "T114", true);
  open(vqm::slotStd, standard, "T114");
  open(vqm::slotUser, user, "T214");
}

void engineApply() {
  vqm::make00(0, 14, QString(), 0);
  vqm::g().workspace->commitAll();
  if (vqm::g().intMainteErr != 0) throw std::runtime_error("make00 failed");
}

// Rows and sums of a table: both sides must agree.
QString summary(const QString& path, const QString& table) {
  return summaryOf(path, kPassword,
                   QStringLiteral("SELECT count(*), sum(C000), sum(C001), sum(D010), "
                                  "sum(A001 = 'new') FROM %1")
                       .arg(table));
}

int run() {
  QTemporaryDir dir;
  const QString standard = dir.filePath("standard.mdb");
  const QString user = dir.filePath("user.mdb");
  const QString incoming = dir.filePath("0013.mdb");
  makeFile(standard, "T114", 12, 1, 0, 0, 43000);
  makeFile(user, "T214", 12, kEvery, 0, 1, 43000);
  makeFile(incoming, "T114", 13, kEvery, 7, 0, 44000);
  {
    db::Workspace ws;
    ws.openDatabase(incoming, false, false, kPassword)
        .execute(QStringLiteral("UPDATE T114 SET A001 = 'new'"));
    ws.close();
  }
  const std::string key = kPassword.toStdString();
  const auto fresh = [&](const char* name, const QString& from) {
    const QString path = dir.filePath(QLatin1String(name));
    bench::freshCopy(from, path);
    return path;
  };
  const auto local = [](const QString& path) { return QFile::encodeName(path).toStdString(); };

  bench::Side engine;
  bench::Side raw;
  QStringList engineRows;
  QStringList rawRows;
  const auto rawRound = [&] {
    const QString rawStd = fresh("raw.mdb", standard);
    const QString rawUser = fresh("raw_user.mdb", user);
    sqlite3* h = openKeyed(local(rawStd), key,
                           {{local(incoming), key, "inc"}, {local(rawUser), key, "usr"}});
    raw.time([&] { rawApply(h); });
    sqlite3_close(h);
    rawRows << summary(rawStd, "T114") + " " + summary(rawUser, "T214") + " (update number 0013)";
  };
  const auto engineRound = [&] {
    const QString engineStd = fresh("engine.mdb", standard);
    const QString engineUser = fresh("engine_user.mdb", user);
    engineOpen(engineStd, engineUser, incoming);
    const int derived = db::keyDerivationCount();
    engine.time(engineApply);
    if (db::keyDerivationCount() != derived) {
      throw std::runtime_error("the engine derived a key inside its timing");
    }
    const QString number = vqm::updateNumber(
        vqm::g().dbSlot[vqm::slotStd].property("T114", QString(), "Description").toString());
    vqm::resetProcessState();
    engineRows << summary(engineStd, "T114") + " " + summary(engineUser, "T214") +
                      QStringLiteral(" (update number %1)").arg(number);
  };
  // Fresh files each round; the sides take turns at going first.
  bench::inTurns(kRounds, rawRound, engineRound);

  const double engineMs = engine.medianMs();
  const double rawMs = raw.medianMs();
  std::printf(
      "make00: %d incoming rows over %d rows, %d user rows, median of %d rounds: engine %.0f ms, "
      "raw SQLCipher %.0f ms\n",
      kItems / kEvery, kItems, kItems / kEvery, static_cast<int>(engine.ms.size()), engineMs,
      rawMs);
  std::printf("make00 engine / raw SQLCipher: %s\n",
              bench::ratioText(engineMs / rawMs, "2.5").c_str());
  std::printf("peak memory: engine %.1f MiB (rose %.1f), raw %.1f MiB (rose %.1f)\n", engine.peak,
              engine.growth, raw.peak, raw.growth);
  return bench::exitStatus(sameInEveryRound(engineRows, rawRows));
}

}  // namespace

int main() { return runReporting("make00", run); }
