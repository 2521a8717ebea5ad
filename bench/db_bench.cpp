// The table-database engine against raw SQLCipher doing the same work on the same data:
// encrypted files with the same passphrase and table shape, the same rows, raw prepared
// statements committed as often as the engine commits its batch, and the raw side converting
// what it reads into the program's types as the engine does. A third side does the raw work on
// a file without encryption (SQLCipher without a key is plain SQLite), for information only:
// against it the figures measure the processor's cipher as much as the engine. For information, a
// fourth side does the writing cases' raw work on SQLCipher committing once at the end, which shows
// what the engine's commit rule costs. Key derivation stays outside the timed parts. Every side
// runs in three rounds, each side going first in turn; the figures are medians.

#include "goal.h"
#include "peak_meter.h"
#include "raw_sqlite.h"
#include "rounds.h"
#include "timing.h"

#include "db/db.h"
#include "text/dayserial.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kWriteRows = 200'000;
constexpr int kWalkRows = 1'000'000;
constexpr int kReopens = 200;
constexpr int kReopenFileRows = 10'000;

using bench::Clock;
using bench::msSince;

// ---- data ---------------------------------------------------------------------------------

// One row of the benchmark table; p is its place in key order.
struct Row {
  QString a;
  int l = 0;
  int i = 0;
  QString t;
  double d = 0;
  QDateTime dt;
  QString memo;
};

