// Main driven with the suite's command lines on a sample installation: the start letters and
// operation codes, the refusals, a second instance, VQ.ini variants, missing system files,
// the settings-only and check-only starts and the unattended chain.

#include "installation.h"

#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/q000f.h"

#include "support/param_names.h"
#include "support/sysdb_fixture.h"

#include "db/db.h"
#include "os/lock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vqm;
using namespace vqmtest;

namespace {

// The box text for every command line the start refuses; the Refusals cases compare it whole.
const QString kRefused = QStringLiteral(
    "このプログラムは直接起動できません。ハルヴェンの[メンテナンス]から起動してください。");

class MainTest : public InstallationTest {
 protected:
  // The command line with %M standing for the sample's maintenance source folder.
  QString line(QString text) const { return text.replace("%M", layout->menteDir); }

  // Marks the system database's "Maintenance" lock row as held, which the chained "r" starts
  // require: without it AChainedStepWithoutTheLockIsRefusedAndLogged shows the refusal.
  void holdMaintenanceLock() {
    db::Workspace ws;
    ws.openDatabase(layout->sysDb(), false, false, passwords.at("S"))
        .execute("UPDATE \"lock\" SET M010 = ? WHERE A000 = ?", {"Maintenance", "Maintenance"});
    ws.close();
  }

  void saveSetting(const QString& section, const QString& key, const QString& value) {
    SaveSetting(regApp(), section, key, value);
  }

  // Checks for null first, since the refused and ended starts leave no main window.
  bool windowShown() const { return mainWindow() != nullptr && mainWindow()->isVisible(); }

  // What another run of the installation holds, whoever started it.
  QString installationLock() const { return inProgramFolder("VQM.lock"); }
};

// One start and what it must leave: the main window's Lab12, Lab0 and Lab10, the expected
// strMentePath (with %M, expanded by line) and whether the settings-mode title and buttons are
// expected.
struct StartCase {
  const char* line;
  int lab12;
  int lab0;
  qint32 lab10;
  const char* mentePath;
  bool settingsMode;
};

class StartLetters : public MainTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartLetters, SetTheWindowForTheOperationAndShowIt) {
  const StartCase& c = GetParam();
  const MainResult result = run(line(c.line));

  EXPECT_FALSE(result.endProcess);
  ASSERT_NE(mainWindow(), nullptr);
  M000F& w = *mainWindow();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Lab12, c.lab12);
  EXPECT_EQ(w.Lab0, c.lab0);
  EXPECT_EQ(w.Lab10, c.lab10);
  EXPECT_TRUE(w.blnUnlock);
  EXPECT_EQ(g().strMentePath, line(c.mentePath));
  // Settings mode is recognised by the title's "(詳細設定)" suffix; its first two buttons then read OK
  // and cancel, otherwise the first reads 実行.
  EXPECT_EQ(w.windowTitle().endsWith("(詳細設定)"), c.settingsMode);
  if (c.settingsMode) {
    EXPECT_EQ(w.VSEBtn(0).Caption(), "OK");
    EXPECT_EQ(w.VSEBtn(1).Caption(), "ｷｬﾝｾﾙ");
  } else {
    EXPECT_EQ(w.VSEBtn(0).Caption(), "実行");
  }
  QStringList texts;
  // Keeps each box's text up to its first '\r'; a text without one stays whole, since
  // QString::left with -1 returns the entire string.
  for (const ui::Box& b : boxes) texts << b.text.left(b.text.indexOf('\r'));
  // Only a start with a nonzero Lab10, the "-1 12" resume, ends with the end-of-maintenance
  // message; every other start shows no box.
  EXPECT_EQ(texts, c.lab10 != 0 ? QStringList{"ﾒﾝﾃﾅﾝｽが終了しました。"} : QStringList{});
}

