// Whole unit-price revisions of the sample's deliveries, started through Main as the suite's
// main program chains them ("r2"): the yearly base-price and rental-price files installed, the
// base-price hierarchy files of the standard and the user side applied by the hierarchy
// maintenance, each registered in the download list; a failure in the middle and a cancel
// while the version-up program works, both written back from the escape backup.

#include "common/slots.h"
#include "common/state.h"
#include "support/installation.h"
#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"

#include "db/db.h"
#include "lha/lha.h"
#include "sample/databases.h"
#include "sample/datadump.h"
#include "sample/hierarchy.h"
#include "sample/installation.h"
#include "sample/maintelog.h"
#include "sample/tables.h"
#include "settings/store.h"
#include "syssettings/m002f.h"
#include "ui/grid.h"
#include "ui/sheet.h"

#include "run_fixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <functional>

using namespace vqm;
using namespace vqmtest;

namespace {

const QString kAbnormal = "ﾒﾝﾃﾅﾝｽは異常終了しました。";

// The breakdown hierarchy (内訳表): the sample's data do not use its tables yet.
const QStringList kStdTables = {"T146", "T144"};
const QStringList kUserTables = {"T246", "T244"};

db::TableDef shapeOf(const QString& name) {
  return name.endsWith('6') ? sample::hierarchyTableDef(name) : sample::detailTableDef(name);
}

void createTables(const QString& file, const QString& password, const QStringList& tables) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, password);
  for (const QString& t : tables) {
    d.createTable(sample::describedTable(shapeOf(t), sample::kInstalledUpdate, 1, "内訳表"));
  }
  ws.close();
}

void hierarchyFile(const QString& file, const QString& password, const QString& marker,
                   const std::vector<std::pair<QString, std::vector<QVariantList>>>& rows) {
  QFile::remove(file);
  sample::createMarkedFile(file, password, marker, QFileInfo(file).completeBaseName());
  createTables(file, password, kStdTables + kUserTables);
  for (const auto& [table, list] : rows) sample::addRowsTo(file, password, table, list);
}

// A data set table of a yearly file at update number 13, with its row of Data.
void yearlySet(const QString& file, const QString& table, const QString& key,
               const std::vector<QVariantList>& rows) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, testPassword("B"));
  if (d.tableNames().contains(table)) d.deleteTable(table);
  d.createTable(sample::describedTable(sample::priceTableDef(table), 13, 1, "年度単価"));
  sample::addRows(d, table, rows);
  sample::addRows(d, "Data", {{key, QString(), sample::kDataVersion, table}});
  ws.close();
}

// The deliveries of this revision besides the sample's yearly files, and the installed tables
// of the hierarchy they update. stage is a folder for the archive's database.
void deliverUnitPrices(const sample::Layout& l, const QString& stage) {
  const QString pwB = testPassword("B");
  const QString pwC = testPassword("C");
  const QString added = l.addedDir() + "/";
  const QString mente = l.menteDir + "/";
  // Each side's file holds the other side's twins too.
  createTables(l.stdFile(), pwB, kStdTables + kUserTables);
  createTables(l.userFile(), pwC, kStdTables + kUserTables);
  sample::addRowsTo(l.stdFile(), pwB, "T146", {sample::node(0, 12000, 7, 1, "旧経費")});
  // The base prices of the standard side and of the user's, as hierarchy files.
  hierarchyFile(added + "基礎単価追加01.mdb", pwB, "書出_内訳表_標準",
                {{"T246", {sample::node(0, 12001, 7, 2, "共通仮設費")}},
                 {"T244", {sample::detail(12001, "KH01")}}});
  hierarchyFile(added + "ﾕｰｻﾞｰ基礎単価追加01.mdb", pwC, "書出_内訳表_ﾕｰｻﾞｰ",
                {{"T246", {sample::node(0, 12002, 7, 1, "自社経費")}},
                 {"T244", {sample::detail(12002, "UH01")}}});
  // The sample's user price pattern is left to the run of the sample as delivered: not here.
  QFile::remove(added + "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb");
  // The installed base-price set of 2024 comes again with a newer update number, and the
  // rental prices of 2025 as an archive.
  yearlySet(mente + "2024年度基礎単価01.mdb", "T110_202404_0000001", "基礎_202404_0000001_標準",
            {{1, "K0001", "ｾﾒﾝﾄ", 12300, sample::day(2024, 10, 1)}});
  QDir().mkpath(stage);
  const QString staged = stage + "/2025年度損料単価01.mdb";
  sample::createMarkedFile(staged, pwB, "損料_2025", "年度単価");
  yearlySet(staged, "T120_2025_001", "損料_2025_001_標準",
            {{1, "R0001", "ﾊﾞｯｸﾎｳ損料", 5400, sample::day(2025, 4, 1)}});
  lha::addFile(mente + "2025年度損料単価01.lzh", staged);
  relist(l, {added + "基礎単価追加01.mdb", added + "ﾕｰｻﾞｰ基礎単価追加01.mdb",
             mente + "2024年度基礎単価01.mdb", mente + "2025年度損料単価01.lzh"});
}

class UnitPriceRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // The escape backup takes the data files too.
    settings::Store(layout().locations())
        .SaveSetting("VQ", "Mainte.Shosai", "TanKai.BackDatb", "1");
    deliverUnitPrices(layout(), path("stage"));
    before = dump();
  }

  // One chained step of the unit-price revision, every routine the real one but M000Sys02,
  // which records its calls (what the settings do after a revision is shown by
  // sysapply_test.cpp), and M000TanClr where a test gives its own.
  MainResult chained() {
    holdLock(2);
    g().callees = RunCallees{};
    g().callees.M000Sys02 = [this](int n) { note(n); };
    if (tanClr) g().callees.M000TanClr = tanClr;
    return startTool("r2 %1");
  }

  QList<QByteArray> escapedBytes() const {
    return {contents(layout().baseFile(2024)), contents(layout().stdFile()),
            contents(layout().userFile()), contents(layout().rentalFile(2024))};
  }

  // The system settings' routines called after the revision.
  void note(int ind) { settingsCalls << "M000Sys02 " + QString::number(ind); }

  // The standard side's base prices of an older data version: the run has the version-up
  // program convert them and waits for it.
  void olderBasePrices() const {
    const QString file = layout().addedDir() + "/基礎単価追加01.mdb";
    {
      db::Workspace ws;
      ws.openDatabase(file, false, false, testPassword("B"))
          .execute("UPDATE Data SET I000 = ?", {sample::kDataVersion - 1});
      ws.close();
    }
    relist(layout(), {file});
  }

  // The version-up program does `lines` (shell) first, while the run has the log closed; each
  // poll of the run gives it a moment of real time, the clock itself never waits.
  void versionUpFirst(const QString& lines) {
    const QString program = layout().appPath + "/VQV.EXE";
    QString script = readText(program);
    script.insert(script.indexOf('\n') + 1, lines + '\n');
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(script.toUtf8());
    clock->onSleep = [](int) { QThread::msleep(5); };
  }

  // The boxes' first lines.
  QStringList boxTexts() const {
    QStringList texts;
    for (const ui::Box& b : boxes) texts << b.text.section('\r', 0, 0);
    return texts;
  }

  QStringList settingsCalls;
  std::function<void()> tanClr;
};

