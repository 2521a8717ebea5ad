// The in-house merge of a split standard set: the four tables replaced whole, the second file
// deleted only after a verified merge, and every failure leaving both files as they were.

#include "common/merge.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/q000f.h"

#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"
#include "support/unprivileged.h"

#include "sample/databases.h"
#include "sample/tables.h"

#include "window_fixture.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <functional>
#include <map>

using namespace vqm;
using namespace vqmtest;

namespace {

using Rows = std::vector<QVariantList>;
using Snapshot = std::map<QString, QStringList>;  // table -> rows; "" -> the table names

// The tables the merge copies whole from the second file. T154 is left alone.
const QStringList kMerged = {"T150", "T151", "T152", "T153"};

// Midnight on the given day of April 2024.
QVariant day(int d) { return QDateTime(QDate(2024, 4, d), QTime(0, 0)); }

std::vector<db::TableDef> standardTables() {
  using sample::describedTable;
  // T154 must stay last: buildSecond drops the last table by position.
  return {describedTable(sample::keyedTableDef("T150"), 12, 1, "階層"),
          describedTable(sample::groupTableDef("T151"), 12, 1, "階層明細"),
          describedTable(sample::keyedTableDef("T152"), 12, 1, "歩掛"),
          describedTable(sample::keyedTableDef("T153"), 12, 1, "歩掛明細"),
          describedTable(sample::keyedTableDef("T154"), 12, 1, "標準")};
}

class MergeTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QDir().mkpath(path("標準"));
    first = path("標準/vq標準.mdb");
    second = path("標準/vq標準2.mdb");
    // The merge finds both files through these settings.
    g().strStdMdb = first;
    g().strStdMdb2 = second;
    g().blnStdSplit = true;
  }

  void TearDown() override {
    // The progress window is dropped before the fixture is torn down.
    g().frmProgress.reset();
    WindowTest::TearDown();
  }

  static void fill(const QString& file, const std::map<QString, Rows>& rows) {
    db::Workspace ws;
    db::Database d = ws.openDatabase(file, false, false, testPassword("B"));
    for (const auto& [table, r] : rows) {
      // Rows for a table the file lacks are skipped. buildSecond without T152 still receives
      // T152's rows and ignores them.
      if (d.hasTable(table)) sample::addRows(d, table, r);
    }
    ws.close();
  }

  void build(const QString& file, std::vector<db::TableDef> tables,
             const std::map<QString, Rows>& rows) {
    sample::createDatabase(file, testPassword("B"), tables);
    fill(file, rows);
  }

  void buildFirst(std::vector<db::TableDef> tables = standardTables()) {
    build(first, std::move(tables),
          {{"T150", {{1, "旧1", 10, day(1)}, {2, "旧2", 20, day(1)}}},
           {"T151", {{1, 1, day(1), day(2), "旧明細", 5}}},
           {"T152", {{1, "旧歩掛", 1, day(1)}}},
           {"T153", {{7, "旧明細", 2, day(1)}}},
           {"T154", {{1, "標準", 3, day(1)}}}});
  }

  // Keys overlap with the first file's T150 (key 1). A whole replacement therefore leaves 3 rows
  // (1, 3, 4), not a union of 4.
  void buildSecond(std::vector<db::TableDef> tables = standardTables()) {
    // T154 lies in the first file only; the second file's T151 is empty.
    tables.pop_back();
    build(second, std::move(tables),
          {{"T150", {{1, "新1", 11, day(2)}, {3, "新3", 33, day(2)}, {4, "新4", 44, day(2)}}},
           {"T152", {{5, "新歩掛", 5, day(2)}, {6, "新歩掛2", 6, day(2)}}},
           {"T153", {{8, "新明細", 8, day(2)}}}});
  }

  static Snapshot snapshot(const QString& file) {
    Snapshot s;
    db::Workspace ws;
    db::Database d = ws.openDatabase(file, false, false, testPassword("B"));
    // The empty key holds the table names. The engine's MSys tables get no row dump.
    s[""] = d.tableNames();
    for (const QString& t : s[""]) {
      if (!t.startsWith("MSys")) s[t] = dbtest::dumpRows(d, t, "Key00");
    }
    ws.close();
    return s;
  }

  static bool slotsClosed() {
    // Both the standard database slot and the scratch recordset slot must be closed after the
    // merge, whether it succeeds or fails.
    return !g().dbSlot[slotStd].isOpen() && !g().rsSlot[slotScratch].isOpen();
  }

  QString first;
  QString second;
};

