// The archive writer and reader against gzip and a copy on the same files, in one run:
// (a) a 64 MiB unencrypted database of coded rows with Japanese names, which compresses,
//     added to an archive by our writer and compressed by `gzip -6`, then extracted by our
//     reader and by `gzip -d`;
// (b) a 64 MiB encrypted database, which does not compress, added to an archive by our writer
//     and copied by `dd conv=fdatasync`: our writer makes its archive durable before renaming
//     it into place, so the reference is a copy that is on the disk when it ends, not one
//     that may still sit in the page cache;
// (c) 8 MiB of CSV text, the rows of the sample installation's unit-price tables numbered on
//     (CP932, CRLF), added by our writer and by `jlha` (-lh5-), for the compressed sizes;
// (d) the same for 8 MiB of which the first 300 KiB are random bytes and the rest that text.
// Both databases are built by the project's own table-database engine before the timed
// parts; the page cache holds every input, and sync() runs before each timed part. Our writer
// and reader sync what they write before they end and put it in place by a rename that they make
// durable with a sync of the folder, so the other programs' time includes the sync of their
// output and the same rename and folder sync. Every archive and copy is extracted or read back
// outside the timing and compared with its input. The timed cases (a) and (b) run in three rounds,
// the sides taking turns at going first, and compare medians; the sizes of (c) and (d) are taken
// once.

#include "goal.h"
#include "item_rows.h"
#include "peak_meter.h"
#include "rounds.h"
#include "timing.h"

#include "db/db.h"
#include "lha/lha.h"
#include "text/cp932.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr qint64 kDatabaseBytes = qint64{64} << 20;
constexpr int kRounds = 3;

using bench::Clock;
using bench::msSince;

// ---- peak memory --------------------------------------------------------------------------

using bench::PeakMeter;

// ---- the other programs -------------------------------------------------------------------

struct ChildRun {
  double ms = 0;
  double peakMiB = 0;
};