// The settings of the run and the escape backup of the four files, which begin every run here.
const QStringList kPrologue = {
    "2|2||||標準ﾃﾞｰﾀのﾊﾞｯｸｱｯﾌﾟをとる|",
    "2|2||||ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ:{back}|",
    "2|2||||ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ:VqEscTan00|",
    "2|2||||作業領域:{work}|",
    "2|2||||新単価ﾃﾞｰﾀｺﾋﾟｰ先ﾌｫﾙﾀﾞ:{data}|",
    "2|2||||ｼｽﾃﾑ設定を更新する|",
    "2|2||||最適化をしない|",
    "2|0|{list}|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "2|0|{list}|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "2|0|{app}/VQSYS.MDB|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "2|0|{app}/VQSYS.MDB|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "2|0|{data}/2024年度基礎単価01.mdb|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "2|0|{data}/2024年度基礎単価01.mdb|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "2|0|{data}/vq標準.mdb|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "2|0|{data}/vq標準.mdb|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "2|0|{data}/vqﾕｰｻﾞｰ.mdb|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "2|0|{data}/vqﾕｰｻﾞｰ.mdb|||ﾊﾞｯｸｱｯﾌﾟ終了|",
    "2|0|{data}/2024年度損料単価01.mdb|||ﾊﾞｯｸｱｯﾌﾟ開始|",
    "2|0|{data}/2024年度損料単価01.mdb|||ﾊﾞｯｸｱｯﾌﾟ終了|",
};

// The hierarchy maintenance's records of one file.
QStringList hierarchyRecords(const QString& file, int status = 0) {
  return {"6|0|" + file + "|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ開始",
          "6|" + QString::number(status) + "|" + file + "|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ終了"};
}

// The escape backup written back after a run that failed or was cancelled.
QStringList restored() {
  QStringList out;
  for (const QString file : {"000123.mdb", "VQSYS.MDB", "2024年度基礎単価01.mdb", "vq標準.mdb",
                             "vqﾕｰｻﾞｰ.mdb", "2024年度損料単価01.mdb"}) {
    out << "21|0|{back}/VqEscTan00.lzh|" + file + "||ﾘｽﾄｱ開始|"
        << "21|0|{back}/VqEscTan00.lzh|" + file + "||ﾘｽﾄｱ終了|";
  }
  return out;
}

// What the revision does to the data folder: the base-price set of 2024 replaced, the base
// prices of 2025 copied in, the rental prices of 2025 unpacked there, a node on each side.
const QStringList kApplied = {
    "2024年度基礎単価01.mdb Data: 更新番号 0000 -> 0000, 追加 0, 変更 1, 削除 0",
    "2024年度基礎単価01.mdb T110_202404_0000001: 更新番号 0012 -> 0013, 追加 0, 変更 1, 削除 2",
    "2025年度基礎単価01.mdb Data: 更新番号 ---- -> 0000, 追加 2, 変更 0, 削除 0",
    "2025年度基礎単価01.mdb Lock: 更新番号 ---- -> 0000, 追加 0, 変更 0, 削除 0",
    "2025年度基礎単価01.mdb T110_202504_0000001: 更新番号 ---- -> 0012, 追加 3, 変更 0, 削除 0",
    "2025年度基礎単価01.mdb T110_202504_0000002: 更新番号 ---- -> 0012, 追加 0, 変更 0, 削除 0",
    "2025年度損料単価01.mdb Data: 更新番号 ---- -> 0000, 追加 2, 変更 0, 削除 0",
    "2025年度損料単価01.mdb Lock: 更新番号 ---- -> 0000, 追加 0, 変更 0, 削除 0",
    "2025年度損料単価01.mdb T120_2025_001: 更新番号 ---- -> 0013, 追加 1, 変更 0, 削除 0",
    "vq標準.mdb T246: 更新番号 0012 -> 0012, 追加 1, 変更 0, 削除 0",
    "vqﾕｰｻﾞｰ.mdb T246: 更新番号 0012 -> 0012, 追加 1, 変更 0, 削除 0"};

const QStringList kRegisteredBefore = {"0012.lzh", "地区02.mdb"};
// The revision's files in the order of the grid.
const QStringList kRevisionFiles = {"2024年度基礎単価01.mdb", "2025年度基礎単価01.mdb",
                                    "基礎単価追加01.mdb",     "ﾕｰｻﾞｰ基礎単価追加01.mdb",
                                    "2024年度損料単価01.mdb", "2025年度損料単価01.lzh"};

