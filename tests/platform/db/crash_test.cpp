// A writer killed in the middle of its work leaves a file that opens, checks out and holds
// whole rows only.

#include "support/db_fixture.h"

#include <QProcess>

using namespace dbtest;

namespace {

constexpr int kReadyRows = 3000;  // committed by the writer before it says "ready"

QString keyOf(qint64 i) { return QString("%1").arg(i, 8, 10, QChar('0')); }

QString checkOf(const QString& key, qint64 number) {
  return key + "/" + QString::number(number) + "/" + QString("確認").repeated(int(number % 7));
}

TEST_F(DbTest, FileOfAKilledWriterOpensWholeAndChecksOut) {
  const QString file = path("crash.mdb");
  QProcess writer;
  writer.start(DB_CRASH_WRITER, {file, "pw"});
  ASSERT_TRUE(writer.waitForStarted());
  QByteArray said;
  while (!said.contains("ready\n") && writer.waitForReadyRead(120000))
    said += writer.readAllStandardOutput();
  ASSERT_TRUE(said.contains("ready\n")) << writer.readAllStandardError().toStdString();
  writer.kill();  // SIGKILL, while it is writing
  ASSERT_TRUE(writer.waitForFinished());
  ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);

  db::Database d = ws().openDatabase(file, false, false, "pw");
  EXPECT_EQ(d.integrityCheck(), "ok");
  db::Recordset rs = d.openRecordset("Rows");
  const qint64 count = rs.recordCount();
  EXPECT_GE(count, kReadyRows);

  // Every row is whole, and both indexes list every row.
  qint64 walked = 0;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++walked) {
    const QString key = rs.value("A000").toString();
    ASSERT_EQ(rs.value("A001").toString(), checkOf(key, rs.value("L000").toLongLong()));
  }
  EXPECT_EQ(walked, count);
  for (const QString ix : {"Key00", "Key01"}) {
    rs.setIndex(ix);
    qint64 n = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) ++n;
    EXPECT_EQ(n, count) << ix.toStdString();
  }
  rs.setIndex("Key00");
  for (int i = 0; i < kReadyRows; i += 97) {
    rs.seek("=", {keyOf(i)});
    EXPECT_FALSE(rs.noMatch()) << i;
  }

  // And it takes new rows.
  rs.addNew();
  rs.setValue("A000", "zzz");
  rs.setValue("L000", 1);
  rs.update();
  d.close();
}

}  // namespace
