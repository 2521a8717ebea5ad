// A whole differential update (the driver's Mainte(0, 0): the user-data list, the archive
// unpacked and its data version checked, the keyed applier over the table, every status
// record in the maintenance log, the end of the run) of an archive of 100,000 changed rows
// (every tenth key of a 1,000,000-row standard table), against raw SQLCipher applying the
// same rows, read from the unpacked update file, committed as the engine commits, in rounds on
// fresh copies with the sides taking turns. Prints the medians, their ratio and the peak
// resident memory of the run at a tenth of the size and at the full size: it must not grow with
// the rows beyond the engine's page cache.

#include "common/logs.h"
#include "common/panel.h"
#include "common/slots.h"
#include "common/state.h"
#include "update/mainte.h"

#include "db/db.h"
#include "lha/lha.h"
#include "sample/databases.h"
#include "sample/files.h"
#include "ui/sheet.h"

#include "goal.h"
#include "raw_sqlite.h"
#include "rounds.h"
#include "summary.h"

#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// VQM_BENCH_ITEMS makes it smaller, for a profile.
const int kItems = qEnvironmentVariableIsSet("VQM_BENCH_ITEMS")
                       ? qEnvironmentVariableIntValue("VQM_BENCH_ITEMS")
                       : 1'000'000;
constexpr int kEvery = 10;  // every tenth key comes changed
constexpr int kRounds = 3;
constexpr size_t kLogRecords = 50;

sample::Passwords passwords() {
  sample::Passwords p;
  for (const QString& key : sample::passwordKeys()) p[key] = QStringLiteral("bench-") + key;
  return p;
}

QString password(const char* letter) {
  return sample::passwordOf(passwords(), QLatin1String(letter));
}

// Keys 0, every, 2 * every, ... below items: L000 = key, A010 a name, C000 = key + plus, D010
// the day serial.
void fillKeyed(const QString& path, const QString& pw, int items, int every, int plus, int day) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(path, false, false, pw);
  d.execute(QStringLiteral("DELETE FROM T130"));
  d.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + %1 FROM n "
                           "WHERE i < ? - %1) INSERT INTO T130 (L000, A010, C000, D010) "
                           "SELECT i, 'machine ' || i, i + %2, %3 FROM n")
                .arg(every)
                .arg(plus)
                .arg(day),
            {items});
  ws.close();
}

// One installation's files in folder: the standard and user files, the update archive
// 0013.lzh of the changed rows, the passwords and the maintenance log.
struct Files {
  explicit Files(const QString& folder)
      : app(folder + QStringLiteral("/Sys")),
        work(folder + QStringLiteral("/Work")),
        source(folder + QStringLiteral("/Mainte")),
        standard(folder + QStringLiteral("/vq標準.mdb")),
        user(folder + QStringLiteral("/vqﾕｰｻﾞｰ.mdb")),
        archive(source + QStringLiteral("/差分/0013.lzh")) {}
  QString app;
  QString work;
  QString source;
  QString standard;
  QString user;
  QString archive;
};

Files makeFiles(const QString& folder, int items) {
  const Files f(folder);
  for (const QString& d : {f.app, f.work, f.source + QStringLiteral("/差分")}) QDir().mkpath(d);
  sample::writePasswords(f.app + QStringLiteral("/passwords.conf"), passwords());
  sample::createLogDb(f.app + QStringLiteral("/Vqm.Mdb"), password("S"));
  sample::createStandardFile(f.standard, password("B"));
  sample::createUserFile(f.user, password("C"));
  fillKeyed(f.standard, password("B"), items, 1, 0, 45000);
  const QString update = f.work + QStringLiteral("/0013.mdb");
  sample::createNewerUpdateFile(update, password("B"), sample::kNewUpdate, sample::kDataVersion);
  fillKeyed(update, password("B"), items, kEvery, 7, 45500);
  lha::addFile(f.archive, update);
  QFile::remove(update);
  return f;
}

