// Whole standard revisions of the sample installation, started through Main: two CDs asked for
// and swapped interactively, the same revision chained unattended ("r1"), a hierarchy file that
// fails in the middle and a cancel during the version-up wait, both written back from the
// escape backup, the next run after one killed while its new set stood aside, and runs of the
// built program.

#include "stdrevision_fixture.h"

#include "support/sysdb_fixture.h"

#include "common/state.h"
#include "runcontrol/m000f.h"

#include "sample/installation.h"
#include "settings/store.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace vqm;
using namespace vqmtest;

namespace {

class StdRevisionRun : public StdRevisionTest {
 protected:
  void SetUp() override {
    StdRevisionTest::SetUp();
    // The box script: a second CD when asked for the first time (swapped at the swap box),
    // none after it.
    g().boxes.setResponder([this](const ui::Box& box) -> int {
      boxes.push_back(box);
      if (box.text.contains("入れ替えて")) {
        secondCd();
        return ui::vbOK;
      }
      if (box.text.contains("枚目の標準改訂ＣＤがありますか？"))
        return box.text.startsWith("2") && twoCds ? ui::vbYes : ui::vbNo;
      return ui::defaultAnswer(box.style);
    });
  }
  MainResult chained() {
    holdLock(1);
    return startTool("r1 %1");
  }
  QStringList boxTexts() const {
    QStringList texts;
    for (const ui::Box& b : boxes) texts << b.text;
    return texts;
  }
  // The suite's starter of a chained revision says how many CDs it has.
  void cdCount(const QString& count) const {
    settings::Store(layout().locations())
        .SaveSetting("VQ", "Mainte.Shosai", "HyoKai.CDCount", count);
  }
  bool twoCds = false;
};

const QString kEnded = "ﾒﾝﾃﾅﾝｽが終了しました。";

// The settings of the run and the escape backup, which begin every run here, then the first
// CD's preparation: the steps before a revision and the list of the user's rows.
QStringList prologue(const QString& archive) {
  QStringList out = {"1|2||||標準ﾃﾞｰﾀのﾊﾞｯｸｱｯﾌﾟをとる|",     "1|2||||ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ:{back}|",
                     "1|2||||ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ:" + archive + "|", "1|2||||ｺﾋﾟｰをする:{data}|",
                     "1|2||||ｼｽﾃﾑ設定を更新する|",           "1|2||||最適化をする|"};
  for (const QString file :
       {"{list}", "{app}/VQSYS.MDB", "{data}/vq標準.mdb", "{data}/vqﾕｰｻﾞｰ.mdb"}) {
    out << "1|0|" + file + "|||ﾊﾞｯｸｱｯﾌﾟ開始|"
        << "1|0|" + file + "|||ﾊﾞｯｸｱｯﾌﾟ終了|";
  }
  return out + QStringList{"1|0||||標準改訂前準備処理|", "1|0||||ﾕｰｻﾞﾃﾞｰﾀﾘｽﾄ作成|"};
}

// The new standard set unpacked over the installed one.
const QStringList kNewSet = {"1|0|{mente}/vq/標準/vq標準.lzh|||圧縮ﾌｧｲﾙの解凍開始|",
                             "1|0|{mente}/vq/標準/vq標準.lzh|||圧縮ﾌｧｲﾙの解凍終了|",
                             "1|0||||vq標準.mdb 更新しました。|"};

// The hierarchy file applied, then the user's listed rows carried into the new standard data
// after the last row, and the end of the CD's call.
const QStringList kHierarchyAndCarryOver = {"6|0|基礎単価改訂01.mdb|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ開始",
                                            "6|0|基礎単価改訂01.mdb|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ終了",
                                            "1|0|{data}/vq標準.mdb|T214||開始|",
                                            "1|0|{data}/vq標準.mdb|T224||開始|",
                                            "1|0|{data}/vq標準.mdb|T244||開始|",
                                            "1|0|{data}/vq標準.mdb|T254||開始|",
                                            "1|0||||終了|"};

// One call over the user file's tables after the CDs (check, code conversion).
QStringList userPass(const QString& action) {
  QStringList out = {"1|0||||標準改訂前準備処理|"};
  for (const QString table : {"T214", "T224", "T244", "T253", "T254"}) {
    out << "1|0|{data}/vqﾕｰｻﾞｰ.mdb|" + table + "||" + action + "|";
  }
  return out << "1|0||||終了|";
}

// The check and the code conversion of the user rows, the system settings and the compaction.
const QStringList kAfterTheCds =
    userPass("ﾁｪｯｸ開始") + userPass("ｺｰﾄﾞ変換開始") +
    QStringList{"1|0|{app}/VQSYS.MDB|||ｼｽﾃﾑ設定　開始|", "1|0|{app}/VQSYS.MDB|||ｼｽﾃﾑ設定　終了|",
                "1|0|{app}/VQSYS.MDB|||最適化開始|",     "1|0|{app}/VQSYS.MDB|||最適化終了|",
                "1|0|{data}/vq標準.mdb|||最適化開始|",   "1|0|{data}/vq標準.mdb|||最適化終了|",
                "1|0|{data}/vqﾕｰｻﾞｰ.mdb|||最適化開始|",  "1|0|{data}/vqﾕｰｻﾞｰ.mdb|||最適化終了|"};

// A revision of one CD as the chained step and the built program run it.
const QStringList kOneCdLog =
    prologue("VqEscape00") + kNewSet + kHierarchyAndCarryOver + kAfterTheCds;

// The escape backup written back after a run that failed or was cancelled.
QStringList restored() {
  QStringList out;
  for (const QString file : {"000123.mdb", "VQSYS.MDB", "vq標準.mdb", "vqﾕｰｻﾞｰ.mdb"}) {
    out << "21|0|{back}/VqEscape00.lzh|" + file + "||ﾘｽﾄｱ開始|"
        << "21|0|{back}/VqEscape00.lzh|" + file + "||ﾘｽﾄｱ終了|";
  }
  return out;
}

// What the revision does to the data: the new set's data version in place of the installed
// one, the set's node and those of the CDs' hierarchy files with their detail rows in the
// breakdown kind's tables (the kind writes its user-side pair), and the user's row carried over
// under the code of the new set's row, with the dates of that row and the user's price.
QStringList applied(int nodes) {
  const QString added =
      ": 更新番号 0012 -> 0012, 追加 " + QString::number(nodes) + ", 変更 0, 削除 0";
  return {"vq標準.mdb Data: 更新番号 0000 -> 0000, 追加 0, 変更 1, 削除 0",
          "vq標準.mdb T244" + added, "vq標準.mdb T246" + added,
          "vqﾕｰｻﾞｰ.mdb T214: 更新番号 0012 -> 0012, 追加 0, 変更 1, 削除 0"};
}
const QStringList kApplied = applied(2);
const QStringList kUserT214 = {
    "#\t0012      0001 単価表",
    "3|D00000000000000000000030001\t1003|ｺﾝｸﾘｰﾄ打設|2024-04-01|2099-12-31|2024-05-01|0|0|16000"};

// One field of a dumped table's rows (part 0 the key, 1 the rest), below its header.
QStringList column(const QStringList& rows, int part, int field) {
  QStringList out;
  for (const QString& row : rows.mid(1)) out << row.split('\t').value(part).split('|').value(field);
  return out;
}

const QStringList kRegisteredBefore = {"0012.lzh", "地区02.mdb"};
const QStringList kRegistered = kRegisteredBefore + QStringList{"vq標準.lzh", "基礎単価改訂01.mdb"};

TEST_F(StdRevisionRun, TwoCdsAreAskedForSwappedAndApplied) {
  M000F& f = window(1);
  fillPanel(f, 1);
  f.ImNumber10(1).setValue(0);  // the number of CDs is not known: the run asks
  twoCds = true;
  run();
  const QStringList texts = boxTexts();
  ASSERT_EQ(texts.size(), 4) << texts.join("\n").toStdString();
  EXPECT_EQ(texts.mid(0, 3), QStringList({"2枚目の標準改訂ＣＤがありますか？",
                                          "ＣＤを2枚目のＣＤと入れ替えて[ＯＫ]を押してください。",
                                          "3枚目の標準改訂ＣＤがありますか？"}));
  EXPECT_TRUE(texts[3].startsWith(kEnded)) << texts[3].toStdString();
  EXPECT_EQ(changes(), applied(3));
  EXPECT_EQ(table("vq標準.mdb", "T246"),
            QStringList({"#\t0012      0001 内訳表", "0|10000|2024-04-01|2099-12-31\t7|1|0|土工|-",
                         "0|10001|2024-04-01|2099-12-31\t7|2|0|ｺﾝｸﾘｰﾄ工|-",
                         "0|10002|2024-04-01|2099-12-31\t7|3|0|舗装工|-"}));
  EXPECT_EQ(column(table("vq標準.mdb", "T244"), 0, 1),
            QStringList({"AZ0000000000000000000010000", "AZ0000000000000000000020000",
                         "AZ0000000000000000000030000"}));
  EXPECT_EQ(table("vqﾕｰｻﾞｰ.mdb", "T214"), kUserT214);
  // Both CDs registered their files; the second refreshed the rows of the first.
  EXPECT_EQ(registered(), kRegistered);
  // The list of the user's rows is made again by the next revision.
  EXPECT_EQ(setting("Mainte", "Hyojyn.User"), "");
  // The second CD brings the hierarchy file again (its set archive stayed on the first).
  const QStringList expected = prologue("VqEscape02") + kNewSet + kHierarchyAndCarryOver +
                               QStringList("1|0||||標準改訂前準備処理|") + kHierarchyAndCarryOver +
                               kAfterTheCds;
  EXPECT_EQ(records(1), expected) << records(1).join("\n").toStdString();
}

// An unattended step never stops to ask for another CD when its starter says the revision has
// one: it runs that CD and goes straight on to the user rows; the chain then goes on. (With the
// count left open it asks as an interactive run does, when a screen can answer; without one it
// takes the CD it has, as the built program's run below shows.)
TEST_F(StdRevisionRun, TheSameRevisionRunsUnattended) {
  cdCount("1");
  const MainResult result = chained();
  EXPECT_TRUE(result.endProcess);
  EXPECT_TRUE(boxes.empty()) << boxTexts().join("\n").toStdString();
  EXPECT_EQ(changes(), kApplied);
  EXPECT_EQ(registered(), kRegistered);
  EXPECT_EQ(setting("Mainte.Shosai", "Renzoku"), "0");
  EXPECT_EQ(lockHolder(), "Maintenance");
  EXPECT_EQ(records(1), kOneCdLog) << records(1).join("\n").toStdString();
}

// A copy-to folder typed with blanks round it and a last "/" is the folder the check passes:
// the new set goes into it and the settings are pointed at it, as with the folder typed bare.
TEST_F(StdRevisionRun, ACopyToFolderTypedWithBlanksIsTheFolderTheCheckPassed) {
  M000F& f = window(1);
  fillPanel(f, 1);
  f.ImText6(1).setText("  " + layout().dataDir + "/ ");
  run();
  const QStringList texts = boxTexts();
  ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
  EXPECT_TRUE(texts[0].startsWith(kEnded)) << texts[0].toStdString();
  EXPECT_EQ(changes(), kApplied);
  EXPECT_EQ(registered(), kRegistered);
  // The record of the run's settings and the window name the folder as the check passed it.
  const QStringList expected =
      prologue("VqEscape02") + kNewSet + kHierarchyAndCarryOver + kAfterTheCds;
  EXPECT_EQ(records(1), expected) << records(1).join("\n").toStdString();
  EXPECT_EQ(f.ImText6(1).text(), layout().dataDir);
}

// The hierarchy file lacks its detail table: the hierarchy maintenance fails on the first CD,
// the escape backup gives every byte back, and the download list stays as it was (a file
// registered now would never be offered again).
TEST_F(StdRevisionRun, AFailingHierarchyFileWritesEveryByteBack) {
  damageHierarchyFile();
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  const QStringList texts = boxTexts();
  ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
  EXPECT_TRUE(texts[0].startsWith("ﾒﾝﾃﾅﾝｽは異常終了しました。")) << texts[0].toStdString();
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(changes(), QStringList());
  EXPECT_EQ(registered(), kRegisteredBefore);
  const QString missing = "入力テーブルまたはクエリ 'T244' が見つかりません。";
  const QStringList failed = {"6|0|基礎単価改訂01.mdb|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ開始",
                              "6|1|基礎単価改訂01.mdb|T244||ｵｰﾌﾟﾝ|" + missing,
                              "6|1|基礎単価改訂01.mdb|T244||ｸﾛｰｽﾞ|" + missing +
                                  "オブジェクト変数または With ブロック変数が設定されていません。",
                              "6|1|基礎単価改訂01.mdb|||追加ﾃﾞｰﾀ|ﾒﾝﾃﾅﾝｽ終了", "1|0||||終了|"};
  EXPECT_EQ(records(1), prologue("VqEscape00") + kNewSet + failed + restored())
      << records(1).join("\n").toStdString();
}

// Cancel pressed while the version-up program converts the new standard set: the set's backups
// and the escape backup are written back, the run ends as cancelled, nothing is registered.
TEST_F(StdRevisionRun, ACancelDuringTheVersionUpWaitWritesTheFilesBack) {
  sample::failVersionUp(layout());
  clock->onSleep = [](int) { g().intCancel = -1; };
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  const QStringList texts = boxTexts();
  ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
  EXPECT_TRUE(texts[0].startsWith("ﾒﾝﾃﾅﾝｽは途中でｷｬﾝｾﾙされました。")) << texts[0].toStdString();
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(changes(), QStringList());
  EXPECT_EQ(registered(), kRegisteredBefore);
  EXPECT_EQ(setting("mainte", "Mainte.verflg"), "0");
  EXPECT_EQ(records(1),
            prologue("VqEscape00") + kNewSet.mid(0, 2) + QStringList("1|0||||終了|") + restored())
      << records(1).join("\n").toStdString();
}

// A run killed while it installed the new set left the installed standard file only as
// "bak_vq標準.mdb", with the new set unconverted in its place or, killed before the set stood,
// nothing there. The next run starts from that file again: it applies the revision whole, and
// when it fails (after the set was installed, or cancelled while the set is converted) the
// installed file comes back, never the killed run's set.
enum class NextRun { Normal, FailsAfterTheSet, CancelledDuringTheVersionUp };

struct Killed {
  bool setStood;
  NextRun next;
};

class AfterAKilledInstallation : public StdRevisionRun,
                                 public ::testing::WithParamInterface<Killed> {};

TEST_P(AfterAKilledInstallation, TheNextRunStartsFromTheFileKeptAside) {
  const QString stdFile = layout().stdFile();
  const QString kept = layout().dataDir + "/bak_vq標準.mdb";
  const QByteArray installed = contents(stdFile);
  ASSERT_TRUE(QFile::rename(stdFile, kept));
  if (GetParam().setStood) {
    ASSERT_TRUE(QFile::copy(path("stage/vq標準.mdb"), stdFile));
  }
  const NextRun next = GetParam().next;
  if (next == NextRun::FailsAfterTheSet) damageHierarchyFile();
  if (next == NextRun::CancelledDuringTheVersionUp) {
    clock->onSleep = [](int) { g().intCancel = -1; };
  }
  chained();
  EXPECT_FALSE(QFile::exists(kept));
  if (next == NextRun::Normal) {
    EXPECT_EQ(changes(), kApplied);
  } else {
    EXPECT_EQ(contents(stdFile), installed);
    EXPECT_EQ(changes(), QStringList());
  }
}

INSTANTIATE_TEST_SUITE_P(StdRevisionRun, AfterAKilledInstallation,
                         ::testing::Values(Killed{true, NextRun::Normal},
                                           Killed{true, NextRun::FailsAfterTheSet},
                                           Killed{true, NextRun::CancelledDuringTheVersionUp},
                                           Killed{false, NextRun::Normal},
                                           Killed{false, NextRun::FailsAfterTheSet}),
                         [](const auto& info) {
                           const std::string set = info.param.setStood ? "SetStood" : "SetGone";
                           switch (info.param.next) {
                             case NextRun::Normal:
                               return set + "_Normal";
                             case NextRun::FailsAfterTheSet:
                               return set + "_FailsAfterTheSet";
                             case NextRun::CancelledDuringTheVersionUp:
                               return set + "_CancelledDuringTheVersionUp";
                           }
                           return set;
                         });

// The built program on the same installation, chained as the suite chains it. The sample's
// version-up program reports finished when it is done, and the run ends normally; one that
// ends without reporting fails the run, and the escape backup writes every byte back. Nobody
// can answer a box there: the one CD is the last.
class BuiltProgram : public StdRevisionRun {
 protected:
  void SetUp() override {
    StdRevisionRun::SetUp();
    ASSERT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), layout().appPath + "/vqm"));
  }
  // The exit code of a whole chained step.
  int chainedRun() const {
    QProcess p;
    startChainedStep(p, layout(), 1);
    EXPECT_TRUE(p.waitForStarted(10000));
    EXPECT_TRUE(p.waitForFinished(120000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
};

TEST_F(BuiltProgram, RunsTheRevisionAsTheVersionUpProgramAnswers) {
  EXPECT_EQ(chainedRun(), 0);
  EXPECT_EQ(changes(), kApplied);
  EXPECT_EQ(registered(), kRegistered);
  EXPECT_EQ(records(1), kOneCdLog) << records(1).join("\n").toStdString();
}

// The next revision carries the user's row over again: it keeps its code, its dates and its
// price, and the check after the revision finds nothing of the user's to delete.
TEST_F(BuiltProgram, TheUsersRowOutlivesTwoRevisions) {
  ASSERT_EQ(chainedRun(), 0);
  const QStringList carried = table("vqﾕｰｻﾞｰ.mdb", "T214");
  ASSERT_EQ(carried.size(), 2);
  nextRevision();
  ASSERT_EQ(chainedRun(), 0) << records(2).join("\n").toStdString();
  EXPECT_EQ(table("vqﾕｰｻﾞｰ.mdb", "T214"), carried);
  for (const QString& record : records(2)) {
    EXPECT_FALSE(record.contains("削除")) << record.toStdString();
  }
}

TEST_F(BuiltProgram, AVersionUpProgramThatNeverAnswersFailsTheRevision) {
  sample::failVersionUp(layout());
  const QList<QByteArray> bytes = escapedBytes();
  EXPECT_EQ(chainedRun(), 1);
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(changes(), QStringList());
  EXPECT_EQ(registered(), kRegisteredBefore);
  const QStringList failed = {
      "1|1|{data}/vq標準.mdb|||ﾊﾞｰｼﾞｮﾝｱｯﾌﾟ|VQV.EXEが終了を知らせずに終わりました。",
      "1|0||||終了|"};
  EXPECT_EQ(records(1), prologue("VqEscape00") + kNewSet.mid(0, 2) + failed + restored())
      << records(1).join("\n").toStdString();
}

// A revision killed while its new set waits for the version-up: the installed standard file
// stands aside as "bak_vq標準.mdb". The next run starts from it: one that fails gives it back
// whole, and one that ends normally applies the revision whole.
TEST_F(BuiltProgram, ARevisionKilledWhileItsSetIsConvertedLeavesTheInstalledFileToTheNextRun) {
  const QString stdFile = layout().stdFile();
  const QString kept = layout().dataDir + "/bak_vq標準.mdb";
  const QByteArray installed = contents(stdFile);
  {
    QProcess p;
    startChainedStep(p, layout(), 1);
    ASSERT_TRUE(p.waitForStarted(10000));
    killWhen(p, [&] { return QFileInfo::exists(kept) && QFileInfo::exists(stdFile); });
  }
  ASSERT_NE(contents(stdFile), installed);

  sample::failVersionUp(layout());
  EXPECT_EQ(chainedRun(), 1);
  EXPECT_EQ(contents(stdFile), installed);
  EXPECT_FALSE(QFile::exists(kept));
  EXPECT_EQ(changes(), QStringList());

  QFile::remove(layout().versionUpFailMark());
  EXPECT_EQ(chainedRun(), 0);
  EXPECT_EQ(changes(), kApplied);
}

}  // namespace
