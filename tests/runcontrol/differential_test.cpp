// Whole differential updates of the sample's deliveries, started through Main as the suite's
// main program chains them ("r0"), with every routine of the run built: the update 0013
// applied table by table, 0014 refused for its newer data version, an update applied again,
// a damaged archive and a cancel in the middle, both written back from the escape backup.

#include "common/slots.h"
#include "common/state.h"
#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"

#include "db/db.h"
#include "lha/lha.h"
#include "sample/datadump.h"
#include "sample/datasets.h"
#include "settings/store.h"

#include "run_fixture.h"

#include <QDir>
#include <QFile>

using namespace vqm;
using namespace vqmtest;

namespace {

const QString kAbnormal = "ﾒﾝﾃﾅﾝｽは異常終了しました。";

class DifferentialRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // The escape backup takes the standard data too.
    settings::Store(layout().locations()).SaveSetting("VQ", "Mainte.Shosai", "Sabun.BackDatb", "1");
    before = dump();
  }

  // One chained step of the differential update, every routine the real one.
  MainResult chained() {
    holdLock(0);
    g().callees = RunCallees{};
    return startTool("r0 %1");
  }

  QList<QByteArray> escapedBytes() const {
    return {contents(layout().stdFile()), contents(layout().userFile()),
            contents(layout().baseFile(2024)), contents(layout().rentalFile(2024))};
  }
};

// What the update 0013 does to the sample's tables, table by table.
const QStringList kApplied = {
    "2024年度基礎単価01.mdb T110_202404_0000001: 更新番号 0012 -> 0013, 追加 1, 変更 1, 削除 0",
    "2024年度損料単価01.mdb T120_2024_001: 更新番号 0012 -> 0013, 追加 1, 変更 1, 削除 0",
    "vq標準.mdb T122: 更新番号 0012 -> 0013, 追加 1, 変更 1, 削除 1",
    "vq標準.mdb T124: 更新番号 0012 -> 0013, 追加 1, 変更 1, 削除 0",
    "vq標準.mdb T126: 更新番号 0012 -> 0013, 追加 1, 変更 2, 削除 1",
    "vq標準.mdb T130: 更新番号 0012 -> 0013, 追加 1, 変更 1, 削除 0",
    "vq標準.mdb T171: 更新番号 0012 -> 0013, 追加 1, 変更 2, 削除 1"};

// The driver's record of each table it starts ("開始": the unpacked update file and the table).
QStringList starts(const QStringList& records) {
  QStringList out;
  for (const QString& r : records) {
    const QStringList f = r.split('|');
    if (f.value(5) == "開始") out << f.value(2) + "|" + f.value(3);
  }
  return out;
}

const QStringList kStarts = {"{work}/0013.mdb|T110_202404_0000001",
                             "{work}/0013.mdb|T120_2024_001",
                             "{work}/0013.mdb|T122",
                             "{work}/0013.mdb|T124",
                             "{work}/0013.mdb|T126",
                             "{work}/0013.mdb|T130",
                             "{work}/0013.mdb|T171"};

// The escape backup of the four files and the user-data list, which begin every run here.
const QStringList kPrologue = {
    "0|2||||標準ﾃﾞｰﾀのﾊﾞｯｸｱｯﾌﾟをとる|",
    "0|2||||ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ:{back}|",
    "0|2||||ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ:VqEscape00|",
    "0|2||||作業領域:{work}|",
    "0|2||||最適化をする|",
    "0|0|{list}|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "0|0|{list}|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "0|0|{data}/2024年度基礎単価01.mdb|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "0|0|{data}/2024年度基礎単価01.mdb|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "0|0|{data}/2024年度損料単価01.mdb|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "0|0|{data}/2024年度損料単価01.mdb|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "0|0|{data}/vq標準.mdb|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "0|0|{data}/vq標準.mdb|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "0|0|{data}/vqﾕｰｻﾞｰ.mdb|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "0|0|{data}/vqﾕｰｻﾞｰ.mdb|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "0|0||||ﾕｰｻﾞﾃﾞｰﾀﾘｽﾄ作成|",
};

const QString kRefusal0014 =
    "0|1|{mente}/差分/0014.lzh|||ﾊﾞｰｼﾞｮﾝ比較|"
    "現在のﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。"
    "\r元　：ﾃﾞｰﾀ[{work}/0014.mdb]   ﾊﾞｰｼﾞｮﾝ：23\r対象：ﾃﾞｰﾀ[{data}/vq標準.mdb]   ﾊﾞｰｼﾞｮﾝ：22";

