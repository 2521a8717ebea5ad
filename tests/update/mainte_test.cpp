// The update driver's frame: configuration per mode, the local steps, the status records, the
// order of the phases and the end of a call.

#include "update/mainte.h"
#include "update/mainterun.h"

#include "common/progress.h"
#include "common/sibling.h"
#include "common/slots.h"
#include "common/state.h"
#include "update_fixture.h"

#include "db/db.h"
#include "os/files.h"
#include "sample/databases.h"
#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

using namespace vqm;
using updatetest::UpdateTest;

namespace {

// Adds nothing to UpdateTest; it only groups the tests of the driver's frame.
class FrameTest : public UpdateTest {};

TEST_F(FrameTest, EachModeTakesItsWorkFolderColumnsAndSlots) {
  struct Case {
    int mode;
    QString imText2;
    QString workDir;  // "<app>" stands for the program folder
    QString fileCols;
    QString tblCols;
  };
  // Only mode 0 reads ImText2(0), adding a trailing slash when it is missing. Empty text stays
  // empty instead of becoming "/". Modes 1, 2 and 6 always use <app>/Temp/.
  const std::vector<Case> cases = {
      {0, "/work/w", "/work/w/", "146", "257"},
      {0, "/work/w/", "/work/w/", "146", "257"},
      {0, "", "", "146", "257"},  // never the root
      {1, "/x", "<app>/Temp/", "134", "257"},
      {2, "/x", "<app>/Temp/", "145", "2 6"},
      {6, "/x", "<app>/Temp/", "134", "257"},
  };
  for (const Case& c : cases) {
    g().panel.ImText2(0).setText(c.imText2);
    MainteRun run(c.mode, 0);
    run.start();
    QString expected = c.workDir;
    expected.replace("<app>", appPath());
    EXPECT_EQ(run.strWorkDir, expected) << c.mode;
    EXPECT_EQ(run.strFileCols, c.fileCols) << c.mode;
    EXPECT_EQ(run.strTblCols, c.tblCols) << c.mode;
    // A negative slot is closed; opening flips its sign, so -20 becomes 20 (see the open and close
    // test below).
    EXPECT_EQ(run.dbSlots, (std::array<int, 5>{-20, -11, -12, 0, 0}));
    EXPECT_EQ(run.rsSlots, (std::array<int, 5>{-20, -11, -12, 0, 0}));
  }
  EXPECT_TRUE(QFileInfo(path("Mente")).isDir());
}

TEST_F(FrameTest, StartClearsTheErrorAndTakesTheResumeRow) {
  g().strMainte[3] = "0012";
  g().Command = "vqm  r0 /mainte/dir ";
  // With Lab0 at -1 the resume row is Lab10, which is 5. With Lab0 at 3 it is 1.
  for (const auto& [lab0, expected] : std::vector<std::pair<int, int>>{{-1, 5}, {3, 1}}) {
    // intMainteErr is set to -3 so the test shows that start resets it to 0.
    g().intMainteErr = -3;
    g().panel.Lab0 = lab0;
    g().panel.Lab10 = 5;
    MainteRun run(0, 0);
    run.start();
    EXPECT_EQ(run.startRow, expected);
    EXPECT_EQ(g().intMainteErr, 0);
    EXPECT_EQ(run.lastNo, "0012");
    // The leading word and the surrounding spaces are dropped from the command.
    EXPECT_EQ(run.cmdFolder, "r0 /mainte/dir");
  }
  EXPECT_TRUE(textLog().contains("[Mainte実行] mode=0"));
}

TEST_F(FrameTest, StatusRecordsSayWhatEachCodeMeans) {
  struct Case {
    int status;
    QString message;
    QString record;  // "" when none is written
    int statusAfter;
    int mainteErrAfter;
  };
  // Failure codes keep their status and write a record ending in 1. The start and end codes -20 to
  // -24 write a record ending in 0 and reset status to 0. Codes -34 and -35 write nothing and set
  // intMainteErr to -1.
  const std::vector<Case> cases = {
      {-1, "E failed", "6|s1|s2|圧縮ﾌｧｲﾙの解凍|解凍失敗|1", -1, 0},
      {-10, "3024=見つかりません", "6|s1|s2|ｵｰﾌﾟﾝ|3024=見つかりません|1", -10, 0},
      {-11, "3420=無効", "6|s1|s2|ｸﾛｰｽﾞ|3420=無効|1", -11, 0},
      // A refusal message left by the version comparison goes with the next record.
      {-20, "新しいﾃﾞｰﾀです。", "6|s1|s2|開始|新しいﾃﾞｰﾀです。|0", 0, 0},
      {-21, "", "6|s1|s2|終了||0", 0, 0},
      {-22, "", "6|s1|s2|ｺｰﾄﾞ変換開始||0", 0, 0},
      {-23, "", "6|s1|s2|ﾁｪｯｸ開始||0", 0, 0},
      {-24, "", "6|s1|s2|削除開始||0", 0, 0},
      {-30, "3420=x", "6|s1|s2|エラー|3420=x|1", -30, 0},
      {-33, "3078=x", "6|s1|s2|エラー|3078=x|1", -33, 0},
      // Codes a called routine hands over without an entry of their own.
      {-7, "古いﾃﾞｰﾀ", "6|s1|s2|ｴﾗｰ発生|ｺｰﾄﾞ=-7 内容=古いﾃﾞｰﾀ|1", -7, 0},
      {3031, "", "6|s1|s2|ｴﾗｰ発生|ｺｰﾄﾞ=3031 内容=|1", 3031, 0},
      // A unit-price row whose file is missing or unknown is passed over without a record.
      {-34, "m", "", -34, -1},
      {-35, "m", "", -35, -1},
  };
  for (const Case& c : cases) {
    // The log is emptied for each case, so records() shows only that case's record.
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    g().intMainteErr = 0;
    MainteRun run(6, 0);
    run.subject1 = "s1";
    run.subject2 = "s2";
    run.message = c.message;
    run.status = c.status;
    run.statusRecord();
    EXPECT_EQ(records(), c.record.isEmpty() ? QStringList() : QStringList{c.record}) << c.status;
    EXPECT_EQ(run.status, c.statusAfter) << c.status;
    EXPECT_EQ(g().intMainteErr, c.mainteErrAfter) << c.status;
    if (!c.record.isEmpty()) {
      // After a record is written, the subjects, message and action are cleared, so the next
      // record starts empty.
      EXPECT_TRUE(run.subject1.isEmpty() && run.subject2.isEmpty() && run.message.isEmpty() &&
                  run.action.isEmpty())
          << c.status;
    }
  }
}

TEST_F(FrameTest, ARuntimeErrorIsRecordedAndTheCallGoesOn) {
  MainteRun run(2, 0);
  bool after = false;
  // guard catches the DbError and records its code and text. status stays 0, and the next guard
  // still runs.
  run.guard([] { throw db::DbError(3022, "重複しています。"); });
  run.guard([&] { after = true; });
  EXPECT_TRUE(after);
  EXPECT_EQ(records(), QStringList{"2|||ｴﾗｰ発生|ｺｰﾄﾞ=3022 内容=重複しています。|1"});
  EXPECT_EQ(run.status, 0);
}

TEST_F(FrameTest, AFailedOpenOfTheUpdateDatabaseIsOneRecordAndLeavesNothingToClose) {
  MainteRun run(0, 0);
  run.start();
  run.pwdKind = 2;
  run.strPath = path("missing.mdb");
  run.openDatabase(0);
  run.closeDatabase(0);
  const QStringList r = records();
  ASSERT_EQ(r.size(), 1);
  // The record names the path as its first subject. dbSlots[0] stays -20, so closeDatabase finds
  // nothing open and adds no record.
  EXPECT_TRUE(r[0].startsWith("0|" + path("missing.mdb") + "||ｵｰﾌﾟﾝ|3024=\r3024:")) << r[0];
  EXPECT_TRUE(r[0].endsWith("|1"));
  EXPECT_EQ(run.dbSlots[0], -20);
}

TEST_F(FrameTest, OpenAndCloseStepsJudgeOnlyTheirOwnCall) {
  const QString update = makeDatabase("0013.mdb", "B");
  const QString user = makeDatabase("user.mdb", "C");
  MainteRun run(0, 0);
  run.start();
  run.pwdKind = 2;
  run.strPath = update;
  // Although status is preset to -10, a successful open resets it to 0, so each step is judged
  // only on its own call.
  run.status = -10;  // left by an earlier step
  run.openDatabase(0);
  EXPECT_EQ(run.status, 0);
  // The update database in index 0 takes slot 20; the user database in index 2 takes 12.
  EXPECT_EQ(run.dbSlots[0], 20);
  EXPECT_TRUE(g().dbSlot[20].isOpen());
  run.strPath = user;
  run.openDatabase(2);
  EXPECT_EQ(run.dbSlots[2], 12);
  run.strTable = "T1";
  run.openTable(2);
  EXPECT_EQ(run.rsSlots[2], 12);
  run.closeTable(2);
  run.closeDatabase(2);
  run.closeDatabase(0);
  EXPECT_EQ(run.rsSlots[2], -12);
  EXPECT_EQ(run.dbSlots, (std::array<int, 5>{-20, -11, -12, 0, 0}));
  EXPECT_FALSE(g().dbSlot[20].isOpen());
  EXPECT_TRUE(records().isEmpty());
}

TEST_F(FrameTest, AMissingTableFailsOutsideTheStandardRevisionOnly) {
  const QString user = makeDatabase("user.mdb", "C");
  // Mode 1 runs before mode 0, and the log is cleared each time. The missing T224 leaves
  // rsSlots[2] at -12 in both modes, but only mode 0 records the 3078 failure.
  for (const int mode : {1, 0}) {
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    MainteRun run(mode, 0);
    run.start();
    run.strPath = user;
    run.openDatabase(2);
    run.strTable = "T224";
    run.openTable(2);
    EXPECT_EQ(run.rsSlots[2], -12) << mode;
    const QStringList r = records();
    if (mode == 1) {
      EXPECT_TRUE(r.isEmpty());
      EXPECT_EQ(run.status, 0);
    } else {
      ASSERT_EQ(r.size(), 1);
      EXPECT_TRUE(r[0].startsWith("0|" + user + "|T224|ｵｰﾌﾟﾝ|3078=")) << r[0];
    }
    run.closeTable(2);
    run.closeDatabase(2);
  }
}

TEST_F(FrameTest, AVersionCheckRowStartsAfreshAfterASkippedFile) {
  struct Case {
    int skip, err, cancel;
    bool goesOn;
    int errAfter;
  };
  // A skipped file (-1) clears an error of -3, and the row goes on unless cancelled. An error of
  // -1 without a skip stops the row and is kept. A cancel stops the row. intSkipFile is 0
  // afterwards in all five cases.
  for (const Case& c : std::vector<Case>{{-1, -3, 0, true, 0},
                                         {-1, -3, 1, false, 0},
                                         {0, -1, 0, false, -1},
                                         {0, 0, 1, false, 0},
                                         {0, 0, 0, true, 0}}) {
    g().intSkipFile = c.skip;
    g().intMainteErr = c.err;
    g().intCancel = c.cancel;
    MainteRun run(0, 0);
    run.status = -3;
    EXPECT_EQ(run.checkRowBegin(), c.goesOn);
    EXPECT_EQ(g().intMainteErr, c.errAfter);
    EXPECT_EQ(g().intSkipFile, 0);
  }
}

TEST_F(FrameTest, TheSingleSetStepMergesASplitStandardSetOnlyWhenAsked) {
  struct Case {
    QString ini101;
    bool split;
    bool merged;
  };
  const QString first = path("vq標準.mdb");
  const QString second = path("vq標準2.mdb");
  for (const Case& c : std::vector<Case>{
           {";GY;;1つ標準;", true, true}, {";GY;", true, false}, {";1つ標準;", false, false}}) {
    for (const QString& file : {first, second}) {
      QFile::remove(file);
      std::vector<db::TableDef> tables;
      // Both files get the same four empty tables, and only the second gets a row in T150. A count
      // of 1 in the first file therefore proves the merge.
      for (const char* name : {"T150", "T151", "T152", "T153"}) {
        tables.push_back(sample::keyedTableDef(name));
      }
      sample::createDatabase(file, vqmtest::testPassword("B"), tables);
    }
    {
      db::Workspace ws;
      db::Database d = ws.openDatabase(second, false, false, vqmtest::testPassword("B"));
      sample::addRows(d, "T150", {{7, "二つ目", 1, QDateTime(QDate(2024, 4, 1), QTime())}});
      ws.close();
    }
    g().strStdMdb = first;
    g().strStdMdb2 = second;
    g().blnStdSplit = c.split;
    g().strIni[101] = c.ini101;
    MainteRun run(0, 0);
    run.singleSet();
    // After a merge the second file no longer exists.
    EXPECT_EQ(QFileInfo::exists(second), !c.merged) << c.ini101;
    db::Workspace ws;
    db::Database d = ws.openDatabase(first, false, false, vqmtest::testPassword("B"));
    EXPECT_EQ(d.query("SELECT count(*) FROM T150").rows.at(0).at(0).toInt(), c.merged ? 1 : 0);
    ws.close();
  }
}

// Each call runs the phases of its mode and ends with its record.
TEST_F(FrameTest, EachCallRunsThePhasesOfItsModeAndEndsWithItsRecord) {
  struct Case {
    int mode, cdc;
    QString hyojynUser;
    QStringList records = {};  // before "終了"
  };
  const QString list = "0|||ﾕｰｻﾞﾃﾞｰﾀﾘｽﾄ作成||0";
  const QString prepared = "1|||標準改訂前準備処理||0";
  // Every mode's phases and the pre-revision steps are built: on an empty grid they do
  // nothing but their records.
  const std::vector<Case> cases = {
      {0, 0, "", {list}},
      {0, -1, "", {}},
      {1, 2, "", {prepared, "1|||ﾕｰｻﾞﾃﾞｰﾀﾘｽﾄ作成||0"}},
      {1, 2, "1", {prepared}},
      {1, 3, "", {prepared}},
      {1, -2, "", {prepared}},
      {2, 0, "", {}},
      {6, 0, "", {}},
  };
  // The mode 1 grid is loaded once for all cases.
  g().panel.loadSS(1);
  for (const Case& c : cases) {
    for (const QString& name : QDir(appPath()).entryList({"VQS*.log"})) QFile::remove(path(name));
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    // Setting strMainte[13] to "1" drops the user-data-list record in mode 1 with cdc 2.
    g().strMainte[13] = c.hyojynUser;
    int mode = c.mode;
    int cdc = c.cdc;
    Mainte(mode, cdc);
    EXPECT_EQ(records(), QStringList(c.records) << QString::number(c.mode) + "|||終了||0")
        << c.mode << "," << c.cdc;
    EXPECT_EQ(g().intMainteErr, 0) << c.mode << "," << c.cdc;
    // The driver leaves cdc as it was passed.
    EXPECT_EQ(cdc, c.cdc);
  }
}

TEST_F(FrameTest, AnUnknownModeFailsAndStillEnds) {
  // Mode 4 is unknown. It yields an error record with code 5 and intMainteErr -1, and the end
  // record is still written.
  int mode = 4;
  int cdc = 0;
  Mainte(mode, cdc);
  EXPECT_EQ(g().intMainteErr, -1);
  const QStringList r = records();
  ASSERT_EQ(r.size(), 2);
  EXPECT_TRUE(r[0].startsWith("4|||ｴﾗｰ発生|ｺｰﾄﾞ=5 ")) << r[0];
  EXPECT_EQ(r[1], "4|||終了||0");
}

// A progress window as the driver sees it, with or without the status rows of Q001F.
class FakeProgress : public QWidget, public Progress {
 public:
  // rows decides whether the window has status rows; marked collects each row the driver marks
  // done.
  explicit FakeProgress(bool rows) : rows_(rows) {}
  void setProgressText(const QString&, const QString&) override {}
  void setCancelEnabled(bool) override {}
  bool cancelEnabled() const override { return true; }
  void unload() override {}
  bool hasStatusRows() const override { return rows_; }
  void markStatusRowDone(int row) override { marked.push_back(row); }