// Traced cases: "s0 %M" sets Lab12 to 1 and opens settings mode; "  i4   %M  " shows that
// surrounding and repeated blanks are dropped, giving 4 and 4; "2 %M/a b" keeps a path with a
// blank whole.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartLetters,
    ::testing::Values(StartCase{"0", 0, 0, 0, "0", false}, StartCase{"0 %M", 0, 0, 0, "%M", false},
                      // The resume runs its progress window (to its end message, as an
                      // ordinary differential update) and shows the main window.
                      StartCase{"-1 12", 0, 0, 12, "12", false},
                      StartCase{"s0 %M", 1, 0, 0, "%M", true},
                      StartCase{"  i4   %M  ", 4, 4, 0, "%M", false},
                      StartCase{"2 %M/a b", 0, 2, 0, "%M/a b", false}),
    [](const auto& info) { return namePart(info.param.line); });

// A number beyond the operations' range went on as operation 0 after the overflow's box.
TEST_F(MainTest, AnOperationCodeOutOfRangeIsRefused) {
  // 99999 is beyond the operations' range: the start ends with exit code 1 and a single box naming
  // the number.
  const MainResult result = run(line("s99999 %M"));

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(windowShown());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ﾒﾝﾃﾅﾝｽ処理[99999]はありません。");
}

TEST_F(MainTest, EveryWindowShowsTheToolsIcon) {
  run(line("0 %M"));

  // Both the application icon and the main window's own icon must yield a 32-pixel image.
  EXPECT_FALSE(QApplication::windowIcon().pixmap(32).isNull());
  ASSERT_NE(mainWindow(), nullptr);
  EXPECT_FALSE(mainWindow()->windowIcon().pixmap(32).isNull());
}

class Refusals : public MainTest, public ::testing::WithParamInterface<const char*> {};

// Each refused line ends with exit code 1, no window, one critical box titled 確認 and one beep.
TEST_P(Refusals, EndWithTheSameBox) {
  const MainResult result = run(QString::fromUtf8(GetParam()));

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(windowShown());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kRefused);
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, ui::vbCritical);
  EXPECT_EQ(beeps(), 1);
}

// The lines cover an unknown letter, an upper-case S, an empty line, blanks only, "DLLUPDATE" in
// capitals (the update start is matched only as written in lower case) and a full-width digit.
INSTANTIATE_TEST_SUITE_P(CommandLines, Refusals,
                         ::testing::Values("x0", "S0", "", "   ", "DLLUPDATE", "０ C:\\M"),
                         [](const auto& info) { return namePart(QString::fromUtf8(info.param)); });

// Handed on without a box, but nothing ran: the start does not end as a success.
TEST_F(MainTest, ASecondChainedStartIsHandedToVqD) {
  // Holding VQM.lock for the test's scope stands for another run of the installation.
  os::FileLock other(installationLock());
  ASSERT_TRUE(other.tryLock());

  // An "r" start hands its whole command line to VqD.exe after -3, yet still ends with exit code
  // 1.
  const MainResult result = run("r0 C:\\M");

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(calls(1), QStringList{"VqD.exe\t-3\tr0 C:\\M"});
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(mainWindow(), nullptr);
}

TEST_F(MainTest, ASecondStartOfAnotherKindIsRefused) {
  os::FileLock other(installationLock());
  ASSERT_TRUE(other.tryLock());

  const MainResult result = run(" 0 C:\\M");

  EXPECT_TRUE(result.endProcess);
  ASSERT_EQ(boxes.size(), 1u);
  // The box repeats the command line as given, its leading blank included.
  EXPECT_EQ(boxes[0].text, "既に起動されています。\r\n 0 C:\\M");
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, ui::vbCritical);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(callsNow().isEmpty());
}