// The escape backup written back after a run that failed or was cancelled.
QStringList restored() {
  QStringList out;
  for (const QString file : {"000123.mdb", "2024年度基礎単価01.mdb", "2024年度損料単価01.mdb",
                             "vq標準.mdb", "vqﾕｰｻﾞｰ.mdb"}) {
    out << "21|0|{back}/VqEscape00.lzh|" + file + "||ﾘｽﾄｱ開始|"
        << "21|0|{back}/VqEscape00.lzh|" + file + "||ﾘｽﾄｱ終了|";
  }
  return out;
}

// The records "開始" of the tables of 0013, from the first.
QStringList started(int tables) {
  QStringList out;
  for (int i = 0; i < tables; ++i) out << "0|0|" + kStarts[i] + "||開始|";
  return out;
}

// The maintenance log of the applied run: the escape backup, the user-data list, 0014's
// refusal, the tables of 0013, the code conversion of the user tables and the compaction.
const QStringList kAppliedLog = kPrologue + QStringList(kRefusal0014) + started(7) +
                                QStringList{
                                    "0|0||||終了|",
                                    "0|0|{data}/vqﾕｰｻﾞｰ.mdb|T214||ｺｰﾄﾞ変換開始|",
                                    "0|0|{data}/vqﾕｰｻﾞｰ.mdb|T224||ｺｰﾄﾞ変換開始|",
                                    "0|0|{data}/vqﾕｰｻﾞｰ.mdb|T253||ｺｰﾄﾞ変換開始|",
                                    "0|0|{data}/vqﾕｰｻﾞｰ.mdb|T254||ｺｰﾄﾞ変換開始|",
                                    "0|0||||終了|",
                                    "0|0|{data}/2024年度基礎単価01.mdb|||最適化開始|",
                                    "0|0|{data}/2024年度基礎単価01.mdb|||最適化終了|",
                                    "0|0|{data}/2024年度損料単価01.mdb|||最適化開始|",
                                    "0|0|{data}/2024年度損料単価01.mdb|||最適化終了|",
                                    "0|0|{data}/vq標準.mdb|||最適化開始|",
                                    "0|0|{data}/vq標準.mdb|||最適化終了|",
                                    "0|0|{data}/vqﾕｰｻﾞｰ.mdb|||最適化開始|",
                                    "0|0|{data}/vqﾕｰｻﾞｰ.mdb|||最適化終了|",
                                };

TEST_F(DifferentialRun, TheDueUpdateIsAppliedTableByTableAndTheNewerDataVersionRefused) {
  const MainResult result = chained();
  EXPECT_TRUE(result.endProcess);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(changes(), kApplied);
  EXPECT_EQ(
      table("vq標準.mdb", "T126"),
      QStringList({"#\t0013      0001 職種別賃金", "1|1|2024-04-01|2099-12-31\t普通作業員|21800",
                   "1|2|2024-04-01|2099-12-31\t特殊作業員|25900",
                   "2|1|2024-04-01|2099-12-31\t土木一般世話役|27000",
                   "3|1|2024-06-01|2099-12-31\tとび工|28000"}));
  EXPECT_EQ(table("vq標準.mdb", "T171"),
            QStringList({"#\t0013      0001 補正係数", "1\t夜間補正|150|2024-06-01",
                         "2\t休日補正|130|2024-06-01", "4\t山間地補正|115|2024-06-01"}));
  // 0014 is of a newer data version: not applied (T130 keeps 0013's rows), not registered.
  EXPECT_EQ(
      table("vq標準.mdb", "T130"),
      QStringList({"#\t0013      0003 機械損料", "1\tﾊﾞｯｸﾎｳ 0.45m3|8600|2024-04-01",
                   "2\tﾀﾞﾝﾌﾟﾄﾗｯｸ 10t|7400|2024-06-01", "3\tﾓｰﾀｰｸﾞﾚｰﾀﾞ 3.1m|9100|2024-06-01"}));
  EXPECT_EQ(setting("Mainte", "Mainte.LastNo"), "0013");
  EXPECT_EQ(registered(), QStringList({"0012.lzh", "地区02.mdb", "0013.lzh"}));
  EXPECT_EQ(records(1), kAppliedLog) << records(1).join("\n").toStdString();
}