  std::vector<int> marked;

 private:
  bool rows_;
};

class EndTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    vqmtest::ensureWidgetApplication();
  }

  FakeProgress& loadProgress(bool rows) {
    // The window is handed over to g().frmProgress, replacing any earlier one there. The returned
    // reference points at the window that g().frmProgress now holds.
    auto window = std::make_unique<FakeProgress>(rows);
    FakeProgress& p = *window;
    g().frmProgress = std::move(window);
    return p;
  }

  QStringList statusFile(int mode) {
    QStringList lines;
    os::readCp932Lines(path(QString("MainteCnt%1.txt").arg(mode)), &lines);
    return lines;
  }
};

TEST_F(EndTest, TheStatusFileIsMarkedDoneOnlyAfterARunThatEndedNormally) {
  struct Case {
    int mode;
    int cancel, err;
    QString before;
    std::vector<int> marked;
    QString after;
  };
  // Each mode marks its own row: mode 0 marks 2, mode 1 marks 0, mode 2 marks 1 and mode 6 marks
  // 3. The third field is set to 1, so "0" becomes "0;;1" and "1;3;0;x" loses its fourth field. An
  // error still marks the row but leaves the file unchanged; a cancel does neither.
  const std::vector<Case> cases = {
      {0, 0, 0, "0;12;0", {2}, "0;12;1"},
      {0, 0, 0, "0", {2}, "0;;1"},
      {1, 0, 0, "1;3;0;x", {0}, "1;3;1"},
      {2, 0, 0, "2;1;0", {1}, "2;1;1"},
      {6, 0, 0, "6;4;0", {3}, "6;4;1"},
      // A failed run still shows its row as passed, but the calling program must not take it
      // as done.
      {0, 0, -1, "0;12;0", {2}, "0;12;0"},
      {0, 1, 0, "0;12;0", {}, "0;12;0"},
  };
  for (const Case& c : cases) {
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    ASSERT_TRUE(os::writeCp932Lines(path(QString("MainteCnt%1.txt").arg(c.mode)), {c.before}));
    FakeProgress& window = loadProgress(true);
    MainteRun run(c.mode, 0);
    run.start();
    g().intCancel = c.cancel;
    g().intMainteErr = c.err;
    run.endOfRun();
    EXPECT_EQ(window.marked, c.marked) << c.mode << c.before;
    EXPECT_EQ(statusFile(c.mode), QStringList{c.after}) << c.mode << c.before;
    EXPECT_EQ(records(), QStringList{QString::number(c.mode) + "|||終了||0"});
  }
  // Q000F has no status rows: the file stays as it is.
  FakeProgress& plain = loadProgress(false);
  ASSERT_TRUE(os::writeCp932Lines(path("MainteCnt0.txt"), {"0;12;0"}));
  g().intCancel = 0;
  g().intMainteErr = 0;
  MainteRun run(0, 0);
  run.endOfRun();
  EXPECT_TRUE(plain.marked.empty());
  EXPECT_EQ(statusFile(0), QStringList{"0;12;0"});
}

