// Whole district updates of a sample installation through Main, every routine of the run
// built: a design document put into place, a district file of the hierarchy kind 10 and an
// archive of kind 12 applied to the user data, each registered; interactively and as a chained
// step; and a file that fails in the middle, after which the escape backup gives every byte back.

#include "common/state.h"
#include "support/sysdb_fixture.h"

#include "db/db.h"
#include "sample/datadump.h"
#include "sample/installation.h"
#include "sample/maintelog.h"

#include "district_fixture.h"
#include "run_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace vqm;
using namespace vqmtest;

namespace {

class DistrictRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    addDistrictFiles(layout(), damaged());
    before = dump();
  }
  virtual bool damaged() const { return false; }

  MainResult chained() {
    holdLock(6);
    g().callees = RunCallees{};
    return startTool("r6 %1");
  }
};

class DamagedDistrictRun : public DistrictRun {
 protected:
  bool damaged() const override { return true; }
};

// What the run does to the data: the design document put into place, in each kind the node
// of the district taken in after the user's own and the detail row of an earlier district
// delivery removed; the district's item of kind 10 comes in with its side rows.
const QStringList kApplied = {
    "vq金入設計書01.mdb Data: 更新番号 ---- -> 0000, 追加 1, 変更 0, 削除 0",
    "vq金入設計書01.mdb Lock: 更新番号 ---- -> 0000, 追加 0, 変更 0, 削除 0",
    "vqﾕｰｻﾞｰ.mdb T244: 更新番号 0012 -> 0012, 追加 0, 変更 0, 削除 1",
    "vqﾕｰｻﾞｰ.mdb T246: 更新番号 0012 -> 0012, 追加 1, 変更 0, 削除 0",
    "vqﾕｰｻﾞｰ.mdb T282: 更新番号 0001 -> 0001, 追加 2, 変更 0, 削除 0",
    "vqﾕｰｻﾞｰ.mdb T284: 更新番号 0012 -> 0012, 追加 2, 変更 0, 削除 1",
    "vqﾕｰｻﾞｰ.mdb T286: 更新番号 0012 -> 0012, 追加 1, 変更 0, 削除 0"};

const QStringList kRegistered = {"0012.lzh", "地区02.mdb", "vq金入設計書01.mdb", "地区10.mdb",
                                 "地区12.lzh"};

// The escape backup of the user file, which begins every run here.
const QStringList kPrologue = {"6|2||||ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ:{back}|",
                               "6|2||||ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ:VqEscTik00|",
                               "6|2||||最適化をしない|",
                               "6|0|{list}|||ﾊﾞｯｸｱｯﾌﾟ開始|",
                               "6|0|{list}|||ﾊﾞｯｸｱｯﾌﾟ終了|",
                               "6|0|{data}/vqﾕｰｻﾞｰ.mdb|||ﾊﾞｯｸｱｯﾌﾟ開始|",
                               "6|0|{data}/vqﾕｰｻﾞｰ.mdb|||ﾊﾞｯｸｱｯﾌﾟ終了|"};

// The design document's two records and the hierarchy maintenance's of the first file.
const QStringList kFirstFiles = {"6|0|vq金入設計書01.mdb|||開始|", "6|0|vq金入設計書01.mdb|||終了|",
                                 "6|0|地区10.mdb|||地区ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ開始",
                                 "6|0|地区10.mdb|||地区ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ終了"};