// The same update met again (its registration lost): every table refuses it by its update
// number, nothing changes and the run still ends normally.
TEST_F(DifferentialRun, AnUpdateAlreadyAppliedChangesNothing) {
  chained();
  const QStringList applied = dump();
  restartProgram();
  {
    db::Workspace ws;
    ws.openDatabase(layout().localList(), false, false, testPassword("W"))
        .execute("DELETE FROM T000 WHERE M013 = '0013.lzh'");
    ws.close();
  }
  const MainResult again = chained();
  EXPECT_TRUE(again.endProcess);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
  EXPECT_EQ(dump(), applied);
  const QStringList log = records(2);
  EXPECT_EQ(starts(log), kStarts);
  EXPECT_EQ(log.filter("|差分連番|").size(), kStarts.size()) << log.join("\n").toStdString();
  EXPECT_EQ(setting("Mainte", "Mainte.LastNo"), "0013");
}

// An archive that cannot be unpacked whole fails the run; the escape backup gives every file
// it holds back byte for byte; the version check meets it before anything is applied.
TEST_F(DifferentialRun, ADamagedArchiveFailsTheRunAndTheEscapeBackupGivesEveryByteBack) {
  // Without the refused 0014, whose refusal would pass over every later update unpacked.
  QFile::remove(layout().diffDir + "/0014.lzh");
  sample::addDamagedUpdate(layout());
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  ASSERT_EQ(boxes.size(), 1u) << records(1).join("\n").toStdString();
  EXPECT_TRUE(boxes[0].text.startsWith(kAbnormal)) << boxes[0].text.toStdString();
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(setting("Mainte", "Mainte.LastNo"), "0012");
  EXPECT_EQ(registered(), QStringList({"0012.lzh", "地区02.mdb"}));
  const QStringList failed = {"0|1|{mente}/差分/0015.lzh|||圧縮ﾌｧｲﾙの解凍|解凍失敗",
                              "0|0||||終了|"};
  EXPECT_EQ(records(1), kPrologue + failed + restored()) << records(1).join("\n").toStdString();
}

// Damaged in the middle, its size still the maker's.
void flipMiddleByte(const QString& archive, const QString& = QString()) {
  QFile f(archive);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(f.size() / 2);
  char byte = 0;
  f.getChar(&byte);
  f.seek(f.size() / 2);
  f.putChar(static_cast<char>(byte ^ 0x5a));
}

// An update whose data file cannot be unpacked (damaged in the middle, its size still the
// maker's) is shown in the window's grid with the reason it cannot be applied, not left out.
TEST_F(DifferentialRun, TheWindowShowsAnUpdateThatCannotBeListedAndWhy) {
  flipMiddleByte(layout().diffArchive());
  window(0);
  const ui::Sheet& grid = g().panel.SS(0);
  QStringList rows;
  for (int row = 1; row < grid.MaxRows(); ++row) {
    rows << grid.GetText(1, row).section('/', -1) + "|" + grid.GetText(2, row).left(5);
  }
  EXPECT_EQ(rows, QStringList({"0013.lzh|適用不可:", "0014.lzh|T130"}))
      << rows.join("\n").toStdString();
  const QStringList log = records(1);
  ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
  EXPECT_TRUE(log[0].startsWith("0|1|{mente}/差分/0013.lzh|||ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ確認|適用できません。"))
      << log[0].toStdString();
}

// Without the maker's list every archive of the folder is listed; one numbered at or below the
// applied update that cannot be listed was applied long ago: it is recorded and the run goes
// on past it to apply the due update.
TEST_F(DifferentialRun, AnAppliedArchiveThatCannotBeListedIsPassedOver) {
  ASSERT_TRUE(QFile::remove(layout().suppliedList()));
  const QString stale = layout().diffDir + "/0011.lzh";
  QFile junk(stale);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not an archive\n");
  junk.close();
  const MainResult result = chained();
  EXPECT_TRUE(result.endProcess);
  EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
  EXPECT_EQ(setting("Mainte", "Mainte.LastNo"), "0013");
  EXPECT_EQ(changes(), kApplied);
  const QStringList log = records(1);
  EXPECT_TRUE(
      log.contains("0|1|{mente}/差分/0011.lzh|||ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ確認|適用できません。ﾌｧｲﾙ["
                   "{mente}/差分/0011.lzh]は圧縮ﾌｧｲﾙではありません。"))
      << log.join("\n").toStdString();
}

