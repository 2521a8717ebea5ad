// The general applier (make00) on 100,000 incoming rows over a 1,000,000-row standard table
// whose every tenth item the user also holds (a 100,000-row user twin), against raw SQLCipher
// doing the same writes, read from the same update file, in one transaction: per incoming row
// the standard row replaced and the user's row brought in step. Prints the times, the ratio
// and each side's peak resident memory.

#include "appliers/conventions.h"
#include "appliers/make00.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "sample/tables.h"

#include "peak_meter.h"
#include "raw_sqlite.h"
#include "summary.h"

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using db::FieldType;
using sample::field;
using sample::index;
// VQM_BENCH_ITEMS makes it smaller, for a profile.
const int kItems = qEnvironmentVariableIsSet("VQM_BENCH_ITEMS")
                       ? qEnvironmentVariableIntValue("VQM_BENCH_ITEMS")
                       : 1'000'000;
constexpr int kEvery = 10;  // every tenth item comes again and has a user copy
constexpr double kGoal = 2.5;
const QString kPassword = QStringLiteral("bench-password");

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
// incoming one inserted, and the user's row given the incoming values it kept unchanged.
void rawApply(const QString& standard, const QString& user, const QString& incoming) {
  const std::string key = kPassword.toStdString();
  sqlite3* h = openKeyedWith(QFile::encodeName(standard).toStdString(), key,
                             QFile::encodeName(incoming).toStdString(), "inc");
  attachKeyed(h, QFile::encodeName(user).toStdString(), key, "usr");
  check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h, "begin");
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
  }
  sqlite3_finalize(read);
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
  sqlite3_finalize(upd);
  check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h, "commit");
  sqlite3_close(h);
}

// The update file is opened exclusive and read-only, as the update driver opens it.
void open(int slot, const QString& path, const QString& table, bool update = false) {
  vqm::ProcessState& s = vqm::g();
  s.dbSlot[slot] = s.workspace->openDatabase(path, update, update, kPassword);
  if (update) s.dbSlot[slot].keepReadLock();
  s.rsSlot[slot] = s.dbSlot[slot].openRecordset(table);
}

void engineApply(const QString& standard, const QString& user, const QString& incoming) {
  open(vqm::slotDiff, incoming, "T114", true);
  open(vqm::slotStd, standard, "T114");
  open(vqm::slotUser, user, "T214");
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

}  // namespace

int main() {
  QTemporaryDir dir;
  const QString engineStd = dir.filePath("engine.mdb");
  const QString engineUser = dir.filePath("engine_user.mdb");
  const QString rawStd = dir.filePath("raw.mdb");
  const QString rawUser = dir.filePath("raw_user.mdb");
  const QString incoming = dir.filePath("0013.mdb");
  makeFile(engineStd, "T114", 12, 1, 0, 0, 43000);
  makeFile(engineUser, "T214", 12, kEvery, 0, 1, 43000);
  makeFile(incoming, "T114", 13, kEvery, 7, 0, 44000);
  {
    db::Workspace ws;
    ws.openDatabase(incoming, false, false, kPassword)
        .execute(QStringLiteral("UPDATE T114 SET A001 = 'new'"));
    ws.close();
  }
  QFile::copy(engineStd, rawStd);
  QFile::copy(engineUser, rawUser);
  vqm::resetProcessState();
  summary(rawStd, "T114");
  summary(incoming, "T114");

  const bench::PeakMeter rawMeter;
  auto start = Clock::now();
  rawApply(rawStd, rawUser, incoming);
  const double raw = msSince(start);
  const double rawPeak = rawMeter.peakMiB();
  const double rawGrowth = rawMeter.growthMiB();

  const bench::PeakMeter engineMeter;
  start = Clock::now();
  engineApply(engineStd, engineUser, incoming);
  const double engine = msSince(start);
  const double enginePeak = engineMeter.peakMiB();
  const double engineGrowth = engineMeter.growthMiB();
  const QString number = vqm::updateNumber(
      vqm::g().dbSlot[vqm::slotStd].property("T114", QString(), "Description").toString());
  vqm::resetProcessState();

  const QString e = summary(engineStd, "T114") + " " + summary(engineUser, "T214");
  const QString r = summary(rawStd, "T114") + " " + summary(rawUser, "T214");
  std::printf(
      "make00: %d incoming rows over %d rows, %d user rows: engine %.0f ms, raw "
      "SQLCipher %.0f ms\n",
      kItems / kEvery, kItems, kItems / kEvery, engine, raw);
  std::printf("make00 engine / raw SQLCipher: ratio %.2f (goal <= %.1f)\n", engine / raw, kGoal);
  std::printf("peak memory: engine %.1f MiB (rose %.1f), raw %.1f MiB (rose %.1f)\n", enginePeak,
              engineGrowth, rawPeak, rawGrowth);
  if (e != r || number != QStringLiteral("0013")) {
    std::printf("the sides differ: engine %s (update number %s), raw %s\n", qPrintable(e),
                qPrintable(number), qPrintable(r));
    return 1;
  }
  return 0;
}