// The settings window of a revision on the sample: the stored settings read their names from the
// installed yearly files and the revision's new data sets are offered.
TEST_F(UnitPriceRun, TheSettingsWindowNamesTheStoredSetsAndOffersTheNewOnes) {
  holdLock(2);
  g().callees = RunCallees{};
  QStringList settings;
  QStringList offered;
  bool shown = false;
  g().boxes.setDialogResponder([&](QDialog& d) {
    if (auto* w = dynamic_cast<M002F*>(&d)) {
      shown = true;
      for (const int tab : {kBaseTab, kRentalTab}) {
        const ui::Sheet& set = w->SS0(tab).sheet();
        for (int r = 1; r <= set.MaxRows(); ++r) {
          QStringList cells;
          for (int c = 1; c <= set.MaxCols(); ++c) cells << set.GetText(c, r);
          settings << cells.join('|');
        }
        const ui::Sheet& candidates = w->SS(tab).sheet();
        for (int r = 1; r <= candidates.MaxRows(); ++r) {
          offered << candidates.GetText(1, r) + "|" + candidates.GetText(2, r);
        }
      }
    }
    return int(QDialog::Rejected);
  });
  startTool("r2 %1");
  ASSERT_TRUE(shown);
  EXPECT_FALSE(settings.isEmpty());
  for (const QString& row : settings) {
    EXPECT_FALSE(row.contains("ﾃﾞｰﾀがありません")) << row.toStdString();
  }
  EXPECT_TRUE(settings.join('\n').contains("2024年4月")) << settings.join('\n').toStdString();
  EXPECT_TRUE(offered.contains("2025年4月|T110_202504_0000001"))
      << offered.join('\n').toStdString();
}

TEST_F(UnitPriceRun, YearlyFilesAreInstalledHierarchyFilesAppliedAndEachRegistered) {
  const MainResult result = chained();
  EXPECT_TRUE(result.endProcess);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
  EXPECT_EQ(changes(), kApplied);
  // Each side's base prices come as a new node of the breakdown hierarchy.
  EXPECT_EQ(table("vq標準.mdb", "T246"),
            QStringList(
                {"#\t0012      0001 内訳表", "0|10000|2024-04-01|2099-12-31\t7|1|0|共通仮設費|-"}));
  EXPECT_EQ(
      table("vqﾕｰｻﾞｰ.mdb", "T246"),
      QStringList({"#\t0012      0001 内訳表", "0|10000|2024-04-01|2099-12-31\t7|1|0|自社経費|-"}));
  // The installed base-price set of 2024 is replaced by the newer one.
  EXPECT_EQ(table("2024年度基礎単価01.mdb", "T110_202404_0000001"),
            QStringList({"#\t0013      0001 年度単価", "1|K0001\tｾﾒﾝﾄ|12300|2024-10-01"}));
  EXPECT_EQ(registered(), kRegisteredBefore + kRevisionFiles);
  EXPECT_EQ(settingsCalls, QStringList({"M000Sys02 2"}));
  const QStringList expected =
      kPrologue +
      QStringList{"2|0|2024年度基礎単価01.mdb|||開始|", "2|0|2025年度基礎単価01.mdb|||開始|"} +
      hierarchyRecords("基礎単価追加01.mdb") + hierarchyRecords("ﾕｰｻﾞｰ基礎単価追加01.mdb") +
      QStringList{"2|0|2024年度損料単価01.mdb|||開始|", "2|0|2025年度損料単価01.lzh|||開始|",
                  "2|0||||終了|",
                  // The user's own pattern, whose flag is clear already.
                  "2|0||||単価ﾊﾟﾀｰﾝ初期値ｸﾘｱ 開始|", "2|0||||単価ﾊﾟﾀｰﾝ初期値ｸﾘｱ 終了|",
                  "2|0|{app}/VQSYS.MDB|||最適化開始|", "2|0|{app}/VQSYS.MDB|||最適化終了|",
                  "2|0|{data}/vqﾕｰｻﾞｰ.mdb|||最適化開始|", "2|0|{data}/vqﾕｰｻﾞｰ.mdb|||最適化終了|"};
  EXPECT_EQ(records(1), expected) << records(1).join("\n").toStdString();
}