TEST_F(EndTest, ChangedTablesLoseTheirLabourRateFilesAndAllFourAreMadeAgain) {
  struct Case {
    QString updTables;
    QString ini101;
    QStringList remaining;
    QStringList made;  // detail classes the component was asked for
  };
  // Only with ;GY; and T116 in the list are the files beginning with T116 or t116 removed, and
  // only then is detail D requested before B. Every case requests B.
  const std::vector<Case> cases = {
      // Only T116's files go: the deletion list has t126 where the creation list has t154.
      {"T116:t154", ";GY;", {"T1240.x", "t154.dat"}, {"D", "B"}},
      {"削除済み", ";GY;", {"T116.txt", "T1240.x", "t1160.txt", "t154.dat"}, {"B"}},
      {"T116:T124", ";1つ標準;", {"T116.txt", "T1240.x", "t1160.txt", "t154.dat"}, {"B"}},
      {"", ";GY;", {"T116.txt", "T1240.x", "t1160.txt", "t154.dat"}, {"B"}},
  };
  g().strPDPath = appPath() + "/pd/";
  g().strOEMName = "VQ";
  const QString folder = appPath() + "/pd/VQ/Vq標準/";
  for (const Case& c : cases) {
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"T116.txt", "t1160.txt", "t154.dat", "T1240.x"}) {
      ASSERT_TRUE(os::writeFileAtomic(folder + QString(name), "x").ok());
    }
    QStringList made;
    // The component is replaced by a function that checks the method name and records the detail
    // class, the second text of its last input.
    setComponentCall(
        [&](const QString& method, const ComponentTexts& in, ComponentTexts&, ComponentError&) {
          EXPECT_EQ(method, "Show_Kihon");
          made << in.back().second;
          return true;
        });
    g().strUpdTables = c.updTables;
    g().strIni[101] = c.ini101;
    MainteRun run(0, 0);
    run.endOfRun();
    QStringList remaining = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(remaining, c.remaining) << c.updTables;
    EXPECT_EQ(made, c.made) << c.updTables;
    // strUpdTables is cleared in every case.
    EXPECT_EQ(g().strUpdTables, "");
  }
}