Row makeRow(int p) {
  Row r;
  r.a = QStringLiteral("工種%1").arg(p / 1000, 4, 10, QChar(u'0'));
  r.l = (p / 10) % 100 * 1000 + 7;
  r.i = p % 10;
  r.t = QStringLiteral("鉄筋コンクリート造 %1階 第%2工区").arg(p % 30 + 1).arg(p % 7 + 1);
  r.d = (p % 100'000) * 1.25 + 0.5;
  r.dt = QDateTime(QDate(2000, 1, 1).addDays(p % 9000), QTime(0, 0));
  r.memo = QStringLiteral("備考: 単価は%1円、数量は%2 m³。")
               .arg(p % 50'000)
               .arg(p % 97)
               .repeated(1 + p % 3);
  return r;
}

// A fixed walk through all n rows out of key order (step and n share no factor).
int scattered(int k, int n, qint64 step) { return static_cast<int>((k * step + 12'345) % n); }

// New rows arrive out of key order, as a data update brings them.
std::vector<Row> rowsInInsertOrder(int n) {
  std::vector<Row> rows;
  rows.reserve(n);
  for (int k = 0; k < n; ++k) rows.push_back(makeRow(scattered(k, n, 7919)));
  return rows;
}

// A file that was compacted holds its rows in primary-key order.
std::vector<Row> rowsInKeyOrder(int n) {
  std::vector<Row> rows;
  rows.reserve(n);
  for (int p = 0; p < n; ++p) rows.push_back(makeRow(p));
  return rows;
}

std::vector<Row> rowsInEditOrder(int n) {
  std::vector<Row> rows;
  rows.reserve(n);
  for (int k = 0; k < n; ++k) rows.push_back(makeRow(scattered(k, n, 104'729)));
  return rows;
}

const std::array<QString, 3>& editedTexts() {
  static const std::array<QString, 3> texts{QStringLiteral("鉄骨造 改修"),
                                            QStringLiteral("木造 増築 第2工区"),
                                            QStringLiteral("ﾌﾟﾚｷｬｽﾄ 床版")};
  return texts;
}

// A sum over the rows a side read or left behind, so that both can be seen to do the same.
struct Checksum {
  qint64 rows = 0;
  qint64 ints = 0;
  qint64 chars = 0;
  double reals = 0;
  bool operator==(const Checksum&) const = default;
  void add(const QString& a, int l, int i, const QString& t, double d) {
    ++rows;
    ints += l + i;
    chars += a.size() + t.size();
    reals += d;
  }
};

// ---- peak memory --------------------------------------------------------------------------

using bench::PeakMeter;

// ---- raw SQLCipher ------------------------------------------------------------------------

// An empty passphrase: a plain file.
class RawDb {
 public:
  RawDb(const QString& path, const QByteArray& passphrase) {
    const QByteArray p = QFile::encodeName(path);
    if (sqlite3_open_v2(p.constData(), &h_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
      fail("open");
    // The C form of PRAGMA key: the passphrase stays out of SQL text.
    if (!passphrase.isEmpty() &&
        sqlite3_key(h_, passphrase.constData(), passphrase.size()) != SQLITE_OK)
      fail("key");
    exec("SELECT count(*) FROM sqlite_master");  // derives the key here, outside the timing
    // The page cache the engine's connections use (64 MiB), so that the ratio shows the
    // engine's work.
    exec("PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY");
  }
  ~RawDb() { sqlite3_close_v2(h_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const char* sql) {
    if (sqlite3_exec(h_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
  }
  sqlite3* handle() const { return h_; }
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(h_));
  }

 private:
  sqlite3* h_ = nullptr;
};

class RawStmt {
 public:
  RawStmt(RawDb& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) !=
        SQLITE_OK)
      db.fail(sql);
  }
  ~RawStmt() { sqlite3_finalize(s_); }
  RawStmt(const RawStmt&) = delete;
  RawStmt& operator=(const RawStmt&) = delete;

  sqlite3_stmt* get() const { return s_; }
  void bindText(int n, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_bind_text(s_, n, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  }
  void bindInt(int n, int v) { sqlite3_bind_int(s_, n, v); }
  void bindInt64(int n, qint64 v) { sqlite3_bind_int64(s_, n, v); }
  void bindDouble(int n, double v) { sqlite3_bind_double(s_, n, v); }
  bool step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) db_.fail("step");
    return false;
  }
  void reset() { sqlite3_reset(s_); }
  QString text(int col) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s_, col)),
                             sqlite3_column_bytes(s_, col));
  }
  int integer(int col) const { return sqlite3_column_int(s_, col); }
  double real(int col) const { return sqlite3_column_double(s_, col); }

 private:
  RawDb& db_;
  sqlite3_stmt* s_ = nullptr;
};

void createRawTable(RawDb& raw) {
  // The column types and collations the engine gives these fields, so both store the same.
  raw.exec(
      "CREATE TABLE Bench(A000 VARCHAR(10) COLLATE NOCASE, L000 LONG, I000 SHORT,"
      " T001 VARCHAR(50) COLLATE NOCASE, D001 DOUBLE, DT01 DATETIME,"
      " M001 LONGTEXT COLLATE NOCASE)");
  raw.exec("CREATE UNIQUE INDEX Bench_Key00 ON Bench(A000, L000, I000)");
}

void insertRaw(RawStmt& ins, const Row& r) {
  ins.bindText(1, r.a);
  ins.bindInt(2, r.l);
  ins.bindInt(3, r.i);
  ins.bindText(4, r.t);
  ins.bindDouble(5, r.d);
  ins.bindDouble(6, text::toDaySerial(r.dt));
  ins.bindText(7, r.memo);
  ins.step();
  ins.reset();
}

// The same sums as Checksum::add over the whole table, in SQL that both sides run.
constexpr const char* kTableSumSql =
    "SELECT count(*), total(L000 + I000), total(length(A000) + length(T001)), total(D001)"
    " FROM Bench";

Checksum tableSumRaw(RawDb& raw) {
  RawStmt sel(raw, kTableSumSql);
  if (!sel.step()) raw.fail(kTableSumSql);
  return {sqlite3_column_int64(sel.get(), 0), sqlite3_column_int64(sel.get(), 1),
          sqlite3_column_int64(sel.get(), 2), sel.real(3)};
}

constexpr const char* kRawInsert =
    "INSERT INTO Bench(A000, L000, I000, T001, D001, DT01, M001) VALUES(?, ?, ?, ?, ?, ?, ?)";

void addNewRaw(RawDb& raw, const std::vector<Row>& rows, RawBatch::Commits commits) {
  RawBatch batch(raw.handle(), commits);
  RawStmt ins(raw, kRawInsert);
  for (const Row& r : rows) {
    insertRaw(ins, r);
    batch.afterWrite();
  }
  batch.commit();
}

void fillRaw(RawDb& raw, const std::vector<Row>& rows) {
  createRawTable(raw);
  addNewRaw(raw, rows, RawBatch::ByTheEngineRule);
}

void seekEditRaw(RawDb& raw, const std::vector<Row>& keys, RawBatch::Commits commits) {
  RawBatch batch(raw.handle(), commits);
  RawStmt sel(raw, "SELECT rowid, D001 FROM Bench WHERE A000 = ? AND L000 = ? AND I000 = ?");
  RawStmt upd(raw, "UPDATE Bench SET D001 = ?, T001 = ? WHERE rowid = ?");
  const auto& texts = editedTexts();
  for (size_t k = 0; k < keys.size(); ++k) {
    const Row& r = keys[k];
    sel.bindText(1, r.a);
    sel.bindInt(2, r.l);
    sel.bindInt(3, r.i);
    if (!sel.step()) throw std::runtime_error("raw: key not found");
    const qint64 rowid = sqlite3_column_int64(sel.get(), 0);
    const double d = sel.real(1);
    sel.reset();
    upd.bindDouble(1, d + 1.0);
    upd.bindText(2, texts[k % texts.size()]);
    upd.bindInt64(3, rowid);
    upd.step();
    upd.reset();
    batch.afterWrite();
  }
  batch.commit();
}

Checksum walkRaw(RawDb& raw) {
  Checksum sum;
  raw.exec("BEGIN");
  RawStmt sel(raw, "SELECT A000, L000, I000, T001, D001 FROM Bench ORDER BY A000, L000, I000");
  while (sel.step()) {
    const QString a = sel.text(0);
    const int l = sel.integer(1);
    const int i = sel.integer(2);
    const QString t = sel.text(3);
    const double d = sel.real(4);
    sum.add(a, l, i, t, d);
  }
  raw.exec("COMMIT");
  return sum;
}

// ---- the engine ---------------------------------------------------------------------------

db::TableDef benchTableDef() {
  db::TableDef def;
  def.name = QStringLiteral("Bench");
  auto field = [](const char* name, db::FieldType type, int size = 0) {
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    return f;
  };
  def.fields = {field("A000", db::FieldType::Text, 10), field("L000", db::FieldType::Long),
                field("I000", db::FieldType::Integer),  field("T001", db::FieldType::Text, 50),
                field("D001", db::FieldType::Double),   field("DT01", db::FieldType::Date),
                field("M001", db::FieldType::Memo)};
  db::IndexDef key;
  key.name = QStringLiteral("Key00");
  key.fields = {QStringLiteral("A000"), QStringLiteral("L000"), QStringLiteral("I000")};
  key.primary = true;
  key.unique = true;
  key.required = true;
  def.indexes = {key};
  return def;
}

Checksum tableSumEngine(const db::Database& d) {
  const db::QueryResult q = d.query(QString::fromLatin1(kTableSumSql));
  const QVariantList& v = q.rows.at(0);
  return {v[0].toLongLong(), v[1].toLongLong(), v[2].toLongLong(), v[3].toDouble()};
}

void addNewEngine(db::Recordset& rs, const Row& r) {
  rs.addNew();
  rs.setValue(QStringLiteral("A000"), r.a);
  rs.setValue(QStringLiteral("L000"), r.l);
  rs.setValue(QStringLiteral("I000"), r.i);
  rs.setValue(QStringLiteral("T001"), r.t);
  rs.setValue(QStringLiteral("D001"), r.d);
  rs.setValue(QStringLiteral("DT01"), r.dt);
  rs.setValue(QStringLiteral("M001"), r.memo);
  rs.update();
}

// A new file holding the benchmark table with these rows, closed again.
void fillEngine(const QString& path, const QString& password, const std::vector<Row>& rows) {
  db::Workspace ws;
  db::Database d = ws.createDatabase(path, password);
  d.createTable(benchTableDef());
  db::Recordset rs = d.openRecordset(QStringLiteral("Bench"));
  rs.setIndex(QStringLiteral("Key00"));
  for (const Row& r : rows) addNewEngine(rs, r);
  rs.close();
  d.close();
}

void addNewEngineAll(db::Workspace& ws, db::Database& d, const std::vector<Row>& rows) {
  db::Recordset rs = d.openRecordset(QStringLiteral("Bench"));
  rs.setIndex(QStringLiteral("Key00"));
  for (const Row& r : rows) addNewEngine(rs, r);
  ws.commitAll();
}

void seekEditEngine(db::Workspace& ws, db::Database& d, const std::vector<Row>& keys) {
  db::Recordset rs = d.openRecordset(QStringLiteral("Bench"));
  rs.setIndex(QStringLiteral("Key00"));
  const auto& texts = editedTexts();
  for (size_t k = 0; k < keys.size(); ++k) {
    const Row& r = keys[k];
    rs.seek(QStringLiteral("="), {r.a, r.l, r.i});
    if (rs.noMatch()) throw std::runtime_error("engine: key not found");
    rs.edit();
    const double d = rs.value(QStringLiteral("D001")).toDouble();
    rs.setValue(QStringLiteral("D001"), d + 1.0);
    rs.setValue(QStringLiteral("T001"), texts[k % texts.size()]);
    rs.update();
  }
  ws.commitAll();
}

Checksum walkEngine(db::Database& d) {
  Checksum sum;
  db::Recordset rs = d.openRecordset(QStringLiteral("Bench"));
  rs.setIndex(QStringLiteral("Key00"));
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    const QString a = rs.value(QStringLiteral("A000")).toString();
    const int l = rs.value(QStringLiteral("L000")).toInt();
    const int i = rs.value(QStringLiteral("I000")).toInt();
    const QString t = rs.value(QStringLiteral("T001")).toString();
    const double d = rs.value(QStringLiteral("D001")).toDouble();
    sum.add(a, l, i, t, d);
  }
  return sum;
}

// ---- cases --------------------------------------------------------------------------------

enum Case { kAddNew, kSeekEdit, kWalk, kCaseCount };
// kRaw: raw SQLCipher; kPlain: no key; kRawOnce: raw SQLCipher committing once at the end, in
// the writing cases only, for information.
enum Side { kEngine, kRaw, kPlain, kRawOnce, kSideCount };
constexpr int kRounds = 3;

struct Measure {
  std::vector<double> ms;
  double peakMiB = 0;
  double growthMiB = 0;
  Checksum sum;
  int keysDerived = 0;  // by the engine inside the timed part
};

struct Results {
  Measure m[kCaseCount][kSideCount];
  std::vector<double> reopenMs;
  int reopenKeysDerived = 0;
};

struct Env {
  QString dir;
  QString password;  // random per run
  Results results;
};

QString fileFor(const Env& env, const char* name) {
  const QString path = env.dir + QLatin1Char('/') + QString::fromLatin1(name);
  QFile::remove(path);
  return path;
}

// Runs the timed part once and records its time and peak memory, then the sums of what it
// read or left in the table.
template <typename Prepare, typename Work, typename Sum>
void runCase(benchmark::State& state, Measure& m, Prepare prepare, Work work, Sum sum) {
  for (auto _ : state) {
    const PeakMeter meter;
    auto opened = prepare();
    const int derived = db::keyDerivationCount();
    const auto start = Clock::now();
    work(*opened);
    const double ms = msSince(start);
    m.keysDerived += db::keyDerivationCount() - derived;
    state.SetIterationTime(ms / 1000.0);
    m.ms.push_back(ms);
    m.peakMiB = std::max(m.peakMiB, meter.peakMiB());
    m.growthMiB = std::max(m.growthMiB, meter.growthMiB());
    m.sum = sum(*opened);
  }
  state.counters["peak_MiB"] = m.peakMiB;
}

struct EngineOpen {
  db::Workspace ws;
  db::Database d;
};

std::unique_ptr<EngineOpen> openEngine(const QString& path, const QString& password) {
  auto e = std::make_unique<EngineOpen>();
  e->d = e->ws.openDatabase(path, false, false, password);
  return e;
}

void benchAddNewEngine(benchmark::State& state, Env& env) {
  const std::vector<Row> rows = rowsInInsertOrder(kWriteRows);
  const QString path = fileFor(env, "a_engine.mdb");
  fillEngine(path, env.password, {});
  runCase(
      state, env.results.m[kAddNew][kEngine], [&] { return openEngine(path, env.password); },
      [&](EngineOpen& e) { addNewEngineAll(e.ws, e.d, rows); },
      [](EngineOpen& e) { return tableSumEngine(e.d); });
}

// The raw work on SQLCipher with the passphrase, or on plain SQLite without it.
QByteArray passphraseOf(const Env& env, Side side) {
  return side == kPlain ? QByteArray() : env.password.toUtf8();
}

QString rawFile(const Env& env, const char* stem, Side side) {
  const char* suffix = side == kPlain ? "_plain.db" : side == kRawOnce ? "_once.db" : "_raw.db";
  return fileFor(env, (std::string(stem) + suffix).c_str());
}

RawBatch::Commits commitsOf(Side side) {
  return side == kRawOnce ? RawBatch::OnceAtTheEnd : RawBatch::ByTheEngineRule;
}

void benchAddNewRaw(benchmark::State& state, Env& env, Side side) {
  const std::vector<Row> rows = rowsInInsertOrder(kWriteRows);
  const QString path = rawFile(env, "a", side);
  const QByteArray passphrase = passphraseOf(env, side);
  {
    RawDb raw(path, passphrase);
    createRawTable(raw);
  }
  runCase(
      state, env.results.m[kAddNew][side],
      [&] { return std::make_unique<RawDb>(path, passphrase); },
      [&](RawDb& raw) { addNewRaw(raw, rows, commitsOf(side)); }, tableSumRaw);
}

void benchSeekEditEngine(benchmark::State& state, Env& env) {
  const QString path = fileFor(env, "b_engine.mdb");
  fillEngine(path, env.password, rowsInKeyOrder(kWriteRows));
  const std::vector<Row> keys = rowsInEditOrder(kWriteRows);
  runCase(
      state, env.results.m[kSeekEdit][kEngine], [&] { return openEngine(path, env.password); },
      [&](EngineOpen& e) { seekEditEngine(e.ws, e.d, keys); },
      [](EngineOpen& e) { return tableSumEngine(e.d); });
}

void benchSeekEditRaw(benchmark::State& state, Env& env, Side side) {
  const QString path = rawFile(env, "b", side);
  const QByteArray passphrase = passphraseOf(env, side);
  {
    RawDb raw(path, passphrase);
    fillRaw(raw, rowsInKeyOrder(kWriteRows));
  }
  const std::vector<Row> keys = rowsInEditOrder(kWriteRows);
  runCase(
      state, env.results.m[kSeekEdit][side],
      [&] { return std::make_unique<RawDb>(path, passphrase); },
      [&](RawDb& raw) { seekEditRaw(raw, keys, commitsOf(side)); }, tableSumRaw);
}

void benchWalkEngine(benchmark::State& state, Env& env) {
  const QString path = fileFor(env, "c_engine.mdb");
  fillEngine(path, env.password, rowsInKeyOrder(kWalkRows));
  Checksum read;
  runCase(
      state, env.results.m[kWalk][kEngine], [&] { return openEngine(path, env.password); },
      [&](EngineOpen& e) { read = walkEngine(e.d); }, [&](EngineOpen&) { return read; });
}

void benchWalkRaw(benchmark::State& state, Env& env, Side side) {
  const QString path = rawFile(env, "c", side);
  const QByteArray passphrase = passphraseOf(env, side);
  {
    RawDb raw(path, passphrase);
    fillRaw(raw, rowsInKeyOrder(kWalkRows));
  }
  Checksum read;
  runCase(
      state, env.results.m[kWalk][side], [&] { return std::make_unique<RawDb>(path, passphrase); },
      [&](RawDb& raw) { read = walkRaw(raw); }, [&](RawDb&) { return read; });
}

void benchReopen(benchmark::State& state, Env& env) {
  const QString path = fileFor(env, "reopen.mdb");
  fillEngine(path, env.password, rowsInKeyOrder(kReopenFileRows));
  for (auto _ : state) {
    db::Workspace ws;
    ws.openDatabase(path, false, false, env.password).close();
    double total = 0;
    const int derived = db::keyDerivationCount();
    for (int k = 0; k < kReopens; ++k) {
      const auto start = Clock::now();
      ws.openDatabase(path, false, false, env.password).close();
      const double ms = msSince(start);
      env.results.reopenMs.push_back(ms);
      total += ms;
    }
    env.results.reopenKeysDerived += db::keyDerivationCount() - derived;
    state.SetIterationTime(total / 1000.0);
  }
}

// ---- summary ------------------------------------------------------------------------------

using bench::median;

constexpr double kReopenGoalMs = 1.0;

void printRatio(const char* label, const char* reference, double ratio, const char* goal) {
  std::printf("%.3s engine / %s: %s\n", label, reference, bench::ratioText(ratio, goal).c_str());
}

// No goal: against plain SQLite the figure measures the processor's cipher as much as the engine.
void printInformationRatio(const char* label, const char* reference, double ratio) {
  std::printf("%.3s engine / %s: ratio %.2f (for information, no goal)\n", label, reference, ratio);
}

// Whether the sides compared in the summary ran.
bool complete(const Measure (&sides)[kSideCount]) {
  return !sides[kEngine].ms.empty() && !sides[kRaw].ms.empty() && !sides[kPlain].ms.empty();
}

// What the engine's commit rule costs, as information beside the goals: the raw work committed
// once at the end, against the engine and against the same work committed by the rule.
void printOnceAtTheEnd(const char* label, const Measure (&sides)[kSideCount]) {
  if (sides[kRawOnce].ms.empty()) return;
  const double once = median(sides[kRawOnce].ms);
  std::printf(
      "%.3s for information only, no goal: raw SQLCipher committing once at the end %.0f ms; "
      "engine / that %.2f; raw SQLCipher committing by the engine's rule / that %.2f\n",
      label, once, bench::ratio(median(sides[kEngine].ms), once),
      bench::ratio(median(sides[kRaw].ms), once));
}

// Prints the figures; false when the sides of a case did not end with the same data or the
// engine derived a key inside a timed part.
bool printSummary(const Results& r) {
  static const char* const labels[kCaseCount] = {"(a) addnew+update 200000 rows",
                                                 "(b) seek+edit+update 200000 rows",
                                                 "(c) walk 1000000 rows reading 5 fields"};
  std::printf("\n");
  for (int c = 0; c < kCaseCount; ++c) {
    if (!complete(r.m[c])) continue;
    const double em = median(r.m[c][kEngine].ms);
    const double wm = median(r.m[c][kRaw].ms);
    const double pm = median(r.m[c][kPlain].ms);
    std::printf(
        "%s: engine %.0f ms, raw SQLCipher %.0f ms, raw SQLite without encryption %.0f ms\n",
        labels[c], em, wm, pm);
    printRatio(labels[c], "raw SQLCipher", bench::ratio(em, wm), "1.5");
    printInformationRatio(labels[c], "raw SQLite", bench::ratio(em, pm));
    printOnceAtTheEnd(labels[c], r.m[c]);
  }
  if (!r.reopenMs.empty()) {
    const double m = median(r.reopenMs);
    std::printf("reopen of an already opened encrypted file: median %.3f ms over %zu\n", m,
                r.reopenMs.size());
    std::printf("reopen median / %.0f ms: %s\n", kReopenGoalMs,
                bench::ratioText(m / kReopenGoalMs, "1").c_str());
  }
  for (int c = 0; c < kCaseCount; ++c) {
    if (!complete(r.m[c])) continue;
    const Measure(&m)[kSideCount] = r.m[c];
    std::printf(
        "peak memory %.3s: engine %.1f MiB (+%.1f MiB during the case), raw SQLCipher %.1f MiB "
        "(+%.1f MiB), raw SQLite %.1f MiB (+%.1f MiB)\n",
        labels[c], m[kEngine].peakMiB, m[kEngine].growthMiB, m[kRaw].peakMiB, m[kRaw].growthMiB,
        m[kPlain].peakMiB, m[kPlain].growthMiB);
  }
  bool same = true;
  for (int c = 0; c < kCaseCount; ++c) {
    if (r.m[c][kEngine].keysDerived == 0) continue;
    same = false;
    std::printf("WARNING %.3s: the engine derived %d key(s) inside its timing\n", labels[c],
                r.m[c][kEngine].keysDerived);
  }
  if (r.reopenKeysDerived > 0) {
    same = false;
    std::printf("WARNING reopen: the engine derived %d key(s) inside its timing\n",
                r.reopenKeysDerived);
  }
  for (int c = 0; c < kCaseCount; ++c) {
    if (!complete(r.m[c])) continue;
    const Measure(&m)[kSideCount] = r.m[c];
    if (m[kEngine].sum == m[kRaw].sum && m[kEngine].sum == m[kPlain].sum) continue;
    same = false;
    std::printf(
        "WARNING %.3s: the sides differ (engine %lld rows, raw SQLCipher %lld, raw SQLite %lld)\n",
        labels[c], static_cast<long long>(m[kEngine].sum.rows),
        static_cast<long long>(m[kRaw].sum.rows), static_cast<long long>(m[kPlain].sum.rows));
  }
  for (int c = 0; c < kCaseCount; ++c) {
    const Measure(&m)[kSideCount] = r.m[c];
    if (m[kRawOnce].ms.empty() || m[kEngine].ms.empty() || m[kRawOnce].sum == m[kEngine].sum)
      continue;
    same = false;
    std::printf("WARNING %.3s: raw SQLCipher committing once differs (%lld rows, engine %lld)\n",
                labels[c], static_cast<long long>(m[kRawOnce].sum.rows),
                static_cast<long long>(m[kEngine].sum.rows));
  }
  return same;
}

using CaseFn = std::function<void(benchmark::State&)>;

void registerCase(const std::string& name, CaseFn fn) {
  benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& s) { fn(s); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

// Every case's sides in each round, each side going first in turn; Google Benchmark runs them
// in the order registered.
void registerRounds(Env& env) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string of = "/round:" + std::to_string(round + 1);
    const auto side = [&](const char* name, CaseFn fn) {
      return [name = name + of, fn] { registerCase(name, fn); };
    };
    const auto raw = [&](void (*fn)(benchmark::State&, Env&, Side), Side s) {
      return [&env, fn, s](benchmark::State& state) { fn(state, env, s); };
    };
    bench::inTurn(
        round,
        side("a_addnew_update/engine", [&](benchmark::State& s) { benchAddNewEngine(s, env); }),
        side("a_addnew_update/raw", raw(benchAddNewRaw, kRaw)),
        side("a_addnew_update/plain", raw(benchAddNewRaw, kPlain)),
        side("a_addnew_update/raw_once", raw(benchAddNewRaw, kRawOnce)));
    bench::inTurn(round,
                  side("b_seek_edit_update/engine",
                       [&](benchmark::State& s) { benchSeekEditEngine(s, env); }),
                  side("b_seek_edit_update/raw", raw(benchSeekEditRaw, kRaw)),
                  side("b_seek_edit_update/plain", raw(benchSeekEditRaw, kPlain)),
                  side("b_seek_edit_update/raw_once", raw(benchSeekEditRaw, kRawOnce)));
    bench::inTurn(
        round,
        side("c_walk_5_fields/engine", [&](benchmark::State& s) { benchWalkEngine(s, env); }),
        side("c_walk_5_fields/raw", raw(benchWalkRaw, kRaw)),
        side("c_walk_5_fields/plain", raw(benchWalkRaw, kPlain)));
    side("reopen_x200/engine", [&](benchmark::State& s) { benchReopen(s, env); })();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const QTemporaryDir tmp;
  if (!tmp.isValid()) {
    std::fprintf(stderr, "cannot create a temporary folder\n");
    return 1;
  }
  Env env;
  env.dir = tmp.path();
  env.password = QString::number(QRandomGenerator::system()->generate64(), 36);

  registerRounds(env);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    benchmark::RunSpecifiedBenchmarks();
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "engine error %d: %s\n", e.number(), qPrintable(e.description()));
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return bench::exitStatus(printSummary(env.results));
}