TEST_F(DistrictRun, AChainedStepAppliesEveryDistrictFileAndRegistersIt) {
  const MainResult result = chained();
  EXPECT_TRUE(result.endProcess);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
  EXPECT_EQ(changes(), kApplied);
  EXPECT_EQ(
      table("vqﾕｰｻﾞｰ.mdb", "T286"),
      QStringList({"#\t0012      0001 地区T286", "0|12000|2024-04-01|2099-12-31\t7|1|0|自社|-",
                   "0|12001|2024-04-01|2099-12-31\t7|2|0|地区帳票|代理店=data;"}));
  // The item is numbered after the user's own code of its head, each branch kept, marked as
  // the district's; the user's row under the user's node stays.
  EXPECT_EQ(
      table("vqﾕｰｻﾞｰ.mdb", "T284"),
      QStringList({"#\t0012      0001 地区T284",
                   "0|OZ0000000000000000000030000|0|2024-04-01|2099-12-31\t12000|0|-",
                   "0|OZ0000000000000000000040000|0|2024-04-01|2099-12-31\t20001|0|代理店=data;",
                   "0|OZ0000000000000000000040001|0|2024-04-01|2099-12-31\t20001|0|"
                   "版=2;代理店=data;"}));
  EXPECT_EQ(table("vqﾕｰｻﾞｰ.mdb", "T282"),
            QStringList({"#\t0001      0001 T282", "0|OZ0000000000000000000040000|1\t0|-",
                         "0|OZ0000000000000000000040001|1\t0|-"}));
  EXPECT_EQ(
      table("vqﾕｰｻﾞｰ.mdb", "T246"),
      QStringList({"#\t0012      0001 地区T246", "0|12000|2024-04-01|2099-12-31\t7|1|0|自社|-",
                   "0|12001|2024-04-01|2099-12-31\t7|2|0|地区内訳|代理店=data;"}));
  EXPECT_EQ(RunTest::contents(layout().dataDir + "/" + districtDesignName()),
            RunTest::contents(layout().districtDir() + "/" + districtDesignName()));
  EXPECT_EQ(registered(), kRegistered);
  const QStringList expected =
      kPrologue + kFirstFiles +
      QStringList{"6|0|地区12.mdb|||地区ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ開始", "6|0|地区12.mdb|||地区ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ終了",
                  "6|0||||終了|", "6|0|{data}/vqﾕｰｻﾞｰ.mdb|||最適化開始|",
                  "6|0|{data}/vqﾕｰｻﾞｰ.mdb|||最適化終了|"};
  EXPECT_EQ(records(1), expected) << records(1).join("\n").toStdString();
}

TEST_F(DistrictRun, AnInteractiveRunAppliesTheSameAndEndsWithItsMessage) {
  holdLock(6);
  g().callees = RunCallees{};
  M000F& f = window(6);
  fillPanel(f, 6);
  boxes.clear();
  run();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("ﾒﾝﾃﾅﾝｽが終了しました。")) << boxes[0].text.toStdString();
  EXPECT_EQ(changes(), kApplied);
  EXPECT_EQ(registered(), kRegistered);
}

TEST_F(DamagedDistrictRun, AFileThatFailsInTheMiddleHasTheEscapeBackupGiveEveryByteBack) {
  const QList<QByteArray> bytes = dataBytes();
  chained();
  ASSERT_EQ(boxes.size(), 1u) << records(1).join("\n").toStdString();
  EXPECT_TRUE(boxes[0].text.startsWith("ﾒﾝﾃﾅﾝｽは異常終了しました。"))
      << boxes[0].text.toStdString();
  EXPECT_EQ(dataBytes(), bytes);
  // The design document is put into place by a copy of its own; the user file is written back.
  EXPECT_EQ(changes(), kApplied.mid(0, 2));
  EXPECT_EQ(registered(), kRegistered.mid(0, 2));
  const QStringList failed = {
      "6|0|地区12.mdb|||地区ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ開始",
      "6|1|地区12.mdb|T144||ｵｰﾌﾟﾝ|入力テーブルまたはクエリ 'T144' が見つかりません。",
      "6|1|地区12.mdb|T244||ｵｰﾌﾟﾝ|入力テーブルまたはクエリ 'T144' が見つかりません。"
      "入力テーブルまたはクエリ 'T244' が見つかりません。",
      "6|1|地区12.mdb|T144||ｸﾛｰｽﾞ|入力テーブルまたはクエリ 'T144' が見つかりません。"
      "入力テーブルまたはクエリ 'T244' "
      "が見つかりません。オブジェクトが無効か、既に設定されていません。",
      "6|1|地区12.mdb|T244||ｸﾛｰｽﾞ|入力テーブルまたはクエリ 'T144' が見つかりません。"
      "入力テーブルまたはクエリ 'T244' "
      "が見つかりません。オブジェクトが無効か、既に設定されていません。"
      "オブジェクトが無効か、既に設定されていません。",
      "6|1|地区12.mdb|||地区ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ終了",
      "6|0||||終了|",
      "21|0|{back}/VqEscTik00.lzh|000123.mdb||ﾘｽﾄｱ開始|",
      "21|0|{back}/VqEscTik00.lzh|000123.mdb||ﾘｽﾄｱ終了|",
      "21|0|{back}/VqEscTik00.lzh|vqﾕｰｻﾞｰ.mdb||ﾘｽﾄｱ開始|",
      "21|0|{back}/VqEscTik00.lzh|vqﾕｰｻﾞｰ.mdb||ﾘｽﾄｱ終了|"};
  EXPECT_EQ(records(1), kPrologue + kFirstFiles + failed) << records(1).join("\n").toStdString();
}

