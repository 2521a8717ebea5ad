// The general hierarchy update (M200Mnt, as the standard revision calls it) applying a
// breakdown-table file of 20,000 nodes (200 top nodes of 99 child nodes each, 4 detail rows a
// node) to a standard file that holds the previous delivery of half of its top nodes, against
// raw SQLCipher writing the same rows, read from the same update file, committed as the engine
// commits: the replaced top nodes go with their subtrees, every node comes in under a new id, and
// the detail rows of each node replace the node's installed ones under new codes. Prints the
// medians of the times, their ratio and the peak resident memory of both sides at a fifth of the
// size and at the full size: ours must not grow beyond the page cache that both sides fill alike.

#include "hierarchy_core/m200mnt.h"

#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "sample/databases.h"
#include "sample/files.h"
#include "sample/hierarchy.h"
#include "sample/tables.h"

#include "goal.h"
#include "peak_meter.h"
#include "raw_sqlite.h"
#include "rounds.h"
#include "summary.h"
#include "timing.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::msSince;
using Rows = std::vector<QVariantList>;
// VQM_BENCH_ITEMS (nodes, default 20,000) makes it smaller, for a profile.
const int kNodes = qEnvironmentVariableIsSet("VQM_BENCH_ITEMS")
                       ? qEnvironmentVariableIntValue("VQM_BENCH_ITEMS")
                       : 20'000;
constexpr int kChildren = 99;  // child nodes below each top node
constexpr int kFirstSource = 20000;
constexpr int kRounds = 3;
constexpr int kStandardRevision = 101;
// The day serial of 2100-01-01: the installed detail rows valid before it are replaced.
constexpr int kOpenEnd = 73051;

sample::Passwords passwords() {
  sample::Passwords p;
  for (const QString& key : sample::passwordKeys()) p[key] = QStringLiteral("bench-") + key;
  return p;
}

QString password(const char* letter) {
  return sample::passwordOf(passwords(), QLatin1String(letter));
}

QString code(int serial, int branch) {
  return QStringLiteral("AZ0%1%2")
      .arg(serial, 20, 10, QLatin1Char('0'))
      .arg(branch, 4, 10, QLatin1Char('0'));
}

// The maker's ids of top node t and of its child c (1 to 99).
qint32 sourceId(int t, int c = 0) { return kFirstSource + t * (kChildren + 1) + c; }

// A delivery of the breakdown hierarchy: top nodes [0, tops), each with its children and
// every node with two items of two rows. The update file holds it under the maker's ids; an
// installed one under the ids a former update gave it (from 10000, in the order of the walk),
// its detail rows still owned by the maker's ids, as the update leaves them.
struct Delivery {
  Rows nodes;
  Rows details;
};

Delivery delivery(int tops, bool installed) {
  Delivery d;
  int k = 0;
  auto addDetails = [&](qint32 owner) {
    for (int item = 0; item < 2; ++item) {
      for (int row = 0; row < 2; ++row) {
        QVariantList r = sample::detail(0, code(2 * k + item + 1, 0), QString(),
                                        sample::day(2024, 4, 1), sample::day(2099, 12, 31), row);
        r[2] = QString::number(owner);
        d.details.push_back(r);
      }
    }
    ++k;
  };
  for (int t = 0; t < tops; ++t) {
    const qint32 top = installed ? 10000 + k : sourceId(t);
    d.nodes.push_back(sample::node(0, top, 7, t + 1, QStringLiteral("工種%1").arg(t)));
    addDetails(sourceId(t));
    for (int c = 1; c <= kChildren; ++c) {
      const qint32 id = installed ? 10000 + k : sourceId(t, c);
      d.nodes.push_back(sample::node(0, id, top, c, QStringLiteral("細目%1-%2").arg(t).arg(c)));
      addDetails(sourceId(t, c));
    }
  }
  return d;
}

db::TableDef described(db::TableDef def, const QString& title) {
  return sample::describedTable(std::move(def), sample::kInstalledUpdate, 1, title);
}

