// The built vqm backing up as the suite's main program chains it ("r3", the backup of the page
// "その他"), on a disk that fills while the archive is written: whoever started it reads the
// cause and the end of the run on standard error, and the data and the older archive stay.

#include "run_fixture.h"
#include "support/vqm_test.h"

#include "sample/installation.h"
#include "sample/maintelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

using namespace vqmtest;

namespace {

class VqmFullDisk : public VqmTest {};

TEST_F(VqmFullDisk, ABackupNamesTheFullDiskAndTheRunEndsAbnormally) {
  const sample::Layout l = installWithProgram(path("sample"));
  // The run writes nothing larger than the biggest data file besides the archive, which holds
  // them all: the limit stops the archive alone.
  qint64 largest = 0;
  qint64 total = 0;
  for (const QFileInfo& f : QDir(l.dataDir).entryInfoList({"*.mdb"}, QDir::Files)) {
    largest = std::max(largest, f.size());
    total += f.size();
  }
  for (const QString& f : {l.logDb(), l.sysDb()}) largest = std::max(largest, QFileInfo(f).size());
  const qint64 limit = largest + (qint64{64} << 10);
  ASSERT_GT(total, limit + (qint64{64} << 10));
  const QString older = l.backDir + "/VqBackup01.lzh";
  QDir().mkpath(l.backDir);
  QFile f(older);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("the older backup");
  f.close();

  QProcess p;
  p.setChildProcessModifier([limit] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = static_cast<rlim_t>(limit);
    setrlimit(RLIMIT_FSIZE, &r);
  });
  sample::prepareChainedStep(l, 3);
  startProgram(p, l, {"r3", l.menteDir});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  const QStringList log = sample::maintenanceLog(l);

  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("に書き込めません。ディスクの空き容量が不足しています。"))
      << err.toStdString();
  EXPECT_FALSE(err.contains("の圧縮に失敗しました。")) << err.toStdString();
  EXPECT_TRUE(err.contains("ﾒﾝﾃﾅﾝｽは異常終了しました。")) << err.toStdString();
  // Its failure record says so as the log page shows it, before the end message.
  const QString beforeEnd = err.left(err.indexOf("[確認] ﾒﾝﾃﾅﾝｽは異常終了しました。"));
  EXPECT_FALSE(beforeEnd.split('\n')
                   .filter(" | 異常 | ")
                   .filter("ディスクの空き容量が不足しています。")
                   .isEmpty())
      << err.toStdString();
  EXPECT_TRUE(log.join("\n").contains("ディスクの空き容量が不足しています。"))
      << log.join("\n").toStdString();
  QStringList left = QDir(l.backDir).entryList(QDir::Files);
  EXPECT_EQ(left, QStringList{"VqBackup01.lzh"});
  QFile kept(older);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "the older backup");
}

}  // namespace
