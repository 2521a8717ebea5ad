// The main window's buttons: the run with its question and progress window per start mode
// and edition, the settings mode's OK, the exit with the backup question of operation 4,
// the lock row at exit per start mode and the restart of the main program.

#include "runcontrol/m000btn.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000lod.h"
#include "runcontrol/q000f.h"
#include "support/param_names.h"
#include "support/standins.h"

#include "sample/files.h"
#include "text/cp932.h"
#include "ui/grid.h"
#include "ui/sheet.h"

#include "support/sysdb_fixture.h"

#include "window_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

using namespace vqm;
using namespace vqmtest;

namespace {

// The question the run button asks before it starts; the tests compare the box's text with it
// character for character, doubled carriage returns included.
const QString kScreenSaver = QStringLiteral(
    "ｽｸﾘｰﾝｾｰﾊﾞｰが起動すると正常に終了できないことがあります。\r\r"
    "ｽｸﾘｰﾝｾｰﾊﾞｰが設定されている場合、使用しないように設定してから実行してください。\r\r"
    "処理を続けますか？");

// Each test opens the system database under the name "Maintenance", so lockHolder() reports that
// name until something releases the lock row, and the programs a button starts append their calls
// to programs.log.
class ButtonsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    openSysDb("Maintenance");
    sample::writeStandIns(appPath(), path("programs.log"));
    ProcessState& s = g();
    // With the log directory at the application path, textLog() reads the VQS.log the run writes
    // there.
    s.strLogDir = appPath();
    s.strProName = QStringLiteral("ハルヴェン");
  }

  void TearDown() override {
    // frmProgress is process-wide state; resetting it keeps a progress window left by one test out
    // of the next.
    g().frmProgress.reset();
    WindowTest::TearDown();
  }

  // lab0 picks the operation, lab12 the start mode and command is the process's command line.
  // blnUnlock is true, so unloadM000F alone keeps the lock row (see UnloadTest); any release seen
  // here comes from the button's own code.
  M000F& window(int lab0, int lab12, const QString& command = QString()) {
    g().Command = command;
    M000F& f = loadM000F();
    f.blnUnlock = true;
    f.Lab0 = lab0;
    f.Lab12 = lab12;
    m000lod();
    return f;
  }

  // Button 1 released at (0,0) is a left release inside the button, which the last tests show is a
  // release that acts.
  static void press(int index) { VSEBtn_MouseUp(index, 1, 0, 0, 0); }

  // The calls of the stand-ins: they run detached, so this waits until `count` are there.
  QStringList calls(int count) const {
    QElapsedTimer timer;
    timer.start();
    QStringList lines = callsNow();
    while (lines.size() < count && timer.elapsed() < 10000) {
      QThread::msleep(5);
      lines = callsNow();
    }
    return lines;
  }
  QStringList callsNow() const {
    QStringList lines = readText(path("programs.log")).split('\n');
    // Drops the empty string after the last newline, so an untouched log gives an empty list.
    lines.removeAll(QString());
    return lines;
  }

  QString textLog() const {
    QFile f(path("VQS.log"));
    // The log is written in CP932. A file that is missing reads as empty, which is what a run that
    // never started should leave.
    return f.open(QIODevice::ReadOnly) ? text::fromCp932(f.readAll()) : QString();
  }

  static QString setting(const QString& section, const QString& key) {
    // "<missing>" tells a key that was never written from one saved as empty.
    return GetSetting(regApp(), section, key, "<missing>");
  }
};

TEST_F(ButtonsTest, ARunAnsweredNoLoadsNothing) {
  M000F& f = window(0, 0);
  // The boxes take the queued answers in order; the one No answers the screen-saver question.
  answers = {ui::vbNo};

  press(0);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kScreenSaver);
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, ui::vbYesNo);
  EXPECT_FALSE(g().frmProgress);
  EXPECT_TRUE(f.isEnabled());
  EXPECT_EQ(textLog(), "");
}

