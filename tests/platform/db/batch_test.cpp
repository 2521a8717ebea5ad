// While writes keep coming, a batch is made durable by the write that finds it due: a crash
// then loses at most the writes of the last few seconds.

#include "support/db_fixture.h"
#include "support/fake_clock.h"

using namespace dbtest;

namespace {

// The rows another process finds in the file's table T: what a crash now would keep; -1 when
// the table is not there yet.
int rowsSeenElsewhere(const QString& file) {
  db::Workspace other;
  db::Database d = other.openDatabase(file, false, true, "pw");
  const int rows = d.hasTable("T") ? int(d.openRecordset("T").recordCount()) : -1;
  d.close();  // lets go of the read lock, which would keep the writer from committing
  return rows;
}

// The first batch of a new file, its table with it, is held no longer than any quick batch,
// though no commit has told yet how dear committing is. The next batch is held at least as
// long, and never longer than the longest wait.
TEST_F(DbTest, BusyWriterCommitsItsFirstBatchOnceItIsASecondOld) {
  vqmtest::FakeClock clock(QDateTime(QDate(2024, 5, 15), QTime(10, 0)));
  db::Workspace ws;
  ws.setClock(&clock);
  const QString file = path("busy.mdb");
  db::Database d = ws.createDatabase(file, "pw");
  const QDateTime start = clock.now();
  d.createTable(table("T", {field("K", db::FieldType::Long)}, {index("Key00", {"K"}, true)}));
  db::Recordset rs = d.openRecordset("T");

  struct Step {
    int atMs;  // since the table was created
    int seen;  // rows another process then finds after this write
  };
  const Step steps[] = {
      {0, -1},   {400, -1}, {999, -1},  // the first batch, still open
      {1000, 4},                        // a second old: the write commits it
      {1001, 4}, {1999, 4}, {2000, 4},  // the next batch starts at 1001
      {6001, 8},                        // five seconds old at most
  };
  int k = 0;
  for (const Step& s : steps) {
    clock.setNow(start.addMSecs(s.atMs));
    addRow(rs, {++k});
    EXPECT_EQ(rowsSeenElsewhere(file), s.seen) << "after the write at " << s.atMs << " ms";
  }
  d.close();
  EXPECT_EQ(rowsSeenElsewhere(file), k);
}

}  // namespace