// The peak resident size of a running process (its own, not what it inherited).
long childPeakKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Runs a program with stdout into a file (when given) and waits; its time, and its peak
// memory sampled every millisecond from beside (wait4's figure would include this process,
// which the child started as a copy of).
ChildRun runChild(const std::vector<std::string>& args, const QString& stdoutFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const QByteArray out = QFile::encodeName(stdoutFile);
  if (!stdoutFile.isEmpty()) {
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const auto start = Clock::now();
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  std::atomic<bool> done = false;
  std::atomic<long> peakKb = 0;
  std::thread sampler([&] {
    while (!done) {
      peakKb = std::max(peakKb.load(), childPeakKb(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int status = 0;
  waitpid(pid, &status, 0);
  ChildRun r;
  r.ms = msSince(start);
  done = true;
  sampler.join();
  r.peakMiB = peakKb / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return r;
}

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// ---- the databases ------------------------------------------------------------------------

// ---- the text -----------------------------------------------------------------------------

constexpr qint64 kTextBytes = qint64{8} << 20;

// The rows of the sample installation's code-14 and code-16 tables as a table export writes
// them, numbered on: items (number, item code of a head, a 20-digit serial and a 4-digit
// branch, a short code, name, dates, flags, price) and now and then a rate (group, number,
// dates, name, price), with the sample's names and prices a little varied.
QByteArray csvText() {
  struct Named {
    const char16_t* name;
    int price;
  };
  static const std::array<Named, 4> items = {{{u"土工 掘削 ﾊﾞｯｸﾎｳ", 1250},
                                              {u"土工 埋戻し", 980},
                                              {u"ｺﾝｸﾘｰﾄ打設", 15400},
                                              {u"型枠 設置", 6200}}};
  static const std::array<Named, 3> rates = {
      {{u"普通作業員", 21000}, {u"特殊作業員", 25000}, {u"土木一般世話役", 27000}}};
  static const std::array<const char*, 3> dates = {"2024/04/01", "2024/05/01", "2024/06/01"};
  QRandomGenerator rng(20240516);
  auto vary = [&](int price, int step, int spread) {
    return price + step * (static_cast<int>(rng.bounded(2 * spread + 1)) - spread);
  };
  QByteArray text;
  for (int no = 1; text.size() < kTextBytes; ++no) {
    const Named& item = items[rng.bounded(4)];
    const QString date = QLatin1String(dates[rng.bounded(3)]);
    text += text::toCp932(QStringLiteral("%1,\"T14%2%3\",\"%4\",\"%5\",%6,2099/12/31,%6,0,0,%7\r\n")
                              .arg(no)
                              .arg(no, 20, 10, QChar(u'0'))
                              .arg(1, 4, 10, QChar(u'0'))
                              .arg(1000 + no)
                              .arg(QString::fromUtf16(item.name), date)
                              .arg(vary(item.price, 10, 5)));
    if (rng.bounded(3) == 0) {
      const Named& rate = rates[rng.bounded(3)];
      text += text::toCp932(QStringLiteral("%1,%2,%3,2099/12/31,\"%4\",%5\r\n")
                                .arg(1 + no % 7)
                                .arg(no)
                                .arg(date, QString::fromUtf16(rate.name))
                                .arg(vary(rate.price, 100, 3)));
    }
  }
  text.truncate(kTextBytes);
  return text;
}

// The mixed input: random bytes (as an encrypted part looks) longer than the writer's first
// look at a file, then the same text, as long as the text input in all.
constexpr qint64 kMixedRandomBytes = qint64{300} << 10;

QByteArray mixedText(const QByteArray& text) {
  QByteArray mixed(kMixedRandomBytes, Qt::Uninitialized);
  QRandomGenerator rng(20240517);
  rng.fillRange(reinterpret_cast<quint32*>(mixed.data()), mixed.size() / 4);
  return mixed + text.left(kTextBytes - kMixedRandomBytes);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write the text input");
  }
}

bool sameFiles(const QString& a, const QString& b) {
  QFile fa(a), fb(b);
  if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
  if (fa.size() != fb.size()) return false;
  while (!fa.atEnd()) {
    if (fa.read(1 << 20) != fb.read(1 << 20)) return false;
  }
  return true;
}

// ---- cases --------------------------------------------------------------------------------

enum Case { kCompress, kExtract, kStore, kText, kMixed, kCaseCount };
enum Side { kOurs, kReference, kSideCount };

struct Measure {
  std::vector<double> ms;
  double peakMiB = 0;
  double growthMiB = 0;
};

struct Env {
  QString dir;
  QString plain;      // unencrypted database
  QString encrypted;  // encrypted database
  QString text;       // CSV text
  QString mixed;      // random bytes, then CSV text
  Measure m[kCaseCount][kSideCount];
  qint64 oursCompressed = 0;
  qint64 gzipCompressed = 0;
  // Per case: the compressed sizes of the text inputs, ours and jlha's, and our method.
  qint64 oursSize[kCaseCount] = {};
  qint64 jlhaSize[kCaseCount] = {};
  QString oursMethod[kCaseCount];
  QString storedMethod;
  bool verified = true;

  QString file(const char* name) const { return dir + QLatin1Char('/') + QString::fromUtf8(name); }
};

void record(benchmark::State& state, Measure& m, double ms, double peakMiB, double growthMiB) {
  state.SetIterationTime(ms / 1000.0);
  m.ms.push_back(ms);
  m.peakMiB = std::max(m.peakMiB, peakMiB);
  m.growthMiB = std::max(m.growthMiB, growthMiB);
  state.counters["peak_MiB"] = m.peakMiB;
}

// Our side: a fresh archive of the file, timed with its peak memory.
void addOurs(benchmark::State& state, Env& env, Measure& m, const QString& source,
             const QString& archive) {
  for (auto _ : state) {
    QFile::remove(archive);
    sync();
    const PeakMeter meter;
    const auto start = Clock::now();
    lha::addFile(archive, source);
    record(state, m, msSince(start), meter.peakMiB(), meter.growthMiB());
  }
  (void)env;
}

// Whether an output sits on the disk when its side ends: ours does.
enum class Durable { Already, SyncIt };

// Where the other program writes its output: ours, too, writes each file under a name of its
// own and renames it into place once it is on the disk, and syncs the folder so that the name
// is on the disk as well.
// Its extension kept, which jlha would otherwise add.
QString partOf(const QString& output) {
  const QFileInfo info(output);
  return info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral(".part.") +
         info.suffix();
}

// The other program's side: its output removed, then the program timed with its peak memory,
// with the sync of its output when the program leaves it in the page cache, as ours never does,
// and its output put in place as ours is. The program writes partOf(output), on its standard
// output where toStdout.
void runOther(benchmark::State& state, Measure& m, const QString& output,
              const std::vector<std::string>& args, Durable durable, bool toStdout = false) {
  const QString part = partOf(output);
  for (auto _ : state) {
    QFile::remove(output);
    QFile::remove(part);
    sync();
    const auto start = Clock::now();
    const ChildRun r = runChild(args, toStdout ? part : QString());
    if (durable == Durable::SyncIt) bench::syncFile(part);
    bench::renameDurably(part, output);
    record(state, m, msSince(start), r.peakMiB, r.peakMiB);
  }
}

// An archive's one file, extracted by our reader outside the timing, against its input.
bool extractsTo(const Env& env, const QString& archive, const QString& input) {
  const QString folder = env.file("check");
  QDir(folder).removeRecursively();
  // By content: jlha keeps the name's bytes as they are on this system, not in CP932.
  const bool same = lha::extract(archive, folder) == 1 &&
                    sameFiles(QDir(folder).entryInfoList(QDir::Files).value(0).filePath(), input);
  QDir(folder).removeRecursively();
  if (!same) {
    std::printf("WARNING: %s does not extract to %s\n", qPrintable(archive), qPrintable(input));
  }
  return same;
}

void compressOurs(benchmark::State& state, Env& env) {
  addOurs(state, env, env.m[kCompress][kOurs], env.plain, env.file("plain.lzh"));
  env.oursCompressed = lha::list(env.file("plain.lzh")).at(0).compressedSize;
}

void compressGzip(benchmark::State& state, Env& env) {
  runOther(state, env.m[kCompress][kReference], env.file("plain.gz"),
           {"gzip", "-6", "-c", local(env.plain)}, Durable::SyncIt, true);
  env.gzipCompressed = QFileInfo(env.file("plain.gz")).size();
}

void extractOurs(benchmark::State& state, Env& env) {
  const QString out = env.file("ours");
  for (auto _ : state) {
    QDir(out).removeRecursively();
    sync();
    const PeakMeter meter;
    const auto start = Clock::now();
    lha::extract(env.file("plain.lzh"), out);
    record(state, env.m[kExtract][kOurs], msSince(start), meter.peakMiB(), meter.growthMiB());
  }
  env.verified &= sameFiles(out + "/" + QFileInfo(env.plain).fileName(), env.plain);
}

void extractGzip(benchmark::State& state, Env& env) {
  const QString out = env.file("gunzipped.mdb");
  runOther(state, env.m[kExtract][kReference], out,
           {"gzip", "-d", "-c", local(env.file("plain.gz"))}, Durable::SyncIt, true);
  env.verified &= sameFiles(out, env.plain);
}

void storeOurs(benchmark::State& state, Env& env) {
  addOurs(state, env, env.m[kStore][kOurs], env.encrypted, env.file("encrypted.lzh"));
  env.storedMethod = lha::list(env.file("encrypted.lzh")).at(0).method;
  env.verified &= extractsTo(env, env.file("encrypted.lzh"), env.encrypted);
}

void storeCp(benchmark::State& state, Env& env) {
  const QString copy = env.file("copy.mdb");
  runOther(state, env.m[kStore][kReference], copy,
           {"dd", "if=" + local(env.encrypted), "of=" + local(partOf(copy)), "bs=1M",
            "conv=fdatasync", "status=none"},
           Durable::Already);
  env.verified &= sameFiles(copy, env.encrypted);
}

// A text input by our writer and by jlha (level 2, -lh5-, quiet), for the compressed sizes.
void sizeOurs(benchmark::State& state, Env& env, Case c, const QString& input,
              const QString& archive) {
  addOurs(state, env, env.m[c][kOurs], input, archive);
  const lha::Entry e = lha::list(archive).at(0);
  env.oursSize[c] = e.compressedSize;
  env.oursMethod[c] = e.method;
  env.verified &= extractsTo(env, archive, input);
}

void sizeJlha(benchmark::State& state, Env& env, Case c, const QString& input,
              const QString& archive) {
  runOther(state, env.m[c][kReference], archive,
           {"jlha", "a2o5q", local(partOf(archive)), local(input)}, Durable::SyncIt);
  const lha::Entry e = lha::list(archive).at(0);
  if (e.method != QLatin1String("-lh5-")) throw std::runtime_error("jlha wrote no -lh5- entry");
  env.jlhaSize[c] = e.compressedSize;
  env.verified &= extractsTo(env, archive, input);
}

void textOurs(benchmark::State& state, Env& env) {
  sizeOurs(state, env, kText, env.text, env.file("text.lzh"));
}

void textJlha(benchmark::State& state, Env& env) {
  sizeJlha(state, env, kText, env.text, env.file("text-jlha.lzh"));
}

void mixedOurs(benchmark::State& state, Env& env) {
  sizeOurs(state, env, kMixed, env.mixed, env.file("mixed.lzh"));
}

void mixedJlha(benchmark::State& state, Env& env) {
  sizeJlha(state, env, kMixed, env.mixed, env.file("mixed-jlha.lzh"));
}

// ---- summary ------------------------------------------------------------------------------

using bench::median;

bool printSummary(const Env& env) {
  const double plainMiB = QFileInfo(env.plain).size() / 1048576.0;
  const double encMiB = QFileInfo(env.encrypted).size() / 1048576.0;
  std::printf("\ninputs: unencrypted database %.1f MiB, encrypted database %.1f MiB\n", plainMiB,
              encMiB);
  struct Line {
    Case c;
    const char* what;
    const char* reference;
    const char* goal;
  } const lines[] = {
      {kCompress, "compression time", "gzip -6", "1.5"},
      {kExtract, "extraction time", "gzip -d", "1.5"},
      {kStore, "incompressible add time", "durable copy", "2"},
  };
  for (const Line& l : lines) {
    const Measure& o = env.m[l.c][kOurs];
    const Measure& r = env.m[l.c][kReference];
    if (o.ms.empty() || r.ms.empty()) continue;
    std::printf("%s: ours %.0f ms, %s %.0f ms, %s\n", l.what, median(o.ms), l.reference,
                median(r.ms),
                bench::ratioText(bench::ratio(median(o.ms), median(r.ms)), l.goal).c_str());
  }
  if (!env.m[kCompress][kOurs].ms.empty() && !env.m[kCompress][kReference].ms.empty()) {
    std::printf(
        "compressed size: ours %lld bytes (%.1f%%), gzip -6 %lld bytes (%.1f%%), %s\n",
        static_cast<long long>(env.oursCompressed),
        100.0 * env.oursCompressed / QFileInfo(env.plain).size(),
        static_cast<long long>(env.gzipCompressed),
        100.0 * env.gzipCompressed / QFileInfo(env.plain).size(),
        bench::ratioText(bench::ratio(env.oursCompressed, env.gzipCompressed), "1.15", 3).c_str());
  }
  struct SizeLine {
    Case c;
    QString input;
    const char* what;
  } const sizeLines[] = {{kText, env.text, "text (CSV"},
                         {kMixed, env.mixed, "mixed (300 KiB random, then CSV"}};
  for (const SizeLine& l : sizeLines) {
    const qint64 ours = env.oursSize[l.c];
    const qint64 jlha = env.jlhaSize[l.c];
    if (env.m[l.c][kOurs].ms.empty() || env.m[l.c][kReference].ms.empty()) continue;
    const double size = static_cast<double>(QFileInfo(l.input).size());
    std::printf(
        "%s, %.1f MiB) compressed size: ours %lld bytes (%.1f%%, %s), jlha -lh5- %lld bytes "
        "(%.1f%%), size / jlha -lh5- size %s\n",
        l.what, size / 1048576.0, static_cast<long long>(ours), 100.0 * ours / size,
        qPrintable(env.oursMethod[l.c]), static_cast<long long>(jlha), 100.0 * jlha / size,
        bench::ratioText(bench::ratio(ours, jlha), "1.02", 3).c_str());
  }
  if (!env.storedMethod.isEmpty()) {
    std::printf("the encrypted database went in as %s\n", qPrintable(env.storedMethod));
  }
  for (const Line& l : lines) {
    const Measure& o = env.m[l.c][kOurs];
    const Measure& r = env.m[l.c][kReference];
    if (o.ms.empty() || r.ms.empty()) continue;
    std::printf("peak memory, %s: ours %.1f MiB (+%.1f MiB during the case), %s %.1f MiB\n", l.what,
                o.peakMiB, o.growthMiB, l.reference, r.peakMiB);
  }
  if (!env.verified) {
    std::printf("WARNING: an extracted or copied file differs from the original\n");
  }
  return env.verified;
}

using BenchFn = void (*)(benchmark::State&, Env&);

void registerCase(const std::string& name, BenchFn fn, Env& env) {
  benchmark::RegisterBenchmark(name.c_str(), [fn, &env](benchmark::State& s) { fn(s, env); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

// The timed cases' sides in each round, each side going first in turn (Google Benchmark runs
// them in the order registered); the sizes once, in the first round.
void registerRounds(Env& env) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string of = "/round:" + std::to_string(round + 1);
    const auto side = [&](const char* name, BenchFn fn) {
      return [name = name + of, fn, &env] { registerCase(name, fn, env); };
    };
    bench::inTurn(round, side("a_compress/ours", compressOurs),
                  side("a_compress/gzip-6", compressGzip));
    bench::inTurn(round, side("a_extract/ours", extractOurs),
                  side("a_extract/gzip-d", extractGzip));
    bench::inTurn(round, side("b_incompressible_add/ours", storeOurs),
                  side("b_incompressible_add/copy", storeCp));
    if (round > 0) continue;
    registerCase("c_text/ours", textOurs, env);
    registerCase("c_text/jlha", textJlha, env);
    registerCase("d_mixed/ours", mixedOurs, env);
    registerCase("d_mixed/jlha", mixedJlha, env);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const QTemporaryDir tmp;
  if (!tmp.isValid()) {
    std::fprintf(stderr, "cannot create a temporary folder\n");
    return 1;
  }
  Env env;
  env.dir = tmp.path();
  env.plain = env.file("vq標準.mdb");
  env.encrypted = env.file("VQSYS.MDB");
  env.text = env.file("単価表.csv");
  env.mixed = env.file("混在.bin");
  try {
    std::printf("building the databases...\n");
    std::fflush(stdout);
    bench::buildDatabase(env.plain, QString(), kDatabaseBytes, 20240515);
    bench::buildDatabase(env.encrypted,
                         QString::number(QRandomGenerator::system()->generate64(), 36),
                         kDatabaseBytes, 20240515);
    const QByteArray text = csvText();
    writeBytes(env.text, text);
    writeBytes(env.mixed, mixedText(text));

    registerRounds(env);
    benchmark::RunSpecifiedBenchmarks();
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "engine error %d: %s\n", e.number(), qPrintable(e.description()));
    return 1;
  } catch (const lha::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return bench::exitStatus(printSummary(env));
}
