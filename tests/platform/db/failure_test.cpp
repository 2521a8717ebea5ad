// What the engine does when writes fail, rows are reused and other programs hold files.

#include "support/db_fixture.h"

#include <QFile>
#include <QSysInfo>

#include <unistd.h>

using namespace dbtest;

namespace {

// A unique Long key K and a Memo M, the table most tests below use.
db::TableDef keyed(const QString& name) {
  return table(name, {field("K", db::FieldType::Long), field("M", db::FieldType::Memo)},
               {index("Key00", {"K"}, true)});
}

TEST_F(DbTest, AFullDiskSaysTheBatchIsLostAndTheFileGoesOnWorking) {
  db::Database d = ws().createDatabase(path("full.mdb"), "pw");
  d.createTable(keyed("T"));
  ws().commitAll();
  // Read after commitAll, so the count includes the new table's pages.
  const int pages = d.query("PRAGMA page_count").rows.at(0).at(0).toInt();
  // Allows only three more pages; rows of 2000 characters fill them within a few rows.
  d.execute(QString("PRAGMA max_page_count = %1").arg(pages + 3));
  db::Recordset rs = d.openRecordset("T");
  db::DbError failure(0, QString());
  int written = 0;
  try {
    // Stops at the first error; written is the number of rows added before it.
    for (; written < 1000; ++written) addRow(rs, {written, QString(2000, QChar('x'))});
  } catch (const db::DbError& e) {
    failure = e;
  }
  ASSERT_EQ(failure.number(), db::kErrDiskFull);
  EXPECT_GT(written, 0);
  EXPECT_TRUE(failure.description().contains("保存されませんでした"));
  // Rows that were added without error before the failure are gone too, with the whole batch.
  EXPECT_EQ(rs.recordCount(), 0);  // what the caller was told was lost is gone, nothing else

  // With the cap lifted, the same recordset writes again and the row survives closing and
  // reopening.
  d.execute("PRAGMA max_page_count = 1000000");
  addRow(rs, {1, "after"});
  d.close();
  db::Database again = ws().openDatabase(path("full.mdb"), false, false, "pw");
  db::Recordset saved = again.openRecordset("T");
  EXPECT_EQ(column(saved, "M"), QStringList{"after"});
}

TEST_F(DbTest, ADeletedRowsIdIsNeverGivenToANewRow) {
  db::Database d = ws().createDatabase(path("ids.mdb"), "");
  d.createTable(keyed("T"));
  db::Recordset a = d.openRecordset("T");
  for (int k = 1; k <= 3; ++k) addRow(a, {k, QString("row%1").arg(k)});
  db::Recordset b = d.openRecordset("T");
  b.setIndex("Key00");
  // b keeps standing on this row while a deletes it.
  b.moveLast();  // stands on K=3, the row with the highest id
  a.setIndex("Key00");
  a.seek("=", {3});
  a.deleteRecord();
  // A new row after the delete must not take id 3, or b would read it as its own.
  addRow(a, {50, "new row"});

  EXPECT_EQ(errorOf([&] { b.value("M"); }), db::kErrRecordDeleted);
  EXPECT_EQ(errorOf([&] { b.edit(); }), db::kErrRecordDeleted);
  b.moveFirst();
  // In key order: 1, 2 and 50, with 3 gone.
  EXPECT_EQ(column(b, "M"), (QStringList{"row1", "row2", "new row"}));
}

// New rows take ids above the rows that SQL and other programs added, inside a batch and
// between batches, also after an insert that was refused.
TEST_F(DbTest, NewRowsTakeIdsAboveEveryRowOthersAdded) {
  const QString file = path("ids.mdb");
  db::Database d = ws().createDatabase(file, "");
  d.createTable(keyed("T"));
  db::Recordset rs = d.openRecordset("T");
  addRow(rs, {1, "mine"});
  // SQL sets rowid 100, so the next row of rs takes 101.
  d.execute("INSERT INTO T (rowid, K, M) VALUES (100, 2, 'sql')");
  addRow(rs, {3, "mine"});
  // The refused duplicate must not use up an id or shift the next one.
  EXPECT_EQ(errorOf([&] { addRow(rs, {3, "twice"}); }), db::kErrDuplicateKey);
  ws().commitAll();
  // After the commit another program adds rowid 200, and the next row here must take 201.
  ASSERT_TRUE(otherProgramWrites(file, "INSERT INTO T (rowid, K, M) VALUES (200, 4, 'other')"));
  addRow(rs, {5, "mine"});
  const db::QueryResult ids = d.query("SELECT rowid, K FROM T ORDER BY rowid");
  QStringList pairs;
  for (const QVariantList& row : ids.rows) pairs << row[0].toString() + ":" + row[1].toString();
  EXPECT_EQ(pairs, QStringList({"1:1", "100:2", "101:3", "200:4", "201:5"}));
}

TEST_F(DbTest, TableDefinitionsAreCheckedAndMadeWholeOrNotAtAll) {
  db::Database d = ws().createDatabase(path("defs.mdb"), "");
  EXPECT_EQ(errorOf([&] {
              // The index names L0000, which is not a field of U.
              d.createTable(table("U", {field("L000", db::FieldType::Long)},
                                  {index("Key00", {"L0000"}, true)}));
            }),
            db::kErrItemNotFound);
  EXPECT_FALSE(d.hasTable("U"));

  // The second index of the same name fails after the table was made: nothing stays.
  EXPECT_NE(errorOf([&] {
              // The first Key00 is made and the second fails; the whole table must go with it.
              d.createTable(table("U", {field("L000", db::FieldType::Long)},
                                  {index("Key00", {"L000"}), index("Key00", {"L000"})}));
            }),
            0);
  EXPECT_FALSE(d.hasTable("U"));
  d.createTable(table("U", {field("L000", db::FieldType::Long)}, {index("Key00", {"L000"})}));
  EXPECT_TRUE(d.hasTable("U"));

  // A misspelt column in double quotes is an error, not a text constant.
  EXPECT_EQ(errorOf([&] { d.query("SELECT * FROM U WHERE \"NoSuchField\" = 'NoSuchField'"); }),
            db::kErrItemNotFound);
}

TEST_F(DbTest, CompactionLeavesAFileAnotherProgramHasOpen) {
  db::Database d = ws().createDatabase(path("busy.mdb"), "pw");
  d.createTable(keyed("T"));
  d.close();
  {
    QFile lock(path("busy.ldb"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // A lock line with this process's id and host marks busy.mdb as held by a live program.
    lock.write(QString("VQM %1@%2\r\n").arg(getpid()).arg(QSysInfo::machineHostName()).toUtf8());
  }
  EXPECT_TRUE(db::lockFileInUse(path("busy.mdb")));
  EXPECT_EQ(errorOf([&] { ws().compactInPlace(path("busy.mdb"), "pw", "pw"); }), db::kErrInUse);
  QFile::remove(path("busy.ldb"));
  EXPECT_FALSE(db::lockFileInUse(path("busy.mdb")));
  // With the lock file removed, the same compaction goes through.
  ws().compactInPlace(path("busy.mdb"), "pw", "pw");
}

TEST_F(DbTest, WritesThroughAnAttachedFileDoNotWaitOnItsOwnBatch) {
  db::Database a = ws().createDatabase(path("a.mdb"), "pw");
  db::Database b = ws().createDatabase(path("b.mdb"), "pw");
  b.createTable(keyed("T"));
  db::Recordset rs = b.openRecordset("T");
  addRow(rs, {1, "from b"});  // b's batch is still open
  a.attach(path("b.mdb"), "other", "pw");
  // The insert through a returns 1 row and does not wait on b's open batch.
  EXPECT_EQ(a.execute("INSERT INTO other.T (K, M) VALUES (?, ?)", {2, "through a"}), 1);
  rs.setIndex("Key00");
  // rs sees both rows in Key00 order, its own and the one written through a.
  EXPECT_EQ(column(rs, "M"), (QStringList{"from b", "through a"}));
}

}  // namespace