TEST_F(MainTest, ASecondChainedStartThatCannotStartVqDStopsTheChain) {
  os::FileLock other(installationLock());
  ASSERT_TRUE(other.tryLock());
  // With VqD.exe gone the hand-over cannot start, which turns the hand-over into a box that also
  // stops the chain.
  ASSERT_TRUE(QFile::remove(inProgramFolder("VqD.exe")));

  // Both chained starts fail; only the first one's exit code is checked, and the second only adds
  // its box.
  EXPECT_EQ(run("r0 C:\\M").exitCode, 1);
  run("r9 C:\\M");

  // The box says why the start could not run, as the refusal of another start does.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(
      boxes[0].text,
      "既に起動されています。\r\n差分更新の起動に失敗しました。\r\nこれ以降のﾒﾝﾃﾅﾝｽを中止します。");
  EXPECT_EQ(boxes[0].style, ui::vbCritical | ui::vbMsgBoxHelpButton);
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[1].text,
            "既に起動されています。\r\nの起動に失敗しました。\r\nこれ以降のﾒﾝﾃﾅﾝｽを中止します。");
}

// Without its lock file the installation has no guard against a second run: the start ends,
// a chained one too, and says why.
TEST_F(MainTest, AnInstallationLockThatCannotBeMadeEndsTheStart) {
  // A folder at the lock file's path keeps the lock file from being made; the box ends with the
  // system's reason, "(Is a directory)".
  ASSERT_TRUE(QDir().mkdir(installationLock()));

  const MainResult result = run(line("r0 %M"));

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(mainWindow(), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ロックファイル " + installationLock() +
                               " を作れないため、起動できません。 (Is a directory)");
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, ui::vbCritical);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(callsNow().isEmpty());
}

TEST_F(MainTest, TheRegistrySuffixOfVqIniNamesTheSettingsAndTheLogFolder) {
  // The lines are written in CP932. レジストリ=2 makes the settings name "VQ2", プログラム=VQ,456 gives
  // ProCode 456 and ダウンロード=3 sets intDownloadOverride to 3.
  writeVqIni({"プログラム=VQ,456", "レジストリ=2", "ダウンロード=3", "スタート=1"});

  run(line("0 %M"));

  EXPECT_EQ(regApp(), "VQ2");
  EXPECT_EQ(g().ProCode, 456);
  EXPECT_EQ(g().intDownloadOverride, 3);
  // The log folder is commonAppData plus "/Morvanti/メンテナンス/", the settings name and "/VQM"; for
  // VQ2 that is ".../VQ2/VQM", and the start creates it.
  EXPECT_EQ(g().strLogDir, layout->commonAppData + "/Morvanti/メンテナンス/VQ2/VQM");
  EXPECT_TRUE(QFileInfo(g().strLogDir).isDir());
  EXPECT_EQ(g().strDataDir, layout->commonAppData + "/Morvanti/メンテナンス/VQ2");
  EXPECT_EQ(g().strOEMName, "ハルヴェン2");
  // Items read at start-up are written back under VQ2, and VQ's stay as they were.
  EXPECT_EQ(GetSetting("VQ2", "Mainte", "Mainte.log", "<missing>"), "1");
  EXPECT_EQ(GetSetting("VQ", "Mainte", "Mainte.log", "<missing>"), "<missing>");
}

TEST_F(MainTest, WithoutVqIniTheSettingsAreVqs) {
  // Without VQ.ini the start falls back to the settings name VQ, ProCode 0 and the plain product
  // names.
  ASSERT_TRUE(QFile::remove(layout->vqIni()));

  run(line("0 %M"));

  EXPECT_EQ(regApp(), "VQ");
  EXPECT_EQ(g().ProCode, 0);
  EXPECT_EQ(g().strLogDir, layout->commonAppData + "/Morvanti/メンテナンス/VQ/VQM");
  EXPECT_EQ(g().strPDPath, layout->commonAppData + "/Morvanti/");
  EXPECT_EQ(g().strOEMName, "ハルヴェン");
  EXPECT_EQ(g().strProName, "ハルヴェン");
}