// The reference: the unpacked update file's rows, each written over the standard row of its
// key (or added), committed as the engine commits. The run opens both files by its own routines
// inside its timing, with keys its process derived before: the reference opens them inside its
// timing too, with keys derived before it (rawKeyOf).
void rawApply(const std::string& standard, const std::string& standardKey,
              const std::string& incoming, const std::string& incomingKey) {
  sqlite3* h = openKeyed(standard, standardKey, {{incoming, incomingKey, "inc"}});
  RawBatch batch(h);
  sqlite3_stmt* read = prepare(h, "SELECT L000, A010, C000, D010 FROM inc.T130 ORDER BY L000");
  sqlite3_stmt* upd =
      prepare(h, "UPDATE main.T130 SET A010 = ?2, C000 = ?3, D010 = ?4 WHERE L000 = ?1");
  sqlite3_stmt* ins =
      prepare(h, "INSERT INTO main.T130 (L000, A010, C000, D010) VALUES (?1, ?2, ?3, ?4)");
  while (sqlite3_step(read) == SQLITE_ROW) {
    for (int c = 0; c < 4; ++c) sqlite3_bind_value(upd, c + 1, sqlite3_column_value(read, c));
    check(sqlite3_step(upd), h, "update");
    sqlite3_reset(upd);
    if (sqlite3_changes(h) == 0) {
      for (int c = 0; c < 4; ++c) sqlite3_bind_value(ins, c + 1, sqlite3_column_value(read, c));
      check(sqlite3_step(ins), h, "insert");
      sqlite3_reset(ins);
    }
    batch.afterWrite();
  }
  sqlite3_finalize(read);
  sqlite3_finalize(upd);
  sqlite3_finalize(ins);
  batch.commit();
  sqlite3_close(h);
}

// The process state of a run: the program folder, the maintenance log open in slot 19 and
// the differential grid of one row, as the run controller leaves them for the driver.
void prepareRun(const Files& f) {
  vqm::resetProcessState();
  vqm::ProcessState& s = vqm::g();
  s.strAppPath = f.app;
  s.strLogDir = f.app;
  s.strMainte[2] = f.source + QLatin1Char('/');
  s.strMainte[3] = QStringLiteral("0012");
  int err = 0;
  QString msg;
  vqm::dbopen(f.app + QStringLiteral("/Vqm.Mdb"), vqm::slotLog, false, err, false, msg);
  vqm::rsopen(QStringLiteral("T000"), vqm::slotLog, vqm::slotLog, err, false, msg);
  if (err != 0) throw std::runtime_error("the maintenance log does not open: " + msg.toStdString());
  s.Lab8 = 1;
  s.panel.ImText2(0).setText(f.work);
  ui::Sheet& ss = s.panel.SS(0);
  ss.setMaxCols(7);
  ss.setMaxRows(2);
  const QString row[] = {
      f.archive, QStringLiteral("T130"), QString(), f.standard, QStringLiteral("T130"),
      f.user,    QStringLiteral("T230")};
  for (int c = 0; c < 7; ++c) ss.SetText(c + 1, 1, row[c]);
}

void engineRun(const Files& f, bench::Side& side) {
  prepareRun(f);
  const int derived = db::keyDerivationCount();
  side.time([] {
    int mode = 0;
    int sub = 0;
    vqm::Mainte(mode, sub);
    vqm::g().workspace->commitAll();
  });
  if (db::keyDerivationCount() != derived) {
    throw std::runtime_error("the run derived a key inside its timing");
  }
  const int err = vqm::g().intMainteErr;
  vqm::resetProcessState();
  if (err != 0) {
    throw std::runtime_error("the run failed (intMainteErr " + std::to_string(err) +
                             "; see the maintenance log and the text log)");
  }
}

// A record of the maintenance log as the run wrote it.
struct LogRecord {
  qint16 kind;
  QString subjects[3];
  QString action;
  QString message;
  qint16 status;
};