// An installation with no design document registered: the district's design document has
// nothing to be compared with; its record names the table that has no file, and it is neither
// put into place nor registered, while the other files go on.
TEST_F(DistrictRun, ADesignDocumentWithNoInstalledOneIsLeftOutNamingTheTable) {
  {
    db::Workspace ws;
    ws.openDatabase(layout().sysDb(), false, false, testPassword("S"))
        .execute("DELETE FROM S000 WHERE A000 = 'T000'");
    ws.close();
  }
  chained();
  EXPECT_TRUE(records(1).contains("6|1|{mente}/地区/" + districtDesignName() +
                                  "|||ﾊﾞｰｼﾞｮﾝ比較|ｺｰﾄﾞ=3024 内容=対象：ﾃｰﾌﾞﾙ[T000] "
                                  "のﾃﾞｰﾀﾌｧｲﾙが登録されていません。"))
      << records(1).join("\n").toStdString();
  EXPECT_FALSE(QFileInfo::exists(layout().dataDir + "/" + districtDesignName()));
  EXPECT_EQ(changes(), kApplied.mid(2));
  EXPECT_EQ(registered(), QStringList({"0012.lzh", "地区02.mdb", "地区10.mdb", "地区12.lzh"}));
}

// The built program, started as the suite's main program chains the district update.
class DistrictProcess : public VqmTest {};

TEST_F(DistrictProcess, TheBuiltProgramAppliesTheDistrictFilesAsAChainedStep) {
  const sample::Layout l = sample::buildInstallation(path("sample"), samplePasswords());
  ASSERT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), l.appPath + "/vqm"));
  addDistrictFiles(l);
  const QStringList before = sample::dataDump(l);
  QProcess p;
  startChainedStep(p, l, 6);
  ASSERT_TRUE(p.waitForFinished(120000));
  const QStringList log = sample::maintenanceLog(l);
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << log.join("\n").toStdString();
  EXPECT_EQ(sample::dataChanges(before, sample::dataDump(l)), kApplied);
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.back().contains("終了")) << log.join("\n").toStdString();
}

// The sample's own district data, with nothing added: 地区01.mdb is due, so every listed file
// of the folder goes (地区02.mdb was applied before), and their unit-price patterns come into
// the user file after the user's own, marked as the district's.
TEST_F(DistrictProcess, TheBuiltProgramAppliesTheSamplesDueDistrictFile) {
  const sample::Layout l = installWithProgram(path("sample"));
  const QStringList before = sample::dataDump(l);
  runChainedStepNormally(l, 6);
  const QStringList after = sample::dataDump(l);
  EXPECT_EQ(sample::dataChanges(before, after),
            QStringList({"vqﾕｰｻﾞｰ.mdb T230: 更新番号 0012 -> 0012, 追加 3, 変更 0, 削除 0",
                         "vqﾕｰｻﾞｰ.mdb T231: 更新番号 0012 -> 0012, 追加 3, 変更 0, 削除 0"}));
  EXPECT_EQ(after.filter(QRegularExpression("^vqﾕｰｻﾞｰ.mdb\tT230\t\\d")),
            QStringList({"vqﾕｰｻﾞｰ.mdb\tT230\t100001\t0|自社舗装|自社 舗装工|0|-",
                         "vqﾕｰｻﾞｰ.mdb\tT230\t100002\t0|地区舗装|舗装工 地区|0|代理店=data;",
                         "vqﾕｰｻﾞｰ.mdb\tT230\t100003\t0|地区側溝|側溝工 地区|0|代理店=data;",
                         "vqﾕｰｻﾞｰ.mdb\tT230\t100004\t0|地区擁壁|擁壁工 地区|0|代理店=data;"}));
  EXPECT_EQ(registeredIn(l), QStringList({"0012.lzh", "地区02.mdb", "地区01.mdb"}));
}

}  // namespace