// Start mode 3 makes the run button ask nothing and build no progress window.
TEST_F(ButtonsTest, ARunInTheCheckOnlyModeDoesNothing) {
  window(0, 3);
  press(0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(g().frmProgress);
}

// One run per edition (ProKubu) and start mode. It holds the progress window's object name and
// title during the run, whether that window is modal, and a text the text log must contain
// afterwards.
struct RunCase {
  int edition;
  int lab12;
  const char* window;
  const char* caption;  // while the run goes on
  bool modal;
  const char* logged;
};

class RunTest : public ButtonsTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, ShowsTheEditionsProgressWindowWhileTheMainWindowWaits) {
  const RunCase& c = GetParam();
  g().ProKubu = c.edition;
  M000F& f = window(2, c.lab12);
  // The run ends at its settings check: this is about the windows around it.
  stubs().act["M000Chk"].err = 1;
  // Yes to the screen-saver question lets the run reach its check.
  answers = {ui::vbYes};
  // A snapshot taken during the run, because after press() returns the progress window is gone; -9
  // marks a mode never read.
  struct Seen {
    QString name, caption, progressLine;
    int menteMode = -9;
    bool modal = false;
    bool mainEnabled = true;
  } seen;
  // The hook runs before each yield to the event loop. It fills the snapshot only from the first
  // visible progress window, so later yields cannot overwrite it.
  g().events.addBeforeYield([&seen] {
    ProgressWindow* w = progressWindow();
    if (w == nullptr || !w->isVisible() || !seen.name.isEmpty()) return;
    seen = {w->objectName(), w->windowTitle(), QString(),
            w->intMenteMode, w->isModal(),     mainWindow()->isEnabled()};
    // Only a Q001F has the progress line; for Q000F it stays empty.
    if (auto* q = qobject_cast<Q001F*>(w)) seen.progressLine = q->lbl_Progress().Caption();
  });

  press(0);

  EXPECT_EQ(seen.name, c.window);
  EXPECT_EQ(seen.caption, QString::fromUtf8(c.caption));
  EXPECT_EQ(seen.menteMode, 2);
  EXPECT_EQ(seen.modal, c.modal);
  EXPECT_FALSE(seen.mainEnabled);
  EXPECT_EQ(seen.progressLine, seen.name == "Q001F" ? "ﾒﾝﾃﾅﾝｽ実行中" : "");
  // The run has unloaded its window; the main window is back.
  EXPECT_FALSE(g().frmProgress);
  EXPECT_TRUE(f.isEnabled());
  EXPECT_EQ(mainWindow(), &f);
  EXPECT_TRUE(textLog().contains(QString::fromUtf8(c.logged))) << textLog().toStdString();
}

// Joins the parts namePart makes of the edition and the start mode into the instance's name.
template <typename Case>
std::string editionAndMode(const ::testing::TestParamInfo<Case>& info) {
  return "Edition" + namePart(info.param.edition) + "_Mode" + namePart(info.param.lab12);
}
// Edition 0 in mode 2 shows a modeless window with the revision title and logs the rerun line.
// Edition 3 in the same mode gets the plain modal window, and edition 15 gets Q001F, modeless.
INSTANTIATE_TEST_SUITE_P(
    Modes, RunTest,
    ::testing::Values(RunCase{0, 0, "Q000F", "ﾒﾝﾃﾅﾝｽ実行中", true, ",[M000F] VSEBtn_MouseUp(0)"},
                      RunCase{0, 4, "Q000F", "ﾒﾝﾃﾅﾝｽ実行中", true, ",[M000F] VSEBtn_MouseUp(4)"},
                      RunCase{0, 2, "Q000F", "ﾊﾙｳﾞｪﾝ ﾒﾝﾃﾅﾝｽ実行中(単価改訂)", false,
                              ",再実行(2)：RenzokuExec開始"},
                      RunCase{3, 2, "Q000F", "ﾒﾝﾃﾅﾝｽ実行中", true, ",[M000F] VSEBtn_MouseUp(2)"},
                      RunCase{15, 0, "Q001F", "ﾒﾝﾃﾅﾝｽ実行中", false, ",[M000F] VSEBtn_MouseUp(0)"}),
    editionAndMode<RunCase>);