struct DueDamage {
  const char* name;
  bool withLists;
  void (*damage)(const QString& archive, const QString& stage);
};

class DamagedDueArchive : public DifferentialRun,
                          public ::testing::WithParamInterface<DueDamage> {};

// A due update that cannot be listed still fails the run's check, and the check's box names the
// archive and why, as the log record does.
TEST_P(DamagedDueArchive, FailsTheCheckWhoseBoxNamesTheArchiveAndWhy) {
  const QString archive = layout().diffDir + "/0014.lzh";
  if (!GetParam().withLists) {
    ASSERT_TRUE(QFile::remove(layout().suppliedList()));
  }
  GetParam().damage(archive, path("stage"));
  chained();
  QString why;
  for (const LogRecord& r : logRecords()) {
    if (r.action == "ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ確認") why = r.message;
  }
  ASSERT_TRUE(why.startsWith("適用できません。")) << why.toStdString();
  why.remove(0, QString("適用できません。").size());
  ASSERT_EQ(boxes.size(), 1u);
  const QString text = boxes[0].text;
  EXPECT_TRUE(text.contains(" 列=[ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ]  指定されたﾌｧｲﾙ:[" + archive +
                            "] は適用できません。" + why + "\r"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("更新先が設定されていません。")) << text.toStdString();
  EXPECT_EQ(setting("Mainte", "Mainte.LastNo"), "0012");
  EXPECT_EQ(changes(), QStringList());
}

void textAsDataFile(const QString& archive, const QString& stage) {
  ASSERT_TRUE(QDir().mkpath(stage));
  QFile text(stage + "/0014.mdb");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("This is no database.\r\n");
  text.close();
  ASSERT_TRUE(QFile::remove(archive));
  lha::addFile(archive, text.fileName());
}

void appendBytes(const QString& archive, const QString&) {
  QFile f(archive);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("cut");
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedDueArchive,
                         ::testing::Values(DueDamage{"CrcError", false, flipMiddleByte},
                                           DueDamage{"TextAsDataFile", false, textAsDataFile},
                                           DueDamage{"SizeNotTheMakers", true, appendBytes}),
                         [](const ::testing::TestParamInfo<DueDamage>& info) {
                           return std::string(info.param.name);
                         });

// Cancel pressed while T126 is being applied: the tables before it are written back too.
TEST_F(DifferentialRun, ACancelInTheMiddleWritesEverythingBack) {
  const QList<QByteArray> bytes = escapedBytes();
  g().events.addBeforeYield([] {
    const db::Recordset& target = g().rsSlot[slotStd];
    if (target.isSet() && target.isOpen() && target.name() == "T126") g().intCancel = -1;
  });
  chained();
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(changes(), QStringList());
  EXPECT_EQ(setting("Mainte", "Mainte.LastNo"), "0012");
  const QStringList cancelled =
      kPrologue + QStringList(kRefusal0014) + started(5) + QStringList("0|0||||終了|") + restored();
  EXPECT_EQ(records(1), cancelled) << records(1).join("\n").toStdString();
}

// Another program has the user file open, as its lock file says: every open of the file
// waits 30 pauses for it and then goes on, and the compaction, which may not rewrite a file
// another program has open, fails with a record that names the lock file, the one thing the
// user can clear. The escape backup is written back.
TEST_F(DifferentialRun, TheLockFileThatStopsTheRunIsNamedInItsRecord) {
  const QString lockFile = layout().userFile().chopped(4) + ".ldb";
  QFile f(lockFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("another program\r\n");
  f.close();
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  EXPECT_EQ(escapedBytes(), bytes);
  const std::vector<int> pauses = clock->sleeps();
  EXPECT_FALSE(pauses.empty());
  EXPECT_EQ(pauses.size() % 30, 0u);
  const QStringList named = records(1).filter("(ﾛｯｸﾌｧｲﾙ[{data}/vqﾕｰｻﾞｰ.ldb]があります。)");
  ASSERT_EQ(named.size(), 1) << records(1).join("\n").toStdString();
  EXPECT_TRUE(named[0].startsWith("0|1|{data}/vqﾕｰｻﾞｰ.mdb|")) << named[0].toStdString();
}

}  // namespace
