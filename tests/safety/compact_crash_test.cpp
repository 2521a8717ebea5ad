// A compaction killed at any point leaves the file old or new and whole, and the next
// compaction removes what the killed one left.

#include "data_fixture.h"
#include "support/sysdb_fixture.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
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

}  // namespace