// Settings mode is lab12 1. A failing check leaves the window open and Mainte.End empty. A passing
// one saves "2" and unloads, and the lock row stays held.
TEST_F(ButtonsTest, SettingsModeOkSavesAndAnswersTheMainProgramOnlyWhenTheCheckPasses) {
  M000F& f = window(2, 1);
  stubs().act["M000Chk"].err = 1;
  press(0);
  EXPECT_EQ(mainWindow(), &f);
  EXPECT_EQ(setting("Mainte", "Mainte.End"), "");

  stubs().act["M000Chk"].err = 0;
  press(0);
  EXPECT_EQ(setting("Mainte", "Mainte.End"), "2");
  EXPECT_EQ(mainWindow(), nullptr);
  EXPECT_EQ(lockHolder(), "Maintenance");
}

// started names the program the exit launches, and released tells whether the lock row ends free.
struct ExitCase {
  int edition;
  int lab12;
  const char* command;
  const char* started;  // "" for none
  bool released;
};

class ExitTest : public ButtonsTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, ReleasesTheLockAndRestartsTheMainProgramByStartMode) {
  const ExitCase& c = GetParam();
  g().ProKubu = c.edition;
  M000F& f = window(0, c.lab12, c.command);
  // This value is saved as Backup.FileNo on exit in every start mode.
  f.ImNumber(1).setValue(7);

  press(1);

  EXPECT_EQ(mainWindow(), nullptr);
  EXPECT_EQ(lockHolder(), c.released ? "" : "Maintenance");
  EXPECT_EQ(setting("Mainte", "Backup.FileNo"), "7");
  const QString started = QString::fromUtf8(c.started);
  // With no program started there is nothing to wait for, so the log must already be empty.
  if (started.isEmpty()) {
    EXPECT_TRUE(callsNow().isEmpty());
  } else {
    // Each call is logged as the program's name, a tab and its argument line.
    EXPECT_EQ(calls(1), QStringList{started + "\tMainte"});
  }
  EXPECT_TRUE(boxes.empty());
}

// Mode 0 frees the lock and starts the main program, whose file name changes with edition 19. Mode
// 4 frees the lock without starting anything. Modes 1 to 3 keep the lock row held.
INSTANTIATE_TEST_SUITE_P(StartModes, ExitTest,
                         ::testing::Values(ExitCase{0, 0, "0 /m", "VQ.EXE", true},
                                           ExitCase{19, 0, "0 /m", "TW.Halvern.EXE", true},
                                           ExitCase{0, 4, " i0 /m", "", true},
                                           ExitCase{0, 1, "s0 /m", "", false},
                                           ExitCase{0, 2, "r0 /m", "", false},
                                           ExitCase{0, 3, "c0 /m", "", false}),
                         editionAndMode<ExitCase>);

// A nonzero lab7 means a backup was made. count is the saved backup count afterwards, and closed
// tells whether the window unloaded.
struct BackupExitCase {
  int lab7;
  int startsUntilBackup;
  int answer;         // 0: no question
  const char* count;  // "ﾊﾞｯｸｱｯﾌﾟｶｳﾝﾄ" afterwards
  bool closed;
};

class BackupExitTest : public ButtonsTest, public ::testing::WithParamInterface<BackupExitCase> {};

TEST_P(BackupExitTest, AsksWhenTheBackupWasNotMade) {
  const BackupExitCase& c = GetParam();
  // The backup count starts at "3" both in strIni[69] and in the registry, so a case that leaves
  // it alone still reads "3".
  g().strIni[69] = "3";
  SaveSetting(regApp(), "INI", "ﾊﾞｯｸｱｯﾌﾟｶｳﾝﾄ", "3");
  // Backups are started by the main program here, so every start mode asks the same.
  M000F& f = window(4, 2, "r4 /m");
  f.Lab7 = c.lab7;
  // ImNumber(0) is saved as the backup message setting in every case, answered or not.
  f.ImNumber(0).setValue(c.startsUntilBackup);
  f.ImNumber(1).setValue(4);
  if (c.answer != 0) answers = {c.answer};

  press(1);

  EXPECT_EQ(setting("Mainte", "Backup.FileNo"), "4");
  EXPECT_EQ(setting("INI", "ﾊﾞｯｸｱｯﾌﾟﾒｯｾｰｼﾞ"), QString::number(c.startsUntilBackup));
  EXPECT_EQ(setting("INI", "ﾊﾞｯｸｱｯﾌﾟｶｳﾝﾄ"), c.count);
  EXPECT_EQ(mainWindow() == nullptr, c.closed);
  // While the window stays open, the workspace is committed before the lock row is read.
  if (!c.closed) g().workspace->commitAll();
  EXPECT_EQ(lockHolder(), c.closed ? "" : "Maintenance");
  EXPECT_TRUE(callsNow().isEmpty());
  if (c.answer == 0) {
    EXPECT_TRUE(boxes.empty());
    return;
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "バックアップは実行されていません。\r次回 ハルヴェン を終了するときにバックアップ"
            "しますか?\r\r[いいえ]の場合[バックアップまでの起動回数]に設定された回数 ハルヴェン "
            "を終了したときにバックアップを起動します。");
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, ui::vbYesNoCancel | ui::vbInformation);
  // The question comes with exactly one beep.
  EXPECT_EQ(beeps(), 1);
}

