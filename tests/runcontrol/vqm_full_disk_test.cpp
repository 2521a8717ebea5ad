// The built vqm run as the suite's main program chains it, on a disk that fills while the run
// writes an archive or unpacks one: whoever started it reads the cause and the end of the run
// on standard error, and the data and the older archive stay.

#include "run_fixture.h"
#include "support/vqm_test.h"

#include "sample/datadump.h"
#include "sample/installation.h"
#include "sample/maintelog.h"

#include "lha/lha.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

using namespace vqmtest;

namespace {

const QString kDiskFull = "に書き込めません。ディスクの空き容量が不足しています。";
const QString kAbnormalEnd = "[確認] ﾒﾝﾃﾅﾝｽは異常終了しました。";

struct Ended {
  int exitCode = -1;  // -1 when the program did not end by itself
  QString err;
};

// A chained step of the operation where no file the program writes may grow beyond limit, as
// on a disk that is full beyond it.
Ended runOnFullDisk(const sample::Layout& l, int operation, qint64 limit) {
  QProcess p;
  p.setChildProcessModifier([limit] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = static_cast<rlim_t>(limit);
    setrlimit(RLIMIT_FSIZE, &r);
  });
  sample::prepareChainedStep(l, operation);
  startProgram(p, l, {"r" + QString::number(operation), l.menteDir});
  EXPECT_TRUE(p.waitForFinished(120000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardError())};
}

// The failure records printed before the end message that say the disk is full.
QStringList fullDiskRecords(const QString& err) {
  return err.left(err.indexOf(kAbnormalEnd)).split('\n').filter(" | 異常 | ").filter(kDiskFull);
}

class VqmFullDisk : public VqmTest {};

TEST_F(VqmFullDisk, ABackupNamesTheFullDiskAndTheRunEndsAbnormally) {
  const sample::Layout l = installWithProgram(path("sample"));
  // Before the escape archive, which holds the user file and another one, the run writes
  // nothing larger than a data file or an update's file: the limit stops the archive alone.
  qint64 largest = 0;
  for (const QFileInfo& f : QDir(l.dataDir).entryInfoList({"*.mdb"}, QDir::Files)) {
    largest = std::max(largest, f.size());
  }
  for (const QString& f : {l.logDb(), l.sysDb()}) largest = std::max(largest, QFileInfo(f).size());
  for (const lha::Entry& entry : lha::list(l.diffArchive())) {
    largest = std::max(largest, qint64{entry.originalSize});
  }
  const qint64 limit = largest + (qint64{8} << 10);
  const QString older = l.backDir + "/VqEscape00.lzh";
  QDir().mkpath(l.backDir);
  QFile f(older);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("the older backup");
  f.close();
  const QStringList data = sample::dataDump(l);

  const Ended e = runOnFullDisk(l, 0, limit);

  EXPECT_EQ(e.exitCode, 1) << e.err.toStdString();
  EXPECT_TRUE(e.err.contains("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + l.backDir + "/VqEscape")) << e.err.toStdString();
  EXPECT_TRUE(e.err.contains("] " + kDiskFull)) << e.err.toStdString();
  EXPECT_FALSE(e.err.contains("の圧縮に失敗しました。")) << e.err.toStdString();
  EXPECT_TRUE(e.err.contains(kAbnormalEnd)) << e.err.toStdString();
  // Its failure record says so as the log page shows it, before the end message.
  EXPECT_FALSE(fullDiskRecords(e.err).isEmpty()) << e.err.toStdString();
  EXPECT_TRUE(sample::maintenanceLog(l).join("\n").contains(kDiskFull));
  EXPECT_EQ(sample::dataDump(l), data);
  EXPECT_EQ(QDir(l.backDir).entryList(QDir::Files), QStringList{"VqEscape00.lzh"});
  QFile kept(older);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "the older backup");
}

qint64 sizeOfAll(const QString& dir) {
  qint64 total = 0;
  for (QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
       it.hasNext();) {
    total += it.nextFileInfo().size();
  }
  return total;
}

// The differential update unpacks each update archive whole into its work folder: one that
// does not fit names the folder and the full disk, and the data stay as they were.
TEST_F(VqmFullDisk, AnUnpackingNamesTheFullDiskAndTheRunEndsAbnormally) {
  const sample::Layout l = installWithProgram(path("sample"));
  // Nothing the run writes before (the escape archive, the update's database, which the set-up
  // unpacks alone, the logs) comes near the limit; an entry of zeros added to the update
  // outgrows it in a small archive.
  const qint64 limit = sizeOfAll(l.dir) + (qint64{1} << 20);
  const QString fill = path("fill.dat");
  {
    QFile file(fill);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(limit + (qint64{1} << 20)));
  }
  lha::addFile(l.diffArchive(), fill);
  relist(l, {l.diffArchive()});
  const QStringList data = sample::dataDump(l);

  const Ended e = runOnFullDisk(l, 0, limit);

  EXPECT_EQ(e.exitCode, 1) << sample::maintenanceLog(l).join("\n").toStdString();
  EXPECT_TRUE(e.err.contains("解凍失敗 ﾌｫﾙﾀﾞ [" + l.appPath + "/Temp/] " + kDiskFull))
      << e.err.toStdString();
  EXPECT_FALSE(fullDiskRecords(e.err).isEmpty()) << e.err.toStdString();
  EXPECT_EQ(sample::dataDump(l), data);
}

}  // namespace