TEST_F(MainTest, AnUnknownVqIniKeyIsWarnedAboutAndReadingGoesOn) {
  // Only the unknown key 謎 raises a box. A line without '=' passes silently. "VQ,abc" sets no
  // ProCode, while the later "VQ,1,77" gives 77. "ダウンロード=x" leaves the override at 0, and the
  // window still opens.
  writeVqIni({"謎=1", "説明だけの行", "プログラム=VQ,abc", "プログラム=VQ,1,77", "ダウンロード=x"});

  run(line("0 %M"));

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmmodu] 10 (main) ftx0 = 謎");
  EXPECT_EQ(boxes[0].style, ui::vbExclamation);
  EXPECT_EQ(g().ProCode, 77);
  EXPECT_EQ(g().intDownloadOverride, 0);
  EXPECT_TRUE(windowShown());
}

// answers are handed to the yes/no boxes in order; ends says whether the start must end instead of
// showing the window.
struct MissingCase {
  const char* file;
  std::vector<int> answers;
  std::vector<const char*> texts;  // each box's text before " サポートに連絡してください。"
  bool ends;
};

class MissingSystemFile : public MainTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSystemFile, AsksWhetherToEnd) {
  const MissingCase& c = GetParam();
  ASSERT_TRUE(QFile::remove(inProgramFolder(c.file)));
  answers.assign(c.answers.begin(), c.answers.end());

  const MainResult result = run(line("0 %M"));

  EXPECT_EQ(result.endProcess, c.ends);
  EXPECT_EQ(windowShown(), !c.ends);
  // At least the listed boxes must appear, since a start that goes on may show more; when it ends,
  // the exact count is checked below.
  ASSERT_GE(boxes.size(), c.texts.size());
  for (std::size_t i = 0; i < c.texts.size(); ++i) {
    EXPECT_TRUE(boxes[i].text.startsWith(QString::fromUtf8(c.texts[i])))
        << boxes[i].text.toStdString();
    EXPECT_TRUE(boxes[i].text.endsWith(" サポートに連絡してください。"));
    EXPECT_EQ(boxes[i].style, ui::vbYesNo);
    EXPECT_EQ(boxes[i].title, "確認");
  }
  if (c.ends) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(boxes.size(), c.texts.size());
  }
}

// Answering yes to the missing VQSYS.MDW ends the start, while no goes on to the window. For
// VQSYS.MDB, no to the first question leads to a second box, and yes there ends the start.
INSTANTIATE_TEST_SUITE_P(
    Files, MissingSystemFile,
    ::testing::Values(
        MissingCase{"VQSYS.MDW", {ui::vbYes}, {"システム(VQSYS.MDW) ファイルありません。"}, true},
        MissingCase{"VQSYS.MDW", {ui::vbNo}, {"システム(VQSYS.MDW) ファイルありません。"}, false},
        MissingCase{"VQSYS.MDB",
                    {ui::vbNo, ui::vbYes},
                    {"システム(VQSYS.MDB) ファイルありません。", "システム(VQSYS.MDB) ファイル "},
                    true}),
    [](const auto& info) {
      // The test name is the file's name followed by one suffix for each answer given.
      std::string name = namePart(info.param.file);
      for (int answer : info.param.answers) name += "_" + answerName(answer);
      return name;
    });