std::vector<LogRecord> runRecords(const Files& f) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(f.app + QStringLiteral("/Vqm.Mdb"), false, true, password("S"));
  std::vector<LogRecord> records;
  for (const QVariantList& row :
       d.query(QStringLiteral("SELECT I000, A010, A011, A012, M010, M011, I001 FROM T000 "
                              "ORDER BY L000, L001"))
           .rows) {
    records.push_back({static_cast<qint16>(row[0].toInt()),
                       {row[1].toString(), row[2].toString(), row[3].toString()},
                       row[4].toString(),
                       row[5].toString(),
                       static_cast<qint16>(row[6].toInt())});
  }
  return records;
}

// The run's records added again to a fresh copy of the log as the run found it, the log open in
// slot 19 as the run has it: through M000LogAdd, each saved as it is added (our side), or written
// through the same recordset and saved once at the end, as the data's writes are batched (the
// reference). Both sides' states end with every record on disk.
void addRecords(const QString& log, const std::vector<LogRecord>& records, bool eachSaved,
                bench::Side& side) {
  vqm::resetProcessState();
  vqm::ProcessState& s = vqm::g();
  s.strAppPath = QFileInfo(log).path();
  int err = 0;
  QString msg;
  vqm::dbopen(log, vqm::slotLog, false, err, false, msg);
  vqm::rsopen(QStringLiteral("T000"), vqm::slotLog, vqm::slotLog, err, false, msg);
  if (err != 0) throw std::runtime_error("the maintenance log does not open: " + msg.toStdString());
  s.Lab8 = 1;
  side.time([&] {
    qint32 sequence = 0;
    for (const LogRecord& r : records) {
      if (eachSaved) {
        vqm::M000LogAdd(r.kind, r.subjects[0], r.subjects[1], r.subjects[2], r.action, r.message,
                        r.status);
        continue;
      }
      db::Recordset& rs = s.rsSlot[vqm::slotLog];
      rs.addNew();
      const QVariant values[] = {1,
                                 sequence++,
                                 r.kind,
                                 QStringLiteral("d"),
                                 r.subjects[0],
                                 r.subjects[1],
                                 r.subjects[2],
                                 r.status,
                                 r.action,
                                 r.message};
      const char* fields[] = {"L000", "L001", "I000", "D000", "A010",
                              "A011", "A012", "I001", "M010", "M011"};
      for (int i = 0; i < 10; ++i) rs.setValue(QLatin1String(fields[i]), values[i]);
      rs.update();
    }
    s.workspace->commitAll();
  });
  vqm::resetProcessState();
}

// Rows, sums and the update number of the table: both sides must agree.
QString summary(const QString& path) {
  return summaryOf(path, password("B"),
                   QStringLiteral("SELECT count(*), sum(C000), sum(D010), "
                                  "sum(A010 LIKE 'machine%') FROM T130"));
}

// A copy of the installation in `to`, every file synced: each round of the run starts on one.
Files freshInstallation(const QString& from, const QString& to) {
  QDir(to).removeRecursively();
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString copy = to + file.mid(from.size());
    QDir().mkpath(QFileInfo(copy).absolutePath());
    bench::freshCopy(file, copy);
  }
  QDir().mkpath(to + QStringLiteral("/Work"));
  return Files(to);
}

struct Result {
  bench::Side engine;
  bench::Side raw;
  bool same = false;
  size_t records = 0;
  size_t runRecords = 0;
  bench::Side logEachSaved;
  bench::Side logBatched;
};