TEST_F(MergeTest, ReplacesTheFourTablesAndThenDeletesTheSecondFile) {
  // What the progress window shows whenever the merge yields.
  QStringList shown;
  // At each yield, records the progress caption and, for a Q001F window, its progress label,
  // joined by "|".
  g().events.addBeforeYield([&shown] {
    ProgressWindow* window = progressWindow();
    if (window == nullptr) return;
    auto* q001f = qobject_cast<Q001F*>(window);
    shown << window->VSE(0).Caption() + "|" + (q001f ? q001f->lbl_Progress().Caption() : "");
  });
  // Edition 15 gets the Q001F progress window; edition 0 gets a plain one.
  for (const int edition : {0, 15}) {
    SCOPED_TRACE(edition);
    // Both files are rebuilt for each edition, because a merge deletes the second file.
    QFile::remove(first);
    QFile::remove(second);
    buildFirst();
    buildSecond();
    const Snapshot before = snapshot(first);
    const Snapshot source = snapshot(second);
    // T150's definition is kept from before the merge, to check that replacing its rows kept its
    // structure.
    db::TableDef t150;
    {
      db::Workspace ws;
      t150 = ws.openDatabase(first, false, false, testPassword("B")).tableDef("T150");
      ws.close();
    }
    g().ProKubu = edition;
    ProgressWindow& window = loadProgress(0);
    auto* q001f = qobject_cast<Q001F*>(&window);
    ASSERT_EQ(q001f != nullptr, edition == 15);
    shown.clear();

    ASSERT_NO_THROW(EXPECT_TRUE(M000StdMerge()));

    const Snapshot after = snapshot(first);
    EXPECT_EQ(after.at(""), before.at(""));  // no table left over, none missing
    for (const QString& t : kMerged) EXPECT_EQ(after.at(t), source.at(t)) << t.toStdString();
    // Empty because the second file's T151 is empty: the rows are replaced, not merged.
    EXPECT_TRUE(after.at("T151").isEmpty());
    EXPECT_EQ(after.at("T154"), before.at("T154"));
    {
      db::Workspace ws;
      dbtest::expectSameDefinition(
          t150, ws.openDatabase(first, false, false, testPassword("B")).tableDef("T150"));
      ws.close();
    }
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(slotsClosed());

    // A label line appears only with Q001F. Each table adds one entry, such as
    // "[社内モード]\r1つ標準に展開完了(T150)|[社内モード] 1つ標準に展開中".
    const QString line = q001f ? "[社内モード] 1つ標準に展開中" : "";
    QStringList expected;
    for (const QString& t : kMerged)
      expected << "[社内モード]\r1つ標準に展開完了(" + t + ")|" + line;
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(window.VSE(0).Caption(), "[社内モード]\r1つ標準に展開完了");
    if (q001f) {
      EXPECT_EQ(q001f->lbl_Progress().Caption(), "[社内モード] 1つ標準に展開完了");
    }
    g().frmProgress.reset();
  }
}