TEST_F(MainTest, WritesTheStartToTheWeekdayLogAndTheTraceWhenAsked) {
  // An empty Test.txt in the program folder turns the trace on, and the Taskschedule setting "1"
  // sets blnTaskSchedule.
  writeFile(inProgramFolder("Test.txt"), QByteArray());
  saveSetting("mainte", "mainte.Taskschedule", "1");

  run(line("0 %M"));

  EXPECT_TRUE(g().blnTaskSchedule);
  // The weekday "4", the log VQS4.log and the trace file's name all follow from the test clock's
  // time, 10:00:00 in every line.
  EXPECT_EQ(g().strWeekDay, "4");
  const QStringList log = readLogLines(g().strLogDir + "/VQS4.log");
  EXPECT_TRUE(log.contains("10:00:00,[VQM起動]0 " + layout->menteDir))
      << log.join('|').toStdString();
  EXPECT_TRUE(log.contains("10:00:00,Main:ﾒﾝﾃﾅﾝｽ元ﾊﾟｽの取得:" + layout->menteDir));
  EXPECT_EQ(g().strTracePath, g().strLogDir + "/VQM_240515-100000.log");
  const QStringList trace = readLogLines(g().strTracePath);
  EXPECT_TRUE(trace.contains("10:00:00,[Main]　コマンド=：0 " + layout->menteDir));
  EXPECT_TRUE(trace.contains("10:00:00,[Main]　処理=：0"));
}

TEST_F(MainTest, WithoutTestTxtNothingIsTraced) {
  // "1 " with a trailing blank does not count as set; with no Test.txt either, intTraceNo stays 0
  // and no VQM_ trace file is made.
  saveSetting("mainte", "mainte.Taskschedule", "1 ");

  run(line("0 %M"));

  EXPECT_FALSE(g().blnTaskSchedule);
  EXPECT_EQ(g().intTraceNo, 0);
  EXPECT_TRUE(QDir(g().strLogDir).entryList({"VQM_*"}).isEmpty());
}

TEST_F(MainTest, ACheckOnlyStartThatIsAskedAnswersAtOnce) {
  // Mainte.Run is already set, so the check-only start answers at once: it writes its operation
  // number 6 to Mainte.End without sleeping.
  saveSetting("Mainte", "Mainte.Run", "1");

  // Two blanks between the code and the path still leave strMentePath as the maintenance folder.
  const MainResult result = run(line("c6  %M"));

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(clock->sleeps().empty());
  EXPECT_EQ(setting("Mainte", "Mainte.End"), "6");
  EXPECT_EQ(g().strMentePath, layout->menteDir);
  EXPECT_FALSE(windowShown());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainTest, ACheckOnlyStartWaitsAboutThirtySecondsForTheQuestion) {
  const MainResult result = run(line("c0 %M"));

  EXPECT_TRUE(result.endProcess);
  // With no question ever set, the start sleeps 61 times for 500 ms, about 30.5 seconds, and
  // leaves Mainte.End empty.
  EXPECT_EQ(clock->sleeps(), std::vector<int>(61, 500));
  EXPECT_EQ(setting("Mainte", "Mainte.End"), "");
  EXPECT_FALSE(windowShown());
}

TEST_F(MainTest, ACheckOnlyStartAnswersWhenTheQuestionComesLate) {
  // The hook gets the number of pauses so far; at the tenth it sets Mainte.Run to "x", which
  // counts as asking just as "1" does, so the start stops after 10 sleeps and answers 2.
  clock->onSleep = [this](int pauses) {
    if (pauses == 10) saveSetting("Mainte", "Mainte.Run", "x");
  };

  run(line("c2 %M"));

  EXPECT_EQ(clock->sleeps().size(), 10u);
  EXPECT_EQ(setting("Mainte", "Mainte.End"), "2");
}

TEST_F(MainTest, AChainedStepWithoutTheLockIsRefusedAndLogged) {
  const MainResult result = run(line("r0 %M"));

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "メンテナンス実行中の状態になっていません。\r当社サポート担当までご連絡ください。");
  EXPECT_EQ(boxes[0].style, ui::vbExclamation);
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_FALSE(windowShown());

  resetProcessState();  // lets go of Vqm.Mdb
  db::Workspace ws;
  db::Recordset rs =
      ws.openDatabase(layout->logDb(), false, true, passwords.at("S")).openRecordset("T000");
  std::vector<QStringList> rows;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    rows.push_back(
        {rs.value("I000").toString(), rs.value("I001").toString(), rs.value("M011").toString()});
  }
  ws.close();
  const QStringList refusal = {"1", "1", "メンテナンス実行中の状態になっていません。"};
  // Exactly one logged row must carry I000 1, I001 1 and the refusal text; other rows may exist.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), refusal), 1);
}

