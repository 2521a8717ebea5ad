// The differential update run: the version check of the numbered archives, the table-by-table
// apply phase, the download-list registration and the code conversion of the second call.

#include "diff_fixture.h"

#include "common/download.h"
#include "common/slots.h"
#include "common/state.h"
#include "support/standins.h"
#include "support/sysdb_fixture.h"
#include "update/maintephases.h"
#include "update/mainterun.h"

#include "os/files.h"
#include "sample/databases.h"
#include "sample/tables.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vqm;
using db::FieldType;
using updatetest::DiffTest;
using updatetest::Table;

namespace {

// A start date and a far end date that the sample rows carry in their two date columns.
const QVariant kDay = QDateTime(QDate(2024, 4, 1), QTime());
const QVariant kEnd = QDateTime(QDate(2099, 12, 31), QTime());
// Expected log records, fields split by '|': mode, file, table, step, message and a flag that is 1
// on failure. kList is the record that opens every run here and kEndRecord the one that closes it.
const QString kList = "0|||ﾕｰｻﾞﾃﾞｰﾀﾘｽﾄ作成||0";
const QString kEndRecord = "0|||終了||0";

// The dated groups of codes 80 and 81.
db::TableDef dated(const QString& name) {
  // Table definition with a four-column key (L000, D000, D001, A000), used for both the standard
  // and the user tables of codes 80 and 81.
  return sample::table(
      name,
      {sample::field("L000", FieldType::Long), sample::field("D000", FieldType::Date),
       sample::field("D001", FieldType::Date), sample::field("A000", FieldType::Text, 30),
       sample::field("C000", FieldType::Long)},
      {sample::index("Key00", {"L000", "D000", "D001", "A000"})});
}

// With no rows given, the table is installed or packed empty and carries only its data version.
Table keyed(const QString& name, int no, std::vector<QVariantList> rows = {}) {
  return {sample::keyedTableDef(name), no, std::move(rows)};
}

class DiffRunTest : public DiffTest {
 protected:
  // The expected "開始" record names the copy unpacked into the work folder, not the archive. For
  // example, start("0013", "T116") gives "0|<work>0013.mdb|T116|開始||0".
  QString start(const QString& no, const QString& table) {
    return "0|" + work + no + ".mdb|" + table + "|開始||0";
  }
};

// Both rows of archive 0013 share one unpacking, so only two "解凍:" traces appear. T116 ends with
// three rows: key (1,1) is replaced by n1, key (1,2) is added and "keep" stays. T130 ends with
// three rows: new1 replaces key 1, old2 stays and new3 is added. Each table's description takes
// the version of the last archive applied to it, and strMainte[3] ends at "0014".
TEST_F(DiffRunTest, EachArchiveIsUnpackedOnceAppliedTableByTableAndRegisteredOnce) {
  install({{sample::groupTableDef("T116"),
            12,
            {{1, 1, kDay, kEnd, "o1", 0}, {2, 1, kDay, kEnd, "keep", 0}}},
           keyed("T130", 12, {{1, "old1", 10, kDay}, {2, "old2", 20, kDay}})});
  const QString a13 =
      makeArchive("0013", {{sample::groupTableDef("T116"),
                            13,
                            {{1, 1, kDay, kEnd, "n1", 0}, {1, 2, kDay, kEnd, "n2", 0}}},
                           keyed("T130", 13, {{1, "new1", 11, kDay}})});
  const QString a14 = makeArchive("0014", {keyed("T130", 14, {{3, "new3", 33, kDay}})});
  supplyListOf("差分/", {"0013.lzh", "0014.lzh"});
  addRow(a13, "T116");
  addRow(a13, "T130");
  addRow(a14, "T130");
  runMainte();
  // There is one start record per grid row, in grid order, even though two rows share an archive.
  EXPECT_EQ(records(), (QStringList{kList, start("0013", "T116"), start("0013", "T130"),
                                    start("0014", "T130"), kEndRecord}));
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(traced("解凍:"), (QStringList{"[Mainte]　解凍:" + a13, "[Mainte]　解凍:" + a14}));
  EXPECT_EQ(rowsOf("T116").size(), 3);
  EXPECT_EQ(updatetest::desc(13), descriptionOf("T116"));
  EXPECT_EQ(updatetest::desc(14), descriptionOf("T130"));
  EXPECT_EQ(rowsOf("T130").size(), 3);
  EXPECT_EQ(g().strMainte[3], "0014");
  EXPECT_EQ(registered(), (QStringList{"0013.lzh", "0014.lzh"}));
}

// The missing T131 yields an open record flagged 3078 where its start record would be.
// strMainte[3] stays at the installed "0012", and the end record is still written.
TEST_F(DiffRunTest, ATableThatCannotBeOpenedFailsTheRunAndItsArchiveStaysUnapplied) {
  install({{sample::groupTableDef("T116"), 12, {{1, 1, kDay, kEnd, "o1", 0}}}});
  const QString a13 =
      makeArchive("0013", {{sample::groupTableDef("T116"), 13, {{1, 1, kDay, kEnd, "n1", 0}}},
                           keyed("T131", 13, {{1, "x", 1, kDay}})});
  supplyListOf("差分/", {"0013.lzh"});
  addRow(a13, "T116");
  addRow(a13, "T131");  // the installed standard file has no T131
  runMainte();
  const QStringList r = records();
  ASSERT_EQ(r.size(), 4);
  EXPECT_EQ(r[1], start("0013", "T116"));
  EXPECT_TRUE(r[2].startsWith("0|" + stdFile + "|T131|ｵｰﾌﾟﾝ|3078=")) << r[2];
  EXPECT_TRUE(r[2].endsWith("|1"));
  EXPECT_EQ(r[3], kEndRecord);
  EXPECT_NE(g().intMainteErr, 0);
  EXPECT_EQ(g().strMainte[3], "0012");
  EXPECT_EQ(registered(), QStringList());
}

// A failure in a later archive: the run is written back from its escape backup, so not even
// the archive applied before it is registered (it would never be offered again).
TEST_F(DiffRunTest, AFailureInALaterArchiveRegistersNoArchive) {
  install({{sample::groupTableDef("T116"), 12, {{1, 1, kDay, kEnd, "o1", 0}}}});
  const QString a13 =
      makeArchive("0013", {{sample::groupTableDef("T116"), 13, {{1, 1, kDay, kEnd, "n1", 0}}}});
  const QString a14 = makeArchive("0014", {keyed("T131", 14, {{1, "x", 1, kDay}})});
  supplyListOf("差分/", {"0013.lzh", "0014.lzh"});
  addRow(a13, "T116");
  addRow(a14, "T131");  // the installed standard file has no T131
  runMainte();
  // Record 1 shows that T116 of archive 0013 was applied before archive 0014 failed.
  EXPECT_EQ(records().value(1), start("0013", "T116"));
  EXPECT_NE(g().intMainteErr, 0);
  EXPECT_EQ(registered(), QStringList());
}

// Codes that carry nothing to apply still write their record "開始".
TEST_F(DiffRunTest, CodesWithoutAnApplierOnlyStart) {
  // Each pass clears the log table and trims the grid to one row before adding its own row, so
  // records() and the run see only this table.
  for (const QString table : {"T152", "T178"}) {
    SCOPED_TRACE(table.toStdString());
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    g().panel.SS(0).setMaxRows(1);
    install({keyed(table, 12, {{1, "old", 1, kDay}})});
    addRow(makeArchive("0013", {keyed(table, 13, {{1, "new", 2, kDay}, {2, "add", 3, kDay}})}),
           table);
    runMainte();
    EXPECT_EQ(records(), (QStringList{kList, start("0013", table), kEndRecord}));
    // One row and the version-12 description mean nothing from the archive reached the table.
    EXPECT_EQ(rowsOf(table).size(), 1);
    EXPECT_EQ(descriptionOf(table), updatetest::desc(12));
  }
}

TEST_F(DiffRunTest, T180TakesItsSubTableT181Along) {
  // User tables T280 and T281 are installed beside the standard ones and given as the row's second
  // table.
  install({{dated("T180"), 12}, {dated("T181"), 12}}, {{dated("T280"), 12}, {dated("T281"), 12}});
  addRow(makeArchive("0013", {{dated("T180"), 13, {{1, kDay, kEnd, "a", 5}}},
                              {dated("T181"), 13, {{2, kDay, kEnd, "b", 6}}}}),
         "T180", "T280");
  runMainte();
  // Only T180 gets a start record, yet T181 is also filled and versioned 13.
  EXPECT_EQ(records(), (QStringList{kList, start("0013", "T180"), kEndRecord}));
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(rowsOf("T180").size(), 1);
  EXPECT_EQ(rowsOf("T181").size(), 1);
  EXPECT_EQ(descriptionOf("T180"), updatetest::desc(13));
  EXPECT_EQ(descriptionOf("T181"), updatetest::desc(13));
}

// A newer data version is refused on its own record; the archives after it wait for it.
TEST_F(DiffRunTest, ARefusedArchiveAndTheOnesAfterItAreNeitherAppliedNorRegistered) {
  install({keyed("T130", 12, {{1, "old", 1, kDay}})});
  const QString a13 = makeArchive("0013", {keyed("T130", 13, {{2, "n13", 2, kDay}})});
  // The third argument marks archive 0014 with data version 3, above the installed 2, so its check
  // fails as a newer version.
  const QString a14 = makeArchive("0014", {keyed("T130", 14, {{3, "n14", 3, kDay}})}, 3);
  const QString a15 = makeArchive("0015", {keyed("T130", 15, {{4, "n15", 4, kDay}})});
  supplyListOf("差分/", {"0013.lzh", "0014.lzh", "0015.lzh"});
  addRow(a13, "T130");
  addRow(a14, "T130");
  addRow(a15, "T130");
  runMainte();
  const QString newer =
      "現在のﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。\r元　：ﾃﾞｰﾀ[" + work +
      "0014.mdb]   ﾊﾞｰｼﾞｮﾝ：3\r対象：ﾃﾞｰﾀ[" + stdFile + "]   ﾊﾞｰｼﾞｮﾝ：2";
  // The refusal records come before any start record, because every archive is checked before the
  // apply phase. The refusal of 0014 names the archive, while its message names the unpacked copy
  // in the work folder.
  EXPECT_EQ(records(),
            (QStringList{
                kList, "0|" + a14 + "||ﾊﾞｰｼﾞｮﾝ比較|" + newer + "|1",
                "0|" + a15 + "||ﾊﾞｰｼﾞｮﾝ比較|差分ﾃﾞｰﾀ0014が適用されていないため、適用しません。|1",
                start("0013", "T130"), kEndRecord}));
  // A refusal is logged with flag 1 but does not set the run's error code.
  EXPECT_EQ(g().intMainteErr, 0);
  // The old row plus n13 gives two rows, since 0014 and 0015 never apply.
  EXPECT_EQ(rowsOf("T130").size(), 2);
  EXPECT_EQ(descriptionOf("T130"), updatetest::desc(13));
  EXPECT_EQ(g().strMainte[3], "0013");
  EXPECT_EQ(registered(), QStringList{"0013.lzh"});
  EXPECT_EQ(traced("解凍:").size(), 2);  // 0015 is not even unpacked
}

TEST_F(DiffRunTest, AnArchiveThatCannotBeUnpackedFailsTheRun) {
  install({keyed("T130", 12, {{1, "old", 1, kDay}})});
  const QString a13 = makeArchive("0013", {keyed("T130", 13, {{2, "new", 2, kDay}})});
  QByteArray bytes = this->bytes(a13);
  // XOR-ing the middle byte with 0x5a damages the archive so that unpacking fails while the file
  // still exists.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
  ASSERT_TRUE(os::writeFileAtomic(a13, bytes).ok());
  addRow(a13, "T130");
  runMainte();
  EXPECT_EQ(records(),
            (QStringList{kList, "0|" + a13 + "||圧縮ﾌｧｲﾙの解凍|解凍失敗|1", kEndRecord}));
  // The failed unpacking sets the run error to -1, leaves T130 with its one row and keeps
  // strMainte[3] at "0012".
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_EQ(rowsOf("T130").size(), 1);
  EXPECT_EQ(g().strMainte[3], "0012");
}

// Unit-price files go to the hierarchy maintenance; after the last of the grid the user rows
// listed before are carried over table by table.
TEST_F(DiffRunTest, UnitPriceFilesGoToTheHierarchyMaintenanceAndTheLastOneToTheCarryOver) {
  // Item tables: T114 and T130 are installed on the standard side and T214 on the user side.
  const auto item = [](const QString& name) { return Table{sample::itemTableDef(name), 12}; };
  install({item("T114"), keyed("T130", 12)}, {item("T214")});
  // The price file lies under the 追加 folder of the maintenance tree and is marked by an export row
  // with no version.
  const QString prices = makeFile("root/Mainte/追加/基礎単価1.mdb", "B", "書出_基礎単価", {});
  struct Case {
    bool lastRow;
    bool hierarchyWorks;
    QStringList records;
    QStringList hierarchyCalls;
  };
  const std::vector<Case> cases = {
      // The hierarchy maintenance itself finds no kind of its own in the file: the run fails
      // at the file.
      {false,
       false,
       {kList, "6|基礎単価1.mdb||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ開始|0",
        "6|基礎単価1.mdb||追加ﾃﾞｰﾀ更新|対象外のﾃﾞｰﾀです。|1",
        "6|基礎単価1.mdb||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ終了|1", kEndRecord},
       {}},
      {true,
       true,
       {kList, "0|" + stdFile + "|T214|開始||0", kEndRecord},
       {prices + "|" + userFile + "|" + stdFile + "||0|0|101"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastRow);
    // Log table, log folder, run error, check box and grid are reset, so each case starts from the
    // same state.
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    QDir(path("logs")).removeRecursively();
    QDir().mkpath(path("logs"));
    g().intMainteErr = 0;
    g().panel.Check5(1).setValue(0);
    g().panel.SS(0).setMaxRows(1);
    addRow(prices, "");
    if (!c.lastRow) addRow(makeArchive("0013", {keyed("T130", 13)}), "T130");
    QStringList calls;
    // The callee is cleared on every pass, so only the second case runs with the recording stub,
    // which reports success by returning 0.
    g().callees.M200Mnt = nullptr;
    if (c.hierarchyWorks) {
      g().callees.M200Mnt = [&](const QString& file, QString& other, QString& target, QString& link,
                                int& kindPos, int tiku, int kind) {
        calls << QStringList{file,
                             other,
                             target,
                             link,
                             QString::number(kindPos),
                             QString::number(tiku),
                             QString::number(kind)}
                     .join('|');
        return 0;
      };
    }
    runMainte();
    EXPECT_EQ(records(), c.records);
    EXPECT_EQ(calls, c.hierarchyCalls);
    EXPECT_EQ(g().intMainteErr, c.hierarchyWorks ? 0 : -1);
    // The check box, set to 0 above, is 1 after either case.
    EXPECT_EQ(g().panel.Check5(1).value(), 1);
    // T130 keeps version 12 in both cases: after the failing file its archive row is not applied,
    // and the second case adds no archive.
    EXPECT_EQ(descriptionOf("T130"), updatetest::desc(12));
  }
}

// The second call converts the user tables of the conversion codes; a data-set table makes it
// try the four-character table of its code.
TEST_F(DiffRunTest, TheSecondCallTriesEveryUserTableByItsCode) {
  // The user side holds a data-set table named with a date and a number. From it, the call derives
  // and opens "T210", which is not installed, so it fails with 3078.
  install(
      {},
      {keyed("T210_202404_0000001", 12), keyed("T212", 12), {sample::itemTableDef("T214"), 12}});
  addRow(path("root/Mainte/差分/0013.lzh"), "T114", "T214");
  // An argument of -1 runs the second call. The row's archive is never made, because the
  // conversion works on installed user tables.
  runMainte(-1);
  const QStringList r = records();
  ASSERT_GE(r.size(), 3);
  EXPECT_TRUE(r[0].startsWith("0|" + userFile + "|T210|ｵｰﾌﾟﾝ|3078=")) << r[0];
  EXPECT_EQ(r[1], "0|" + userFile + "|T214|ｺｰﾄﾞ変換開始||0");
  EXPECT_EQ(r.last(), kEndRecord);
}

// The list of differing user rows is made from the start row's files; a standard revision
// keeps its grid for the calls after it.
TEST_F(DiffRunTest, TheUserDataListIsMadeFromTheStartRowsFiles) {
  // A 27-character item code, built as "D1", 21 zeros and "0001".
  const QString code = "D1" + QString(21, '0') + "0001";
  const auto item = [&](const QString& name, int price) {
    return Table{
        sample::itemTableDef(name), 12, {{1, code, "a", "名", kDay, kEnd, kDay, 0, 1, price}}};
  };
  // Mode 0 reads standard and user files from columns 4 and 6 of SS(0). Mode 1 reads them from
  // columns 3 and 4 of the loaded SS(1).
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    // SS1.DAT and strMainte[13] are cleared so that mode 1's checks cannot pass on leftovers from
    // an earlier pass.
    QFile::remove(path("root/Sys/Mente/SS1.DAT"));
    g().strMainte[13].clear();
    install({item("T114", 100)}, {item("T214", 200)});
    ui::Sheet& grid = mode == 0 ? g().panel.SS(0) : g().panel.loadSS(1);
    grid.setMaxCols(7);
    grid.setMaxRows(3);
    const int stdCol = mode == 0 ? 4 : 3;
    const int userCol = mode == 0 ? 6 : 4;
    grid.SetText(stdCol, 1, stdFile);
    grid.SetText(userCol, 1, userFile);
    grid.SetText(stdCol, 2, path("missing.mdb"));  // never opened: only the start row counts
    // The run must be started before mainteUserList, which logs its single record under the run's
    // mode.
    MainteRun run(mode, mode == 0 ? 0 : 2);
    run.start();
    mainteUserList(run);
    EXPECT_EQ(records(), QStringList{QString::number(mode) + "|||ﾕｰｻﾞﾃﾞｰﾀﾘｽﾄ作成||0"});
    EXPECT_FALSE(vqmtest::readText(path("root/Sys/Mente/UpDate.Txt")).isEmpty());
    // Only mode 1 saves its grid to SS1.DAT and marks strMainte[13] with "1".
    EXPECT_EQ(QFileInfo::exists(path("root/Sys/Mente/SS1.DAT")), mode == 1);
    EXPECT_EQ(g().strMainte[13], mode == 1 ? "1" : "");
    EXPECT_EQ(g().intMainteErr, 0);
    if (mode == 0) g().panel.SS(0).setMaxRows(1);
  }
}

}  // namespace
