// A batch left open while the tool idles is committed once it is due, so that other programs
// can write the file and a crash keeps the write.

#include "support/db_fixture.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

using namespace dbtest;

namespace {

// The event loop of a tool that waits for its user, for a short while.
void idle() {
  QEventLoop loop;
  QTimer::singleShot(20, &loop, &QEventLoop::quit);
  loop.exec();
}

QString otherRow(int k) { return QString("INSERT INTO T (K, M) VALUES (%1, 'other')").arg(k); }

TEST_F(DbTest, IdleEventLoopCommitsABatchOnceItIsDue) {
  int argc = 1;
  char name[] = "test_db";
  char* argv[] = {name, nullptr};
  const QCoreApplication app(argc, argv);
  vqmtest::FakeClock clock(QDateTime(QDate(2024, 5, 15), QTime(10, 0)));
  db::Workspace ws;  // after the application, so that it goes first
  ws.setClock(&clock);
  const QString file = path("idle.mdb");
  db::Database d = ws.createDatabase(file, "");
  d.createTable(table("T", {field("K", db::FieldType::Long), field("M", db::FieldType::Text, 20)},
                      {index("Key00", {"K"}, true)}));
  db::Recordset rs = d.openRecordset("T");
  for (int k = 1; k <= 3; ++k) addRow(rs, {k, "mine"});
  rs.setIndex("Key00");
  rs.moveFirst();
  rs.moveNext();  // walking: the cursor reads on from a statement of its own

  idle();
  EXPECT_FALSE(otherProgramWrites(file, otherRow(10)));  // not yet a second old
  clock.setNow(clock.now().addMSecs(1000));
  idle();
  EXPECT_TRUE(otherProgramWrites(file, otherRow(10)));

  // The walk goes on, and sees the other program's row.
  rs.moveNext();
  EXPECT_EQ(rs.value("K").toInt(), 3);
  rs.moveNext();
  EXPECT_EQ(rs.value("M").toString(), "other");

  // A later batch is committed the same way.
  addRow(rs, {4, "mine"});
  EXPECT_FALSE(otherProgramWrites(file, otherRow(11)));
  clock.setNow(clock.now().addMSecs(1000));
  idle();
  EXPECT_TRUE(otherProgramWrites(file, otherRow(11)));
  ws.close();
}

// A program that writes and then only waits: its event loop wakes to commit within about a
// second of real time (the one way to see that the loop wakes by itself), and a kill -9 after
// that keeps the row.
TEST_F(DbTest, WriteOfAnIdleProgramIsSavedAndSurvivesAKill) {
  const QString file = path("idle.mdb");
  QProcess writer;
  writer.start(DB_CRASH_WRITER, {file, "", "idle"});
  ASSERT_TRUE(writer.waitForStarted());
  QByteArray said;
  while (!said.contains("written\n") && writer.waitForReadyRead(60000))
    said += writer.readAllStandardOutput();
  ASSERT_TRUE(said.contains("written\n")) << writer.readAllStandardError().toStdString();

  QElapsedTimer waited;
  waited.start();
  EXPECT_TRUE(otherProgramWrites(file, "UPDATE Rows SET L000 = L000", 5000));
  EXPECT_LT(waited.elapsed(), 2500);
  writer.kill();
  ASSERT_TRUE(writer.waitForFinished());
  ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);

  db::Database d = ws().openDatabase(file, false, true, "");
  db::Recordset rs = d.openRecordset("Rows");
  EXPECT_EQ(column(rs, "A000"), QStringList{"00000000"});
}

}  // namespace