// Edition 10 keeps the user's price patterns as they are: the revision runs as in any other
// edition, but the patterns' initial values are never cleared.
TEST_F(UnitPriceRun, EditionTenNeverClearsThePricePatterns) {
  settings::Store(layout().locations())
      .regsetvalue(settings::Root::LocalMachine,
                   "SOFTWARE\\" + QString::fromUtf16(settings::kVendor) + "\\VQ\\VQM", "ProKubu",
                   "10");
  int cleared = 0;
  tanClr = [&] { ++cleared; };
  const MainResult result = chained();
  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(g().ProKubu, 10);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(changes(), kApplied);
  EXPECT_EQ(registered(), kRegisteredBefore + kRevisionFiles);
  EXPECT_EQ(settingsCalls, QStringList({"M000Sys02 2"}));
}

// The user's base prices carry no kind the hierarchy maintenance knows: the run fails after
// the files before them were applied, and the escape backup gives every byte back. The
// download list stays as it was: a file registered now would never be offered again.
TEST_F(UnitPriceRun, AFailureInTheMiddleWritesEverythingBack) {
  const QString file = layout().addedDir() + "/ﾕｰｻﾞｰ基礎単価追加01.mdb";
  hierarchyFile(file, testPassword("C"), "書出_内訳表", {});
  relist(layout(), {file});
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(kAbnormal)) << boxes[0].text.toStdString();
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(registered(), kRegisteredBefore);
  EXPECT_TRUE(settingsCalls.isEmpty());
  const QStringList expected =
      kPrologue +
      QStringList{"2|0|2024年度基礎単価01.mdb|||開始|", "2|0|2025年度基礎単価01.mdb|||開始|"} +
      hierarchyRecords("基礎単価追加01.mdb") +
      QStringList{"6|0|ﾕｰｻﾞｰ基礎単価追加01.mdb|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ開始",
                  "6|1|ﾕｰｻﾞｰ基礎単価追加01.mdb|||追加ﾃﾞｰﾀ更新|対象外のﾃﾞｰﾀです。",
                  "6|1|ﾕｰｻﾞｰ基礎単価追加01.mdb|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ終了", "2|0||||終了|"} +
      restored();
  EXPECT_EQ(records(1), expected) << records(1).join("\n").toStdString();
}

// A user price file of another installation opens under none of this one's passwords: the
// record says why, besides the engine's number.
TEST_F(UnitPriceRun, AFileOfAnotherInstallationIsRecordedWithTheReason) {
  const QString file = layout().addedDir() + "/ﾕｰｻﾞｰ基礎単価追加01.mdb";
  hierarchyFile(file, "another installation", "書出_内訳表_ﾕｰｻﾞｰ", {});
  relist(layout(), {file});
  chained();
  QStringList refused;
  for (const QString& r : records(1)) {
    if (r.contains("3031")) refused << r;
  }
  EXPECT_EQ(refused, QStringList({"2|1|{mente}/追加/00/ﾕｰｻﾞｰ基礎単価追加01.mdb|||ﾊﾞｰｼﾞｮﾝ比較|"
                                  "ｺｰﾄﾞ=3031 内容=パスワードが正しくありません。"}));
}

// The base prices are of an older data version: the version-up program converts the copy in
// the work folder, and a cancel while the run waits for it writes everything back and ends the
// run as cancelled, with nothing applied or registered.
// A step after the driver fails: the escape backup takes the driver's registrations back with
// the data, so the files are offered again.
TEST_F(UnitPriceRun, AFailureAfterTheDriverTakesItsRegistrationsBack) {
  const QList<QByteArray> bytes = escapedBytes();
  tanClr = [] { g().intMainteErr = -14; };
  chained();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(kAbnormal)) << boxes[0].text.toStdString();
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(registered(), kRegisteredBefore);
  EXPECT_EQ(records(1).mid(records(1).size() - restored().size()), restored());
}

