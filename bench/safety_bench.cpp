// The backup and the restore of an installation against tar with gzip -6 and tar -xzf of the
// same files, in one run, with the peak memory of our side at two installation sizes.
//
// Two installations of 40 files: one of encrypted databases (bytes that do not compress)
// with two unencrypted data files (text that does), and one of unencrypted databases of
// table rows, which compress. Our side makes every file it writes durable (the archive, each
// restored file) before it ends, so tar's side syncs the same files inside its time. The
// input files are synced before the first run, so that no side's sync writes them; the sides
// take turns at going first; the files are emptied before our restore, and what each side
// gives back is compared with the originals. Usage: safety_bench [MiB, default 500]
// [runs, default 3]; the figures are medians of the runs.

#include "goal.h"
#include "item_rows.h"
#include "peak_meter.h"
#include "rounds.h"

#include "common/state.h"
#include "os/files.h"
#include "safety/m000bak.h"
#include "safety/m000res.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kFiles = 40;
constexpr int kCompressible = 2;

QString dataFile(const QString& dir, int i) {
  return dir + QString("/data%1.mdb").arg(i, 2, 10, QChar('0'));
}

void writeRandomInstallation(const QString& dir, qint64 totalBytes) {
  QDir().mkpath(dir);
  std::mt19937_64 random(42);
  const qint64 each = totalBytes / kFiles;
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (int i = 0; i < kFiles; ++i) {
    QFile f(dataFile(dir, i));
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the installation");
    for (qint64 done = 0; done < each; done += block.size()) {
      if (i < kCompressible) {
        for (qsizetype k = 0; k < block.size(); ++k)
          block[k] = "単価表 0123456789\n"[random() % 24];
      } else {
        auto* w = reinterpret_cast<quint64*>(block.data());
        for (qsizetype k = 0; k < block.size() / 8; ++k) w[k] = random();
      }
      f.write(block.constData(), std::min<qint64>(block.size(), each - done));
    }
  }
}

void writeDatabaseInstallation(const QString& dir, qint64 totalBytes) {
  QDir().mkpath(dir);
  for (int i = 0; i < kFiles; ++i) {
    bench::buildDatabase(dataFile(dir, i), QString(), totalBytes / kFiles, 20240601 + i);
  }
}

QString listOf(const QString& dir) {
  QString list;
  for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
    list += dir + "/" + name + "|";
  }
  return list;
}

double runProgram(const QString& program, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitCode() != 0) {
    throw std::runtime_error((program + " failed").toStdString());
  }
  return t.nsecsElapsed() / 1e6;
}

// tar and then the sync of what it wrote, timed together.
double runTar(const QStringList& args, const QString& outputDir, const QString& archive) {
  QElapsedTimer t;
  t.start();
  runProgram("tar", args);
  QStringList written;
  if (archive.isEmpty()) {
    for (const QString& name : QDir(outputDir).entryList(QDir::Files, QDir::Name)) {
      written << outputDir + "/" + name;
    }
  } else {
    written << archive;
  }
  // What our side does to the files it writes: each one synced to the disk, and their names
  // with a sync of the folder.
  for (const QString& file : written) bench::syncFile(file);
  bench::syncFile(archive.isEmpty() ? outputDir : QFileInfo(archive).absolutePath());
  return t.nsecsElapsed() / 1e6;
}

struct Ours {
  double ms = 0;
  double growthMiB = 0;
};

Ours backup(const QString& root, const QString& list) {
  vqm::ProcessState& s = vqm::g();
  s.panel.Lab0 = 30;
  s.panel.ImText0(30).setText(root + "/back");
  s.panel.ImText1(30).setText("VqBackup01");
  bench::PeakMeter meter;
  QElapsedTimer t;
  t.start();
  int err = 0;
  QString msg;
  vqm::M000Bak(list, err, 0, msg);
  if (err != 0) throw std::runtime_error(msg.toStdString());
  return {t.nsecsElapsed() / 1e6, meter.growthMiB()};
}

Ours restore(const QString& root) {
  vqm::ProcessState& s = vqm::g();
  s.panel.Lab0 = 30;  // written back without a question
  s.panel.ImText2(31).setText(root + "/work");
  s.panel.Check3(31).setChecked(true);
  bench::PeakMeter meter;
  QElapsedTimer t;
  t.start();
  vqm::M000Res(root + "/back/VqBackup01.lzh|");
  if (s.intMainteErr != 0) throw std::runtime_error("the restore failed");
  return {t.nsecsElapsed() / 1e6, meter.growthMiB()};
}

struct Figures {
  std::vector<double> backup, tarGzip, restore, untar, backupMiB, restoreMiB;
};

using Writer = void (*)(const QString&, qint64);

using Digests = std::map<QString, QByteArray>;

// The SHA-256 of every file of a folder, by name.
Digests digestsOf(const QString& dir) {
  Digests digests;
  for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
    digests[name] = os::sha256Hex(dir + "/" + name);
    if (digests[name].isEmpty()) throw std::runtime_error("cannot read " + name.toStdString());
  }
  return digests;
}