TEST_F(MergeTest, AFailureAnywhereLeavesBothFilesAsTheyWere) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int error;
  };
  const std::vector<Case> cases = {
      {"second file missing", [this] { QFile::remove(second); }, db::kErrFileNotFound},
      {"T150 missing in the standard file",
       [this] {
         QFile::remove(first);
         auto tables = standardTables();
         // Drops T150, the first entry, and builds the file with no rows.
         tables.erase(tables.begin());
         build(first, tables, {});
       },
       db::kErrTableNotFound},
      {"T152 missing in the second file",
       [this] {
         QFile::remove(second);
         auto tables = standardTables();
         // Drops T152. buildSecond then also drops T154.
         tables.erase(tables.begin() + 2);
         buildSecond(tables);
       },
       db::kErrTableNotFound},
      // After T150 and T151 were replaced, a row of T152 is refused by the unique key.
      {"a row refused in the third table",
       [this] {
         QFile::remove(second);
         auto tables = standardTables();
         // Only the second file's T152 loses its unique key, so it can hold two rows with key 5.
         // The first file keeps the key, and the copy fails on the third table.
         tables[2].indexes[0].unique = tables[2].indexes[0].primary = false;
         buildSecond(tables);
         fill(second, {{"T152", {{5, "重複", 0, day(3)}}}});
       },
       db::kErrDuplicateKey},
      {"second file with another password",
       [this] {
         QFile::remove(second);
         // The test password cannot open this file.
         sample::createDatabase(second, "other", standardTables());
       },
       db::kErrWrongPassword},
      // The copy runs through, but the standard file keeps fewer rows than the source has:
      // the verification refuses the merge.
      {"rows lost in the last table",
       [this] {
         db::Workspace ws;
         // Each row inserted into T153 is deleted at once, so the copy finishes with fewer rows
         // than the source.
         ws.openDatabase(first, false, false, testPassword("B"))
             .execute(
                 "CREATE TRIGGER lose AFTER INSERT ON T153 BEGIN "
                 "DELETE FROM T153 WHERE rowid = NEW.rowid; END");
         ws.close();
       },
       db::kErrDiskIo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(first);
    QFile::remove(second);
    buildFirst();
    buildSecond();
    c.arrange();
    // Read after arrange, since one case deletes the second file.
    const bool hasSecond = QFile::exists(second);
    const Snapshot before = snapshot(first);
    const Snapshot source =
        hasSecond && c.error != db::kErrWrongPassword ? snapshot(second) : Snapshot();

    EXPECT_EQ(dbtest::errorOf([] { M000StdMerge(); }), c.error);

    // Each failure must leave the first file exactly as it was and the second file in place.
    EXPECT_EQ(snapshot(first), before);
    EXPECT_EQ(QFile::exists(second), hasSecond);
    if (!source.empty()) {
      EXPECT_EQ(snapshot(second), source);
    }
    EXPECT_TRUE(slotsClosed());
  }
}

// Read-only to the user who runs the merge: its owner without the write bit, or under root
// another user of the files, who may write into their folder and owns the passwords file.
TEST_F(MergeTest, AReadOnlyStandardFileIsNotChanged) {
  buildFirst();
  buildSecond();
  const Snapshot before = snapshot(first);
  // Read bits only, for owner, group and others.
  ASSERT_TRUE(QFile::setPermissions(
      first, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  shareWithOthers(appPath(), first, true);
  shareWithOthers(appPath(), second);
  // The passwords file goes to the unprivileged user, who reads it during the merge.
  ASSERT_NO_FATAL_FAILURE(giveToUnprivilegedUser(appPath() + "/passwords.conf"));
  asUnprivilegedUser([] { EXPECT_EQ(dbtest::errorOf([] { M000StdMerge(); }), db::kErrReadOnly); });
  // Gives the owner its write bit back before the comparison.
  QFile::setPermissions(first, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(snapshot(first), before);
  EXPECT_TRUE(QFile::exists(second));
}

TEST_F(MergeTest, FilesAreFoundWhateverTheCaseOfTheirNames) {
  buildFirst();
  buildSecond();
  // The names are spelled in upper case, while the files on disk are in lower case.
  g().strStdMdb = path("標準/VQ標準.MDB");
  g().strStdMdb2 = path("標準/VQ標準2.MDB");
  ASSERT_NO_THROW(M000StdMerge());
  EXPECT_FALSE(QFile::exists(second));
  // 3 rows are the second file's keys 1, 3 and 4.
  EXPECT_EQ(snapshot(first).at("T150").size(), 3);
}

}  // namespace