// A table whose files the component did not make is recorded as failed, whether it said no or
// raised; the run goes on to the next table and ends.
TEST_F(EndTest, LabourRateFilesTheComponentDidNotMakeAreRecordedAsFailed) {
  g().strPDPath = appPath() + "/pd/";
  g().strOEMName = "VQ";
  ASSERT_TRUE(QDir().mkpath(appPath() + "/pd/VQ/Vq標準/"));
  setComponentCall(
      [](const QString&, const ComponentTexts& in, ComponentTexts&, ComponentError& error) {
        const QString detail = in.back().second;
        if (detail == "B") error = {13, "型が一致しません。"};
        return detail == "J";
      });
  MainteRun run(0, 0);
  run.endOfRun();
  // The first three records hold code -36. t156 carries the component's own error text, while t116
  // and t124 get the generic message. The last record, "||0", is the end record.
  const QStringList records = vqmtest::logRecords("A010, M011, I001");
  ASSERT_EQ(records.size(), 4);
  EXPECT_EQ(records.mid(0, 3),
            QStringList({"t116|ｺｰﾄﾞ=-36 内容=PW関連ファイル(t116)を作成できませんでした。|1",
                         "t156|ｺｰﾄﾞ=-36 内容=型が一致しません。|1",
                         "t124|ｺｰﾄﾞ=-36 内容=PW関連ファイル(t124)を作成できませんでした。|1"}));
  EXPECT_EQ(records.back(), "||0");
}

}  // namespace