// Emptied before our restore, so that it must write every byte back.
void emptyFiles(const QString& dir) {
  for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
    if (!QFile::resize(dir + "/" + name, 0))
      throw std::runtime_error("cannot empty " + name.toStdString());
  }
  sync();
}

void requireOriginals(const QString& dir, const Digests& originals, const char* side) {
  if (digestsOf(dir) != originals) {
    throw std::runtime_error(std::string(side) + " did not give back the original files");
  }
}

Figures measure(const QString& root, Writer write, qint64 bytes, int runs) {
  const QString data = root + "/data";
  write(data, bytes);
  // Written just now, they would still be dirty pages, flushed by whichever side syncs first.
  for (const QString& name : QDir(data).entryList(QDir::Files)) bench::syncFile(data + "/" + name);
  const Digests originals = digestsOf(data);
  QDir().mkpath(root + "/back");
  const QString list = listOf(data);
  QStringList names = QDir(data).entryList(QDir::Files, QDir::Name);
  Figures f;
  for (int run = 0; run < runs; ++run) {
    QFile::remove(root + "/back/VqBackup01.lzh");
    QFile::remove(root + "/all.tar.gz");
    QDir(root + "/untar").removeRecursively();
    QDir().mkpath(root + "/untar");
    // Both sides read the files from the page cache: each follows a pass over them.
    const auto ourBackup = [&] {
      const Ours b = backup(root, list);
      f.backup.push_back(b.ms);
      f.backupMiB.push_back(b.growthMiB);
    };
    const auto tarBackup = [&] {
      f.tarGzip.push_back(runTar(QStringList{"-czf", root + "/all.tar.gz", "-C", data} + names,
                                 QString(), root + "/all.tar.gz"));
    };
    bench::inTurn(run, ourBackup, tarBackup);
    emptyFiles(data);
    const auto ourRestore = [&] {
      const Ours r = restore(root);
      f.restore.push_back(r.ms);
      f.restoreMiB.push_back(r.growthMiB);
    };
    const auto tarRestore = [&] {
      f.untar.push_back(runTar({"-xzf", root + "/all.tar.gz", "-C", root + "/untar"},
                               root + "/untar", QString()));
    };
    bench::inTurn(run, ourRestore, tarRestore);
    requireOriginals(data, originals, "our backup and restore");
    requireOriginals(root + "/untar", originals, "tar");
  }
  return f;
}

struct Installation {
  const char* name;
  const char* what;
  Writer write;
};

// The two sizes of one installation, and its lines.
void report(const QString& root, const Installation& inst, qint64 mib, int runs) {
  std::printf("building the %s installation...\n", inst.name);
  std::fflush(stdout);
  const Figures small = measure(root + "/small", inst.write, (mib / 5) << 20, 1);
  QDir(root + "/small").removeRecursively();
  const Figures big = measure(root + "/big", inst.write, mib << 20, runs);
  QDir(root + "/big").removeRecursively();
  std::printf("%s installation: %d files, %lld MiB (%s)\n", inst.name, kFiles,
              static_cast<long long>(mib), inst.what);
  std::printf(
      "%s backup: ours %.0f ms, tar + gzip -6 + sync %.0f ms, %s\n", inst.name,
      bench::median(big.backup), bench::median(big.tarGzip),
      bench::ratioText(bench::ratio(bench::median(big.backup), bench::median(big.tarGzip)), "1.0")
          .c_str());
  std::printf(
      "%s restore: ours %.0f ms, tar -xzf + sync %.0f ms, %s\n", inst.name,
      bench::median(big.restore), bench::median(big.untar),
      bench::ratioText(bench::ratio(bench::median(big.restore), bench::median(big.untar)), "1.5")
          .c_str());
  const double bigPeak = std::max(bench::median(big.backupMiB), bench::median(big.restoreMiB));
  const double smallPeak = std::max(small.backupMiB[0], small.restoreMiB[0]);
  std::printf(
      "%s peak memory growth: backup %.1f MiB, restore %.1f MiB at %lld MiB; %.1f MiB at %lld "
      "MiB; %s\n",
      inst.name, bench::median(big.backupMiB), bench::median(big.restoreMiB),
      static_cast<long long>(mib), smallPeak, static_cast<long long>(mib / 5),
      bench::ratioText(bench::ratio(bigPeak, std::max(smallPeak, 1.0)), "1.2").c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 500;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  QTemporaryDir tmp;
  // The program folder: the restore writes back only within the installation around it.
  vqm::g().strAppPath = tmp.path() + "/VQ";
  const Installation installations[] = {
      {"encrypted", "38 encrypted databases that do not compress, 2 files of text",
       writeRandomInstallation},
      {"database", "unencrypted databases of table rows, which compress",
       writeDatabaseInstallation},
  };
  try {
    for (const Installation& inst : installations) report(tmp.path(), inst, mib, runs);
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "engine error %d: %s\n", e.number(), qPrintable(e.description()));
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return bench::exitStatus(true);
}
