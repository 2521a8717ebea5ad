// A compaction killed at any point leaves the file old or new and whole, and the next
// compaction removes what the killed one left.

#include "data_fixture.h"
#include "support/sysdb_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

namespace {

class CompactCrashTest : public safetytest::DataTest {};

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
  EXPECT_FALSE(QFile::exists(path("crash.New")));
  EXPECT_FALSE(QFile::exists(path("crash.New-journal")));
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
  while (!QFile::exists(path("left.New-journal")) && timer.elapsed() < 60000) {
    QThread::usleep(100);
  }
  child.kill();
  ASSERT_TRUE(child.waitForFinished());
  ASSERT_TRUE(QFile::exists(path("left.New")));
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
  EXPECT_TRUE(ws.removeCompactionLeftovers(file).isEmpty());
  EXPECT_TRUE(QFile::exists(path("left.New")));

  writeLock(gone);
  QStringList removed;
  for (const QString& left : ws.removeCompactionLeftovers(file)) {
    removed << QFileInfo(left).fileName();
  }
  EXPECT_TRUE(removed.contains("left.New")) << removed.join(' ').toStdString();
  EXPECT_TRUE(removed.contains("left.ldb")) << removed.join(' ').toStdString();
  for (const char* name : {"left.New", "left.New-journal", "left.ldb"}) {
    EXPECT_FALSE(QFile::exists(path(name))) << name;
  }
  EXPECT_EQ(contents(file, "A"), before);
}

}  // namespace