// A made backup asks nothing and sets the count to 0. Yes keeps 3 when starts are 5 but gives 0
// when starts are 0. No gives 0, and Cancel keeps 3 with the window left open.
INSTANTIATE_TEST_SUITE_P(Answers, BackupExitTest,
                         ::testing::Values(BackupExitCase{1, 5, 0, "0", true},
                                           BackupExitCase{0, 5, ui::vbYes, "3", true},
                                           BackupExitCase{0, 0, ui::vbYes, "0", true},
                                           BackupExitCase{0, 5, ui::vbNo, "0", true},
                                           BackupExitCase{0, 5, ui::vbCancel, "3", false}),
                         [](const auto& info) {
                           const BackupExitCase& c = info.param;
                           if (c.lab7 != 0) return std::string("BackupMade");
                           return "StartsUntilBackup" + namePart(c.startsUntilBackup) + "_" +
                                  (c.answer != 0 ? answerName(c.answer) : "NoQuestion");
                         });

TEST_F(ButtonsTest, OnlyALeftOrKeyboardReleaseOnTheButtonActsAndUnknownIndexesWarn) {
  M000F& f = window(0, 0);
  // An 80 by 30 button: x 80 still counts as on it, x 81 does not.
  f.VSEBtn(1).resize(80, 30);
  // The right button (2) released inside, then the left button released one pixel past the right
  // edge: neither unloads the window.
  VSEBtn_MouseUp(1, 2, 0, 5, 5);
  VSEBtn_MouseUp(1, 1, 0, 81, 5);
  EXPECT_EQ(mainWindow(), &f);
  VSEBtn_MouseUp(5, 1, 0, 0, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm000] 1 (vsebtn_mouseup) index = 5");
  // Button 0, a keyboard release, at the bottom-right corner unloads the window.
  VSEBtn_MouseUp(1, 0, 0, 80, 30);
  EXPECT_EQ(mainWindow(), nullptr);
}

// The log page's buttons reach the log's routines, which here find no log to open. The
// information button shows the active row of the operation's grid.
TEST_F(ButtonsTest, TheLogAndInformationButtonsCallTheirRoutines) {
  M000F& f = window(0, 0);
  // No log was created in this fixture, so every log routine fails to find this file.
  const QString log = g().strAppPath + "/Vqm.Mdb";
  const QString missing = "ファイル '" + log + "' が見つかりません。";
  const std::pair<int, QString> buttons[] = {
      {30, missing},
      {31, missing},
      {32, "ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + log + "] のｵｰﾌﾟﾝに失敗しました。 [" + missing + "]"},
      {3, missing}};
  for (const auto& [index, text] : buttons) {
    // Clearing before each press makes the count of one box apply to that button alone.
    boxes.clear();
    press(index);
    ASSERT_EQ(boxes.size(), 1u) << index;
    EXPECT_EQ(boxes[0].text, text) << index;
  }
  boxes.clear();
  // The grid needs at least one column before column 1's text can be set.
  f.SS(0).sheet().setMaxCols(std::max(f.SS(0).sheet().MaxCols(), 1));
  f.SS(0).sheet().SetText(1, 1, path("nowhere.lzh"));
  f.SS(0).sheet().setActiveCell(1, 1);
  // Button 21 is the information button; the active cell names an archive that does not exist, so
  // unpacking fails.
  press(21);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "LHa圧縮ﾌｧｲﾙの解凍に失敗しました。");
}

}  // namespace