// The maintenance log is closed while the version-up program works, and it does not open
// again: the run fails, the file named, and writes its escape backup back. Its end closes
// nothing that did not open, where it said after its end message that slot 19 could not be
// closed.
TEST_F(UnitPriceRun, ALogThatDoesNotOpenAfterTheVersionUpFailsTheRunAndIsNotClosed) {
  olderBasePrices();
  const QString log = layout().logDb();
  versionUpFirst("mv '" + log + "' '" + log + ".gone'");
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  ASSERT_TRUE(QFile::rename(log + ".gone", log));
  // After the version-up and again before the end; then the end message alone.
  const QString missing = "ファイル '" + log + "' が見つかりません。";
  EXPECT_EQ(boxTexts(), QStringList({missing, missing, kAbnormal}));
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(registered(), kRegisteredBefore);
}

// Its neighbour: the log opens again but its table does not. The end closes the file and not
// the table that it never had, where it said after its end message that the table of slot 19
// could not be closed.
TEST_F(UnitPriceRun, ALogWithoutItsTableAfterTheVersionUpFailsTheRunAndOnlyTheFileIsClosed) {
  olderBasePrices();
  const QString log = layout().logDb();
  const QString empty = path("Vqm-without-table.Mdb");
  createDatabase(empty, testPassword("S"), {});
  versionUpFirst("mv '" + log + "' '" + log + ".kept' && cp '" + empty + "' '" + log + "'");
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  ASSERT_TRUE(QFile::remove(log));
  ASSERT_TRUE(QFile::rename(log + ".kept", log));
  EXPECT_EQ(boxTexts(),
            QStringList({"入力テーブルまたはクエリ 'T000' が見つかりません。", kAbnormal}));
  const db::Database& file = g().dbSlot[slotLog];
  EXPECT_FALSE(file.isSet() && file.isOpen());
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(registered(), kRegisteredBefore);
}

TEST_F(UnitPriceRun, ACancelDuringTheVersionUpWaitWritesEverythingBack) {
  olderBasePrices();
  // The version-up program notes that it started, then works until it is cancelled.
  const QString started = path("vqv-started");
  const QString program = layout().appPath + "/VQV.EXE";
  QFile::remove(program);
  {
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\necho \"$@\" > '" + started + "'\nexec sleep 5\n").toUtf8());
  }
  QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Each poll gives the program a moment of real time to start; the clock itself never waits.
  clock->onSleep = [&](int) {
    QThread::msleep(2);
    if (QFile::exists(started)) g().intCancel = -1;
  };
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("ﾒﾝﾃﾅﾝｽは途中でｷｬﾝｾﾙされました。"))
      << boxes[0].text.toStdString();
  EXPECT_EQ(vqmtest::readText(started).trimmed(), "M" + layout().appPath + "/Temp/");
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(changes(), QStringList());
  EXPECT_EQ(registered(), kRegisteredBefore);
  EXPECT_TRUE(settingsCalls.isEmpty());
  EXPECT_EQ(records(1), kPrologue + QStringList("2|0||||終了|") + restored())
      << records(1).join("\n").toStdString();
}

// The built program as the suite's main program chains the revision ("r2 <source folder>"):
// what the unit-price revision itself does, whatever the steps after it do.
class UnitPriceProcess : public VqmTest {};

