// A compaction killed at any point leaves the file old or new and whole, and the next
// compaction removes what the killed one left.

#include "data_fixture.h"
#include "support/sysdb_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

namespace {

class CompactCrashTest : public safetytest::DataTest {
 protected:
  // The temporary files of compactions of `file` beside it, and their journals.
  QStringList tempFiles(const QString& file) {
    return QDir(path(".")).entryList({file + ".VqmNew-*"}, QDir::Files | QDir::Hidden);
  }
};

TEST_F(CompactCrashTest, EveryKilledCompactionLeavesTheFileWhole) {
  const QString file = makeData("crash.mdb", "A", 3000);
  const QStringList before = contents(file, "A");
  QRandomGenerator random(12345);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    QProcess child;
    child.start(COMPACT_LOOP, {file, vqmtest::testPassword("A")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    while (!said.contains("ready\n") && child.waitForReadyRead(60000))
      said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready\n")) << child.readAllStandardError().toStdString();
    // A kill cannot be placed by a clock of ours: a short random wait puts it somewhere in
    // the next rounds.
    QThread::usleep(random.bounded(1, 60000));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(contents(file, "A"), before);
  }
  // The next compaction starts cleanly and leaves no temporary file.
  db::Workspace ws;
  ws.compactInPlace(file, vqmtest::testPassword("A"), vqmtest::testPassword("A"));
  EXPECT_EQ(tempFiles("crash.mdb"), QStringList());
  EXPECT_EQ(contents(file, "A"), before);
}

// Another run takes away what the killed compaction left, but never while a live process holds
// the file: its own compaction may be writing the same temporary file.
TEST_F(CompactCrashTest, TheLeftoversGoOnlyWhenTheLockFileIsOfAProcessThatIsGone) {
  const QString file = makeData("left.mdb", "A", 3000);
  const QStringList before = contents(file, "A");
  QProcess child;
  child.start(COMPACT_LOOP, {file, vqmtest::testPassword("A")});
  ASSERT_TRUE(child.waitForStarted());
  QElapsedTimer timer;
  timer.start();
  while (!tempFiles("left.mdb").join(' ').contains("-journal") && timer.elapsed() < 60000) {
    QThread::usleep(100);
  }
  child.kill();
  ASSERT_TRUE(child.waitForFinished());
  const QStringList left = tempFiles("left.mdb");
  ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
  const QString lock = path("left.ldb");
  QFile stale(lock);
  ASSERT_TRUE(stale.open(QIODevice::ReadOnly));
  const QByteArray gone = stale.readAll();
  stale.close();

  db::Workspace ws;
  const auto writeLock = [&](const QByteArray& text) {
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  writeLock("VQM " + QByteArray::number(QCoreApplication::applicationPid()) + "@" +
            QSysInfo::machineHostName().toUtf8() + "\r\n");
  EXPECT_TRUE(ws.removeLeftovers(path(".")).isEmpty());
  EXPECT_TRUE(ws.removeLeftLockFile(file).isEmpty());
  EXPECT_EQ(tempFiles("left.mdb"), left);

  writeLock(gone);
  QStringList removed;
  QStringList paths = ws.removeLeftovers(path("."));
  paths << ws.removeLeftLockFile(file);
  for (const QString& left : paths) removed << QFileInfo(left).fileName();
  // The temporary file with its journal.
  EXPECT_EQ(removed, QStringList({left[0], "left.ldb"}));
  EXPECT_EQ(tempFiles("left.mdb"), QStringList());
  EXPECT_FALSE(QFile::exists(lock));
  EXPECT_EQ(contents(file, "A"), before);
}

}  // namespace