// Both pairs of the kind; it reads and writes the user-side pair (T246, T244).
void addKindTables(db::Database& d, const Delivery& rows) {
  for (const char* side : {"T1", "T2"}) {
    d.createTable(
        described(sample::hierarchyTableDef(QLatin1String(side) + "46"), QStringLiteral("内訳表")));
    d.createTable(described(sample::detailTableDef(QLatin1String(side) + "44"),
                            QStringLiteral("内訳表明細")));
  }
  sample::addRows(d, QStringLiteral("T246"), rows.nodes);
  sample::addRows(d, QStringLiteral("T244"), rows.details);
}

void withFile(const QString& file, const QString& pw, const std::function<void(db::Database&)>& f) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, pw);
  f(d);
  ws.close();
}

// The files of one size: the masters every round copies, and the round's copies.
struct Files {
  explicit Files(const QString& folder)
      : app(folder + QStringLiteral("/Sys")),
        update(folder + QStringLiteral("/基礎単価改訂01.mdb")),
        standard(folder + QStringLiteral("/master標準.mdb")),
        user(folder + QStringLiteral("/masterﾕｰｻﾞｰ.mdb")),
        engineStd(folder + QStringLiteral("/data/vq標準.mdb")),
        engineUser(folder + QStringLiteral("/data/vqﾕｰｻﾞｰ.mdb")),
        rawStd(folder + QStringLiteral("/raw標準.mdb")),
        link(folder + QStringLiteral("/LINK/VQLINK.MDB")) {}
  QString app, update, standard, user, engineStd, engineUser, rawStd, link;
};

Files makeFiles(const QString& folder, int nodes) {
  const Files f(folder);
  for (const QString& d : {f.app, folder + QStringLiteral("/data")}) QDir().mkpath(d);
  sample::writePasswords(f.app + QStringLiteral("/passwords.conf"), passwords());
  sample::createLogDb(f.app + QStringLiteral("/Vqm.Mdb"), password("S"));
  const int tops = nodes / (kChildren + 1);
  sample::createDatabase(f.update, password("B"),
                         {sample::dataTableDef(), sample::dataLockTableDef()});
  withFile(f.update, password("B"), [&](db::Database& d) {
    sample::addRows(d, QStringLiteral("Data"),
                    {{QStringLiteral("書出_内訳表_標準"), QString(), sample::kDataVersion,
                      QStringLiteral("内訳表")}});
    addKindTables(d, delivery(tops, false));
  });
  sample::createStandardFile(f.standard, password("B"));
  withFile(f.standard, password("B"),
           [&](db::Database& d) { addKindTables(d, delivery(tops / 2, true)); });
  sample::createUserFile(f.user, password("C"));
  withFile(f.user, password("C"), [&](db::Database& d) { addKindTables(d, {}); });
  return f;
}

// --- the reference ---------------------------------------------------------------------------

struct Raw {
  sqlite3* h = nullptr;
  RawBatch* batch = nullptr;  // while the update runs
  sqlite3_stmt* sameName = nullptr;
  sqlite3_stmt* subtree = nullptr;
  sqlite3_stmt* dropNode = nullptr;
  sqlite3_stmt* children = nullptr;
  sqlite3_stmt* lastOrder = nullptr;
  sqlite3_stmt* addNode = nullptr;
  sqlite3_stmt* clearNode = nullptr;
  sqlite3_stmt* addDetail = nullptr;
  std::map<qint32, qint32> replacedOrder;  // maker's id -> order of the node it replaces
  qint32 nextId = 0;

  qint64 one(const char* sql) {
    sqlite3_stmt* s = prepare(h, sql);
    check(sqlite3_step(s), h, sql);
    const qint64 v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
  }
};

struct SourceNode {
  qint32 id;
  qint32 order;
};