// One chained job: the operation code, the Renzoku setting before the run and the value it must
// hold afterwards.
struct ChainCase {
  int operation;
  const char* before;
  const char* after;
};

class ChainedStep : public MainTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainedStep, ClearsItsJobAndHandsOverToVqD) {
  const ChainCase& c = GetParam();
  holdMaintenanceLock();
  saveSetting("Mainte.Shosai", "Renzoku", c.before);
  saveSetting("Mainte.Shosai", "Renzoku.Retry", "5");
  // Nothing set the standard revision's count of CDs: the user is asked for a second one.
  const bool revision = c.operation == 1;
  if (revision) answers = {ui::vbNo};

  const MainResult result = run(line(QString("r%1 %M").arg(c.operation)));

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(setting("Mainte.Shosai", "Renzoku"), c.after);
  // The retry count, set to 5 beforehand, goes back to 0 after a completed step.
  EXPECT_EQ(setting("Mainte.Shosai", "Renzoku.Retry"), "0");
  EXPECT_EQ(calls(1), QStringList{"VqD.exe\t-1"});
  EXPECT_FALSE(windowShown());
  ASSERT_EQ(boxes.size(), revision ? 1u : 0u);
  if (revision) {
    EXPECT_EQ(boxes[0].text, "2枚目の標準改訂ＣＤがありますか？");
  }
}

// Traced jobs: operation 0 turns Renzoku 7 into 3 and leaves 3 as 3; 6 turns 33 into 1; 1 turns 3
// into 2; 2 turns 2 into 0.
INSTANTIATE_TEST_SUITE_P(Jobs, ChainedStep,
                         ::testing::Values(ChainCase{0, "7", "3"}, ChainCase{0, "3", "3"},
                                           ChainCase{6, "33", "1"}, ChainCase{1, "3", "2"},
                                           ChainCase{2, "2", "0"}),
                         [](const auto& info) {
                           // Names such as Operation0_Renzoku7 keep the cases with the same
                           // operation apart.
                           return "Operation" + namePart(info.param.operation) + "_Renzoku" +
                                  namePart(info.param.before);
                         });

// The edition is the installation's: its set-up writes it into the machine-wide settings.
class EditionFifteen : public MainTest {
 protected:
  // A constructor runs before SetUp, so buildInstallation gets edition 15.
  EditionFifteen() { edition = 15; }
};

TEST_F(EditionFifteen, AChainedStepRunsInItsOwnProgressWindowAndHandsOverToVqD) {
  holdMaintenanceLock();
  saveSetting("Mainte.Shosai", "Renzoku", "4");
  QString progress;
  // The hook runs during the step and records the class of whatever progress window is open at
  // that moment.
  g().callees.Mainte = [&](int&, int&) {
    if (progressWindow() != nullptr) progress = progressWindow()->metaObject()->className();
  };

  const MainResult result = run(line("r0 %M"));

  EXPECT_EQ(g().ProKubu, 15);
  EXPECT_EQ(progress, "vqm::Q001F");
  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 0);
  // After the hand-over, Renzoku 4 goes to 0 and VqD.exe is called with -1 alone.
  EXPECT_EQ(setting("Mainte.Shosai", "Renzoku"), "0");
  EXPECT_EQ(calls(1), QStringList{"VqD.exe\t-1"});
  EXPECT_TRUE(boxes.empty());
}

struct EditionCase {
  const char* configured;  // nullptr: not configured
  const char* id;          // the installation's "ID" of section "setup"
  int edition;
  bool warned;
};

class EditionConfigured : public MainTest, public ::testing::WithParamInterface<EditionCase> {};