Result measure(int items) {
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("base"));
  const Files installed = makeFiles(base, items);
  // The reference reads the update file the run unpacks.
  lha::extract(installed.archive, dir.path());
  const std::string incoming =
      QFile::encodeName(dir.filePath(QStringLiteral("0013.mdb"))).toStdString();
  const QString rawStd = dir.filePath(QStringLiteral("raw.mdb"));
  const std::string standard = QFile::encodeName(rawStd).toStdString();
  const std::string standardKey =
      rawKeyOf(QFile::encodeName(installed.standard).toStdString(), password("B").toStdString());
  const std::string incomingKey = rawKeyOf(incoming, password("B").toStdString());

  Result r;
  QStringList engineRows;
  QStringList rawRows;
  const auto rawRound = [&] {
    bench::freshCopy(installed.standard, rawStd);
    r.raw.time([&] { rawApply(standard, standardKey, incoming, incomingKey); });
    rawRows << summary(rawStd);
  };
  const auto engineRound = [&] {
    const Files engine = freshInstallation(base, dir.filePath(QStringLiteral("engine")));
    engineRun(engine, r.engine);
    engineRows << summary(engine.standard);
  };
  bench::inTurns(kRounds, rawRound, engineRound);
  r.same = sameInEveryRound(engineRows, rawRows);

  // A whole run writes tens of records (its settings, each file backed up, updated and
  // compacted): the driver's are taken over again up to that many.
  const std::vector<LogRecord> run = runRecords(Files(dir.filePath(QStringLiteral("engine"))));
  if (run.empty()) throw std::runtime_error("the run wrote no record");
  std::vector<LogRecord> records;
  while (records.size() < kLogRecords) records.push_back(run[records.size() % run.size()]);
  r.records = records.size();
  r.runRecords = run.size();
  const QString log = dir.filePath(QStringLiteral("log/Vqm.Mdb"));
  QDir().mkpath(QFileInfo(log).path());
  QFile::copy(installed.app + QStringLiteral("/passwords.conf"),
              QFileInfo(log).path() + QStringLiteral("/passwords.conf"));
  const auto logRound = [&](bool eachSaved) {
    bench::freshCopy(installed.app + QStringLiteral("/Vqm.Mdb"), log);
    addRecords(log, records, eachSaved, eachSaved ? r.logEachSaved : r.logBatched);
  };
  bench::inTurns(
      kRounds, [&] { logRound(true); }, [&] { logRound(false); });
  return r;
}

}  // namespace

int main() {
  const int sizes[] = {kItems / 10, kItems};
  bool same = true;
  for (const int items : sizes) {
    Result r;
    try {
      r = measure(items);
    } catch (const std::exception& e) {
      std::printf("differential run at %d rows: %s\n", items, e.what());
      return 1;
    }
    same = same && r.same;
    std::printf(
        "differential run: %d changed rows over %d rows, median of %d rounds: whole run %.0f ms, "
        "raw SQLCipher %.0f ms\n",
        items / kEvery, items, kRounds, r.engine.medianMs(), r.raw.medianMs());
    std::printf("differential run / raw SQLCipher at %d rows: %s\n", items,
                bench::ratioText(r.engine.medianMs() / r.raw.medianMs(), "3.0").c_str());
    std::printf("peak memory at %d rows: run %.1f MiB (rose %.1f), raw rose %.1f MiB\n", items,
                r.engine.peak, r.engine.growth, r.raw.growth);
    // What saving each record of the maintenance log as it is added costs: a few milliseconds
    // of syncing a record, against a run that syncs its data files at its intervals.
    const double logCost = r.logEachSaved.medianMs() - r.logBatched.medianMs();
    std::printf(
        "maintenance log at %d rows, for information only, no goal: %zu records (a whole run's "
        "tens, the driver's %zu over again) each saved as it is added %.1f ms (%.2f ms a "
        "record), saved once in one batch %.1f ms; what saving each adds / the differential run "
        "%.3f\n",
        items, r.records, r.runRecords, r.logEachSaved.medianMs(),
        r.logEachSaved.medianMs() / static_cast<double>(r.records), r.logBatched.medianMs(),
        bench::ratio(std::max(logCost, 0.0), r.engine.medianMs()));
  }
  return bench::exitStatus(same);
}