// The same-named installed top nodes go with everything below them; the update's node takes
// the order of the first.
void rawMatchNames(Raw& r) {
  sqlite3_stmt* tops = prepare(r.h,
                               "SELECT L001, M010 FROM upd.T246 WHERE L000 = 0 AND L002 = 7 AND "
                               "L004 = 0 ORDER BY L003, L001, D000, D001");
  while (sqlite3_step(tops) == SQLITE_ROW) {
    const qint32 src = sqlite3_column_int(tops, 0);
    sqlite3_bind_value(r.sameName, 1, sqlite3_column_value(tops, 1));
    std::vector<std::pair<qint32, qint32>> matches;
    while (sqlite3_step(r.sameName) == SQLITE_ROW) {
      matches.emplace_back(sqlite3_column_int(r.sameName, 0), sqlite3_column_int(r.sameName, 1));
    }
    sqlite3_reset(r.sameName);
    for (const auto& [id, order] : matches) {
      // The subtree level by level, each level found on the parent index.
      std::vector<qint32> ids{id};
      for (std::size_t i = 0; i < ids.size(); ++i) {
        sqlite3_bind_int(r.subtree, 1, ids[i]);
        while (sqlite3_step(r.subtree) == SQLITE_ROW) {
          ids.push_back(sqlite3_column_int(r.subtree, 0));
        }
        sqlite3_reset(r.subtree);
      }
      for (const qint32 gone : ids) {
        sqlite3_bind_int(r.dropNode, 1, gone);
        check(sqlite3_step(r.dropNode), r.h, "delete node");
        sqlite3_reset(r.dropNode);
        r.batch->afterWrite();
      }
      r.replacedOrder.emplace(src, order);
    }
  }
  sqlite3_finalize(tops);
}

// Depth first, as the walk goes: a node, then the nodes below it.
void rawCopy(Raw& r, qint32 srcParent, qint32 tgtParent) {
  std::vector<std::vector<sqlite3_value*>> rows;
  sqlite3_bind_int(r.children, 1, srcParent);
  while (sqlite3_step(r.children) == SQLITE_ROW) {
    std::vector<sqlite3_value*> row;
    for (int c = 0; c < 6; ++c)
      row.push_back(sqlite3_value_dup(sqlite3_column_value(r.children, c)));
    rows.push_back(row);
  }
  sqlite3_reset(r.children);
  for (const auto& row : rows) {
    const qint32 src = sqlite3_value_int(row[0]);
    const qint32 id = r.nextId++;
    qint32 order = sqlite3_value_int(row[1]);
    if (tgtParent < 10000) {
      const auto replaced = r.replacedOrder.find(src);
      if (replaced != r.replacedOrder.end()) {
        order = replaced->second;
      } else {
        sqlite3_bind_int(r.lastOrder, 1, tgtParent);
        order =
            sqlite3_step(r.lastOrder) == SQLITE_ROW ? sqlite3_column_int(r.lastOrder, 0) + 1 : 1;
        sqlite3_reset(r.lastOrder);
      }
    }
    sqlite3_bind_int(r.addNode, 1, id);
    sqlite3_bind_int(r.addNode, 2, tgtParent);
    sqlite3_bind_int(r.addNode, 3, order);
    for (int c = 2; c < 6; ++c) sqlite3_bind_value(r.addNode, c + 2, row[c]);
    check(sqlite3_step(r.addNode), r.h, "insert node");
    sqlite3_reset(r.addNode);
    r.batch->afterWrite();
    rawCopy(r, src, id);
  }
  for (const auto& row : rows) {
    for (sqlite3_value* v : row) sqlite3_value_free(v);
  }
}