TEST_P(EditionConfigured, IsTheInstallationsAndNineteenStaysNineteen) {
  const EditionCase& c = GetParam();
  // The configured edition is written as ProKubu under this machine-wide key.
  const QString key = "SOFTWARE\\morvanti\\VQ\\VQM";
  if (c.configured != nullptr) {
    ASSERT_TRUE(regsetvalue(HKEY_LOCAL_MACHINE, key, "ProKubu", c.configured));
  } else {
    // For the unconfigured case, both the setup section and the system settings file are removed,
    // leaving no edition anywhere.
    g().settingsStore.DeleteSetting("VQ", "setup");
    const QString file = g().settingsStore.systemFile("VQ");
    ASSERT_TRUE(QFile::remove(file));
  }
  saveSetting("setup", "ID", c.id);

  run(line("0 %M"));

  EXPECT_EQ(g().ProKubu, c.edition);
  // A warning counts only if the first box is the unexpected-select message with the configured
  // value appended.
  const bool warned =
      !boxes.empty() && boxes[0].text == QString(
                                             "予期しない select 文です。[vqmmodu] 14 "
                                             "(main) ProKubu = ") +
                                             c.configured;
  EXPECT_EQ(warned, c.warned);
}

std::string editionName(const ::testing::TestParamInfo<EditionCase>& info) {
  const char* configured = info.param.configured;
  return (configured != nullptr ? "ProKubu" + namePart(configured) : std::string("NoProKubu")) +
         "_" + info.param.id;
}
// 3 stays 3 and 19 with ID QC stays 19; with nothing configured the edition is 0; 20 and "x" give
// 0 and a warning.
INSTANTIATE_TEST_SUITE_P(Values, EditionConfigured,
                         ::testing::Values(EditionCase{"3", "VQ", 3, false},
                                           EditionCase{"19", "QC", 19, false},
                                           EditionCase{nullptr, "QC", 0, false},
                                           EditionCase{"20", "VQ", 0, true},
                                           EditionCase{"x", "VQ", 0, true}),
                         editionName);

TEST_F(MainTest, ACancelledChainedStepStopsTheChainAndShowsTheWindow) {
  holdMaintenanceLock();
  saveSetting("Mainte.Shosai", "Renzoku", "7");
  // The run is cancelled while it yields.
  g().events.addBeforeYield([] {
    if (progressWindow() != nullptr) g().intCancel = -1;
  });

  const MainResult result = run(line("r0 %M"));

  EXPECT_FALSE(result.endProcess);
  EXPECT_TRUE(windowShown());
  // A cancelled step leaves Renzoku at 7 and calls no program, and the main window opens.
  EXPECT_EQ(setting("Mainte.Shosai", "Renzoku"), "7");
  EXPECT_TRUE(callsNow().isEmpty());
}

TEST_F(MainTest, AStoppedChainedStepWithNobodyToSeeTheWindowEnds) {
  holdMaintenanceLock();
  g().events.addBeforeYield([] {
    if (progressWindow() != nullptr) g().intCancel = -1;
  });
  // With no responder nobody can see the window, so the stopped step ends with exit code 1 instead
  // of opening it.
  g().boxes.setResponder(nullptr);  // offscreen and nobody to answer

  const MainResult result = run(line("r0 %M"));

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(mainWindow(), nullptr);
  EXPECT_TRUE(callsNow().isEmpty());
}

class EditionThree : public MainTest {
 protected:
  EditionThree() { edition = 3; }
};

// In edition 3 the cancelled step still ends the process, and no window is shown.
TEST_F(EditionThree, AModalRunEndsTheProcessAfterACancelledStep) {
  holdMaintenanceLock();
  g().events.addBeforeYield([] {
    if (progressWindow() != nullptr) g().intCancel = -1;
  });

  const MainResult result = run(line("r0 %M"));

  EXPECT_TRUE(result.endProcess);
  EXPECT_FALSE(windowShown());
}

}  // namespace