TEST_F(UnitPriceProcess, TheBuiltProgramAppliesAndRegistersTheRevisionsFiles) {
  const sample::Layout l = sample::buildInstallation(path("vq"), samplePasswords());
  ASSERT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), l.appPath + "/vqm"));
  deliverUnitPrices(l, path("stage"));
  QProcess p;
  startChainedStep(p, l, 2);
  ASSERT_TRUE(p.waitForStarted(10000));
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  // The driver's records of the revision: kind 2 from the first yearly file to its end, with
  // the hierarchy maintenance's records of the two base-price files between.
  QStringList driver;
  bool in = false;
  for (const QString& line : sample::maintenanceLog(l)) {
    QStringList f = line.split(" | ");
    if (f.value(7) == "開始" && f.value(1) == "2") in = true;
    if (!in) continue;
    f.removeAt(3);  // the time
    f.removeAt(0);  // the run and sequence
    driver << f.join("|");
    if (f.value(5) == "終了" && f.value(0) == "2") break;
  }
  const auto hierarchy = [](const QString& file) {
    return QStringList{"6|正常|" + file + "|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ開始",
                       "6|正常|" + file + "|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ終了"};
  };
  EXPECT_EQ(driver, QStringList({"2|正常|2024年度基礎単価01.mdb|||開始|",
                                 "2|正常|2025年度基礎単価01.mdb|||開始|"}) +
                        hierarchy("基礎単価追加01.mdb") + hierarchy("ﾕｰｻﾞｰ基礎単価追加01.mdb") +
                        QStringList({"2|正常|2024年度損料単価01.mdb|||開始|",
                                     "2|正常|2025年度損料単価01.lzh|||開始|", "2|正常||||終了|"}))
      << driver.join("\n").toStdString();
  EXPECT_EQ(registeredIn(l), kRegisteredBefore + kRevisionFiles);
  // Edition 0 lets the user choose the data sets; without a screen nobody can, so the window
  // is not shown and the settings stay as they were.
  QStringList settings;
  for (const QString& line : sample::maintenanceLog(l)) {
    QStringList f = line.split(" | ");
    if (f.value(7) == "ｼｽﾃﾑ設定" || f.value(7).startsWith("ｼｽﾃﾑ設定　"))
      settings << f.value(7) + "|" + f.value(8);
  }
  EXPECT_EQ(settings, QStringList({"ｼｽﾃﾑ設定　開始|", "ｼｽﾃﾑ設定|ｼｽﾃﾑ設定はｷｬﾝｾﾙされました。",
                                   "ｼｽﾃﾑ設定　終了|"}));
}

// The sample as it is delivered, with nothing added: its yearly files installed, and its user
// price pattern's pattern in the user file after the user's own.
TEST_F(UnitPriceProcess, TheBuiltProgramAppliesTheSamplesOwnDeliveries) {
  const sample::Layout l = installWithProgram(path("vq"));
  const QStringList before = sample::dataDump(l);
  runChainedStepNormally(l, 2);
  const QStringList after = sample::dataDump(l);
  EXPECT_EQ(
      sample::dataChanges(before, after),
      QStringList({"2025年度基礎単価01.mdb Data: 更新番号 ---- -> 0000, 追加 2, 変更 0, 削除 0",
                   "2025年度基礎単価01.mdb Lock: 更新番号 ---- -> 0000, 追加 0, 変更 0, 削除 0",
                   "2025年度基礎単価01.mdb T110_202504_0000001: 更新番号 ---- -> 0012, 追加 3, "
                   "変更 0, 削除 0",
                   "2025年度基礎単価01.mdb T110_202504_0000002: 更新番号 ---- -> 0012, 追加 0, "
                   "変更 0, 削除 0",
                   "vqﾕｰｻﾞｰ.mdb T230: 更新番号 0012 -> 0012, 追加 1, 変更 0, 削除 0",
                   "vqﾕｰｻﾞｰ.mdb T231: 更新番号 0012 -> 0012, 追加 1, 変更 0, 削除 0"}));
  EXPECT_EQ(after.filter(QRegularExpression("^vqﾕｰｻﾞｰ.mdb\tT230\t\\d")),
            QStringList({"vqﾕｰｻﾞｰ.mdb\tT230\t100001\t0|自社舗装|自社 舗装工|0|-",
                         "vqﾕｰｻﾞｰ.mdb\tT230\t100002\t0|標準舗装|舗装工 標準|0|"}));
  EXPECT_EQ(registeredIn(l),
            kRegisteredBefore + QStringList({"2024年度基礎単価01.mdb", "2025年度基礎単価01.mdb",
                                             "2024年度損料単価01.mdb", "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb"}));
}

}  // namespace