// Per node of the update's detail rows: the node's installed rows valid before 2100 go, and
// its rows come in, each item under the next free serial.
void rawDetails(Raw& r) {
  sqlite3_stmt* rows = prepare(r.h,
                               "SELECT A004, A000, L003, D000, D001, I000, M900 FROM upd.T244 "
                               "WHERE L000 = 0 ORDER BY A004, A000, L003");
  qint64 serial = 0;
  {
    sqlite3_stmt* s = prepare(r.h,
                              "SELECT A000 FROM main.T244 WHERE L000 = 0 AND A000 <= "
                              "'AZ099999999999999999999' ORDER BY A000 DESC LIMIT 1");
    if (sqlite3_step(s) == SQLITE_ROW) {
      const std::string found = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      if (found.rfind("AZ0", 0) == 0) serial = std::stoll(found.substr(3, 20));
    }
    sqlite3_finalize(s);
  }
  std::string node;
  std::string stem;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    const std::string owner = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
    const std::string a000 = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
    if (owner != node) {
      node = owner;
      stem.clear();
      sqlite3_bind_text(r.clearNode, 1, owner.data(), static_cast<int>(owner.size()),
                        SQLITE_TRANSIENT);
      check(sqlite3_step(r.clearNode), r.h, "clear node");
      sqlite3_reset(r.clearNode);
      r.batch->afterWrite();
    }
    if (a000.substr(0, 23) != stem) {
      stem = a000.substr(0, 23);
      ++serial;
    }
    const std::string newCode =
        code(static_cast<int>(serial), std::stoi(a000.substr(23))).toStdString();
    sqlite3_bind_text(r.addDetail, 1, newCode.data(), static_cast<int>(newCode.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_value(r.addDetail, 2, sqlite3_column_value(rows, 0));
    for (int c = 2; c < 7; ++c)
      sqlite3_bind_value(r.addDetail, c + 1, sqlite3_column_value(rows, c));
    check(sqlite3_step(r.addDetail), r.h, "insert detail");
    sqlite3_reset(r.addDetail);
    r.batch->afterWrite();
  }
  sqlite3_finalize(rows);
}

// The files opened and keyed, and a page of each read, before the timing.
Raw rawOpen(const QString& standard, const QString& update) {
  Raw r;
  r.h = openKeyed(QFile::encodeName(standard).toStdString(), password("B").toStdString(),
                  {{QFile::encodeName(update).toStdString(), password("B").toStdString(), "upd"}});
  return r;
}

void rawApply(Raw& r) {
  RawBatch batch(r.h);
  r.batch = &batch;
  r.sameName = prepare(r.h,
                       "SELECT L001, L003 FROM main.T246 WHERE L000 = 0 AND L002 = 7 AND L004 = 0 "
                       "AND M010 = ? ORDER BY L003, L001, D000, D001");
  r.subtree = prepare(r.h, "SELECT L001 FROM main.T246 WHERE L000 = 0 AND L002 = ?");
  r.dropNode = prepare(r.h, "DELETE FROM main.T246 WHERE L000 = 0 AND L001 = ?");
  r.children = prepare(r.h,
                       "SELECT L001, L003, D000, D001, M010, M900 FROM upd.T246 WHERE L000 = 0 "
                       "AND L002 = ? AND L004 = 0 ORDER BY L003, L001, D000, D001");
  r.lastOrder = prepare(r.h,
                        "SELECT L003 FROM main.T246 WHERE L000 = 0 AND L002 = ? AND L004 = 0 "
                        "ORDER BY L003 DESC LIMIT 1");
  r.addNode = prepare(r.h,
                      "INSERT INTO main.T246 (L000, L001, L002, L003, L004, D000, D001, M010, "
                      "M900) VALUES (0, ?1, ?2, ?3, 0, ?4, ?5, ?6, ?7)");
  r.clearNode = prepare(r.h, ("DELETE FROM main.T244 WHERE L000 = 0 AND A004 = ? AND D000 < " +
                              std::to_string(kOpenEnd) + " AND D001 < " + std::to_string(kOpenEnd))
                                 .c_str());
  r.addDetail = prepare(r.h,
                        "INSERT INTO main.T244 (L000, A000, A004, L003, D000, D001, I000, M900) "
                        "VALUES (0, ?1, ?2, ?3, ?4, ?5, ?6, coalesce(?7, ''))");
  rawMatchNames(r);
  r.nextId = static_cast<qint32>(std::max<qint64>(
      r.one("SELECT coalesce(max(L001), 0) + 1 FROM main.T246 WHERE L000 = 0"), 10000));
  rawCopy(r, 7, 7);
  rawDetails(r);
  for (sqlite3_stmt* s : {r.sameName, r.subtree, r.dropNode, r.children, r.lastOrder, r.addNode,
                          r.clearNode, r.addDetail}) {
    sqlite3_finalize(s);
  }
  batch.commit();
  r.batch = nullptr;
}

// A side's time and peak resident memory.
struct Run {
  double ms = 0;
  double peakMiB = 0;
  double growthMiB = 0;
};

Run rawRound(const Files& f) {
  Raw r = rawOpen(f.rawStd, f.update);
  Run run;
  const bench::PeakMeter meter;
  const auto start = Clock::now();
  rawApply(r);
  run.ms = msSince(start);
  run.peakMiB = meter.peakMiB();
  run.growthMiB = meter.growthMiB();
  sqlite3_close(r.h);
  return run;
}

// --- our side --------------------------------------------------------------------------------

void openSlot(const QString& file, int slot) {
  int err = 0;
  QString msg;
  vqm::dbopen(file, slot, false, err, false, msg);
  if (err != 0) throw std::runtime_error(file.toStdString() + ": " + msg.toStdString());
}

// The state the revision leaves for the hierarchy update: the maintenance log in slot 19 and
// the standard and user files open; every key derived once already.
void prepareRun(const Files& f) {
  vqm::resetProcessState();
  vqm::ProcessState& s = vqm::g();
  s.strAppPath = f.app;
  s.strLogDir = f.app;
  openSlot(f.app + QStringLiteral("/Vqm.Mdb"), vqm::slotLog);
  int err = 0;
  QString msg;
  vqm::rsopen(QStringLiteral("T000"), vqm::slotLog, vqm::slotLog, err, false, msg);
  if (err != 0) throw std::runtime_error("the maintenance log does not open: " + msg.toStdString());
  openSlot(f.engineStd, vqm::slotStd);
  openSlot(f.engineUser, vqm::slotUser);
  // The update file's key, as any earlier file of its password leaves it.
  openSlot(f.update, vqm::slotUpdStd);
  vqm::dbclose(vqm::slotUpdStd, err, false, msg);
}

Run engineRound(const Files& f) {
  prepareRun(f);
  Run r;
  const int derived = db::keyDerivationCount();
  const bench::PeakMeter meter;
  const auto start = Clock::now();
  QString other = f.engineUser;
  QString target = f.engineStd;
  QString link = f.link;
  int kindPos = 0;
  const int result = vqm::M200Mnt(f.update, other, target, link, kindPos, 0, kStandardRevision);
  vqm::g().workspace->commitAll();
  r.ms = msSince(start);
  r.peakMiB = meter.peakMiB();
  r.growthMiB = meter.growthMiB();
  if (db::keyDerivationCount() != derived) {
    throw std::runtime_error("the update derived a key inside its timing");
  }
  const int err = vqm::g().intMainteErr;
  vqm::resetProcessState();
  if (result != 0 || err != 0) {
    throw std::runtime_error("the update failed (intMainteErr " + std::to_string(err) +
                             "; see the maintenance log)");
  }
  return r;
}

// Rows and sums of both tables, with ids, orders and codes paired: both sides must agree.
QString summary(const QString& path) {
  return summaryOf(path, password("B"),
                   QStringLiteral("SELECT count(*), sum(L001), sum(L002), sum(L003), "
                                  "sum(L001 * L003), sum(L001 * L002), sum(L004), "
                                  "sum(D000), sum(D001), sum(length(M010)), count(M900) "
                                  "FROM T246")) +
         QLatin1Char(' ') +
         summaryOf(path, password("B"),
                   QStringLiteral("SELECT count(*), sum(CAST(substr(A000, 4, 20) AS INTEGER)), "
                                  "sum(CAST(substr(A000, 4, 20) AS INTEGER) * CAST(A004 AS "
                                  "INTEGER)), sum(CAST(substr(A000, 24) AS INTEGER)), "
                                  "sum(L003), sum(D000), sum(D001), sum(I000), count(M900), "
                                  "sum(length(M900)) FROM T244"));
}

struct Result {
  std::vector<Run> engine;
  std::vector<Run> raw;
  bool same = true;
};

double medianOf(const std::vector<Run>& runs, double Run::*field) {
  std::vector<double> v;
  for (const Run& r : runs) v.push_back(r.*field);
  return bench::median(v);
}

Result measure(int nodes, int rounds) {
  QTemporaryDir dir;
  const Files f = makeFiles(dir.path(), nodes);
  summary(f.standard);
  Result r;
  for (int round = 0; round < rounds; ++round) {
    bench::freshCopy(f.standard, f.engineStd);
    bench::freshCopy(f.user, f.engineUser);
    bench::freshCopy(f.standard, f.rawStd);
    bench::inTurn(
        round, [&] { r.raw.push_back(rawRound(f)); }, [&] { r.engine.push_back(engineRound(f)); });
    const QString engineRows = summary(f.engineStd);
    const QString rawRows = summary(f.rawStd);
    if (engineRows != rawRows) {
      std::printf("the sides differ at %d nodes: engine %s, raw %s\n", nodes,
                  qPrintable(engineRows), qPrintable(rawRows));
      r.same = false;
    }
  }
  return r;
}

}  // namespace

