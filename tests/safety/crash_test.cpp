// A backup or a restore killed (SIGKILL) at random points: every file is either old or new
// and whole, and the next backup or restore leaves no temporary file behind.

#include "safety/m000bak.h"
#include "safety/m000res.h"

#include "common/state.h"
#include "support/vqm_test.h"

#include "lha/lha.h"
#include "os/files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <random>

namespace {

using vqm::g;
using vqmtest::VqmTest;

constexpr int kTrials = 24;
constexpr int kFiles = 6;

// Compressible, and different in every file and version.
QByteArray version(int file, int v) {
  QByteArray bytes;
  for (int line = 0; bytes.size() < 60000 + 4000 * v; ++line) {
    bytes += QByteArray::number(file) + ";" + QByteArray::number(v) + ";単価;" +
             QByteArray::number(line * 7919 % 10007) + "\n";
  }
  return bytes;
}

QByteArray contents(const QString& file) {
  QByteArray bytes;
  os::readWholeFile(file, &bytes);
  return bytes;
}

class CrashTest : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    QDir().mkpath(path("data"));
    QDir().mkpath(path("back"));
    for (int i = 0; i < kFiles; ++i) files << path(QString("data/f%1.mdb").arg(i));
    for (const QString& f : files) list += f + "|";
    // The installation's data files, into whose folder the restore writes.
    for (int i = 0; i < kFiles; ++i) g().strTblFile[static_cast<std::size_t>(i + 1)] = files[i];
    archive = path("back/VqBackup01.lzh");
  }

  void writeVersion(int v) {
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_TRUE(os::writeFileAtomic(files[i], version(i, v)).ok());
    }
  }

  void backupInProcess() {
    g().panel.Lab0 = 30;
    g().panel.ImText0(30).setText(path("back"));
    g().panel.ImText1(30).setText("VqBackup01");
    int err = 0;
    QString msg;
    vqm::M000Bak(list, err, 0, msg);
    ASSERT_EQ(err, 0) << msg.toStdString();
  }

  void restoreInProcess() {
    g().panel.Lab0 = 31;
    g().panel.ImText2(31).setText(path("work"));
    g().panel.Check3(31).setChecked(true);
    vqm::M000Res(archive + "|");
    ASSERT_EQ(g().intMainteErr, 0);
  }

  // Runs the child; kills it `delayUs` after it said "go" (< 0: lets it end). Returns the
  // microseconds from "go" to its end or kill.
  qint64 child(const QString& mode, qint64 delayUs) {
    QProcess p;
    p.start(SAFETY_CRASH_CHILD, {mode, appPath()});
    EXPECT_TRUE(p.waitForStarted());
    QByteArray said;
    while (!said.contains("go\n") && p.waitForReadyRead(60000)) said += p.readAllStandardOutput();
    QElapsedTimer t;
    t.start();
    if (delayUs < 0) {
      EXPECT_TRUE(p.waitForFinished(60000));
      EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    } else {
      QThread::usleep(static_cast<unsigned long>(delayUs));
      p.kill();
      EXPECT_TRUE(p.waitForFinished(60000));
    }
    return t.nsecsElapsed() / 1000;
  }

  // The temporary files beside the archive and the data.
  QStringList temporaries() const {
    QStringList found;
    for (const QString& dir : {path("back"), path("data"), path("Temp")}) {
      for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        if (name.endsWith(".part") || name.endsWith(".VqmRes") || name == "VqBack.Txt") {
          found << name;
        }
      }
    }
    return found;
  }

  // The archive holds every file of one version, whole; returns that version.
  int archiveVersion() {
    lha::check(archive, lha::CheckLevel::Data);
    lha::Unpacker u(archive);
    const QByteArray first = u.read("0000", 1 << 24);
    const int v = first == version(0, 1) ? 1 : 2;
    EXPECT_EQ(first, version(0, v));
    for (int i = 1; i < kFiles; ++i) {
      EXPECT_EQ(u.read(QString("%1").arg(i, 4, 10, QChar('0')), 1 << 24), version(i, v)) << i;
    }
    return v;
  }

  QStringList files;
  QString list;
  QString archive;
  std::mt19937 random{20240515};
};

TEST_F(CrashTest, AKilledBackupLeavesTheOldArchiveOrTheNewOneWhole) {
  writeVersion(1);
  backupInProcess();
  writeVersion(2);
  const qint64 whole = child("backup", -1);
  ASSERT_EQ(archiveVersion(), 2);
  std::uniform_int_distribution<qint64> at(0, whole + whole / 10);
  int killedMidway = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    writeVersion(trial % 2 + 1);
    const int before = archiveVersion();
    child("backup", at(random));
    const int after = archiveVersion();  // whole, of one version
    killedMidway += after == before && before != trial % 2 + 1;
    // At most the one temporary name of each kind, never one more per crash.
    EXPECT_LE(temporaries().size(), 2) << temporaries().join(",").toStdString();
  }
  EXPECT_GT(killedMidway, 0);
  backupInProcess();
  EXPECT_EQ(temporaries(), QStringList());
  EXPECT_EQ(archiveVersion(), kTrials % 2 == 0 ? 2 : 1);
}

TEST_F(CrashTest, AKilledRestoreLeavesEachFileOldOrNewAndWhole) {
  writeVersion(1);
  backupInProcess();
  writeVersion(2);
  const qint64 whole = child("restore", -1);
  std::uniform_int_distribution<qint64> at(0, whole + whole / 10);
  int mixed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    writeVersion(2);
    child("restore", at(random));
    int restored = 0;
    for (int i = 0; i < kFiles; ++i) {
      const QByteArray now = contents(files[i]);
      EXPECT_TRUE(now == version(i, 1) || now == version(i, 2)) << i;
      restored += now == version(i, 1);
    }
    mixed += restored > 0 && restored < kFiles;
    // At most one temporary name per file, taken over by the next restore of that file.
    EXPECT_LE(temporaries().size(), kFiles) << temporaries().join(",").toStdString();
  }
  EXPECT_GT(mixed, 0);  // some kills fell between the files
  restoreInProcess();
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(contents(files[i]), version(i, 1)) << i;
  EXPECT_EQ(temporaries(), QStringList());
}

}  // namespace