int main() {
  const int small = kNodes / 5;
  Result s;
  Result b;
  try {
    s = measure(small, 1);
    b = measure(kNodes, kRounds);
  } catch (const std::exception& e) {
    std::printf("hierarchy update: %s\n", e.what());
    return 1;
  }
  const double engine = medianOf(b.engine, &Run::ms);
  const double raw = medianOf(b.raw, &Run::ms);
  std::printf(
      "hierarchy update: %d nodes with %d detail rows (half of them replacing the installed "
      "ones): M200Mnt %.0f ms, raw SQLCipher %.0f ms (medians of %d rounds)\n",
      kNodes, 4 * kNodes, engine, raw, kRounds);
  std::printf("hierarchy update M200Mnt / raw SQLCipher: %s\n",
              bench::ratioText(engine / raw, "3.0").c_str());
  for (const auto& [nodes, r] : {std::pair{small, &s}, std::pair{kNodes, &b}}) {
    std::printf("peak memory at %d nodes: M200Mnt %.1f MiB (rose %.1f), raw %.1f MiB (rose %.1f)\n",
                nodes, medianOf(r->engine, &Run::peakMiB), medianOf(r->engine, &Run::growthMiB),
                medianOf(r->raw, &Run::peakMiB), medianOf(r->raw, &Run::growthMiB));
  }
  // Both sides fill the same page cache with the pages of the files (up to 64 MiB a file),
  // which grows with the files up to that bound: what must stay flat is what our side holds
  // beyond the reference, at least 1 MiB counted.
  auto own = [](const Result& r) {
    return std::max(medianOf(r.engine, &Run::peakMiB) - medianOf(r.raw, &Run::peakMiB), 1.0);
  };
  std::printf("peak memory at %d / %d nodes: M200Mnt ratio %.2f, raw SQLCipher ratio %.2f\n",
              kNodes, small, medianOf(b.engine, &Run::peakMiB) / medianOf(s.engine, &Run::peakMiB),
              medianOf(b.raw, &Run::peakMiB) / medianOf(s.raw, &Run::peakMiB));
  std::printf("memory of M200Mnt beyond the reference's at %d / %d nodes (%.1f / %.1f MiB): %s\n",
              kNodes, small, own(b), own(s), bench::ratioText(own(b) / own(s), "1.2").c_str());
  return bench::exitStatus(s.same && b.same);
}
