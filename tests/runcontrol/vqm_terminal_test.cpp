// The built vqm where nobody sees a screen (a job of cron, a session over ssh): a start finds
// no display, a chained run fails, a command line names an operation the tool does not have.
// Whoever started it reads on the terminal what happened, and nothing aborts.

#include "run_fixture.h"
#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"

#include "sample/datadump.h"
#include "sample/datasets.h"
#include "sample/installation.h"
#include "sample/maintelog.h"
#include "settings/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <vector>

using namespace vqmtest;

namespace {

const QString kNoScreen = "[確認] 画面に接続できないため起動できません。";
const QString kAbnormalEnd = "[確認] ﾒﾝﾃﾅﾝｽは異常終了しました。";

struct Ended {
  int exitCode = -1;  // -1 when the program did not end by itself
  QString err;
};

Ended runProgram(const sample::Layout& l, const QStringList& arguments,
                 const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(l.appPath + "/vqm", arguments);
  EXPECT_TRUE(p.waitForFinished(120000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, err};
}

// The installation's environment with no display and no platform chosen.
QProcessEnvironment withoutScreen(const sample::Layout& l) {
  QProcessEnvironment env = programEnvironment(l);
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  return env;
}

// The installation's per-user and machine-wide settings as their files hold them.
QString settingsFiles(const sample::Layout& l) {
  const settings::Store store(l.locations());
  return readText(store.userFile("VQ")) + "\n--\n" + readText(store.systemFile("VQ"));
}

// What a start that must change nothing could change: the data, the maintenance log, the work
// folder, which the set-up for an operation empties, and the settings, whose missing values
// loading them writes back with their defaults.
struct Snapshot {
  QStringList data;
  QStringList log;
  QStringList work;
  QString settings;
};

Snapshot snapshot(const sample::Layout& l) {
  return {sample::dataDump(l), sample::maintenanceLog(l),
          QDir(l.appPath + "/Temp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
          settingsFiles(l)};
}

void expectUnchanged(const sample::Layout& l, const Snapshot& before) {
  const Snapshot now = snapshot(l);
  EXPECT_TRUE(now.data == before.data) << "the data changed";
  EXPECT_TRUE(now.log == before.log) << now.log.join("\n").toStdString();
  EXPECT_TRUE(now.work == before.work) << "work folder: " << now.work.join(", ").toStdString();
  EXPECT_EQ(now.settings, before.settings);
}

void putInWorkFolder(const sample::Layout& l) {
  QDir().mkpath(l.appPath + "/Temp");
  QFile f(l.appPath + "/Temp/left.txt");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("left by the user");
}

// The records of the last run in the maintenance log.
QStringList lastRun(const sample::Layout& l) {
  const QStringList log = sample::maintenanceLog(l);
  if (log.isEmpty()) return {};
  const QString run = log.back().section('-', 0, 0) + '-';
  return log.filter(QRegularExpression("^" + QRegularExpression::escape(run)));
}

class VqmTerminal : public VqmTest {};

TEST_F(VqmTerminal, WithoutADisplayAChainedStepRunsOffscreenAndAnyOtherStartIsRefused) {
  const sample::Layout l = installWithProgram(path("sample"));
  putInWorkFolder(l);
  const QString direct = "[確認] このプログラムは直接起動できません。";
  struct Case {
    QString name;
    QStringList arguments;
    std::vector<std::pair<QString, QString>> variables;  // set on top of no screen
    QString said;  // what stderr says: a line of its own, or the beginning of a box
  };
  const std::vector<Case> cases = {
      {"interactive", {"0", l.menteDir}, {}, kNoScreen},
      {"settings", {"s0", l.menteDir}, {}, kNoScreen},
      {"no arguments", {}, {}, kNoScreen},
      {"dll update", {"dllupdate"}, {}, kNoScreen},
      {"X display that does not answer", {"0", l.menteDir}, {{"DISPLAY", ":4711"}}, kNoScreen},
      {"remote X display that does not answer",
       {"0", l.menteDir},
       {{"DISPLAY", "127.0.0.1:4711"}},
       kNoScreen},
      {"Wayland display that does not answer",
       {"0", l.menteDir},
       {{"WAYLAND_DISPLAY", "wayland-4711"}},
       kNoScreen},
      // A platform named is the user's choice, as before.
      {"platform variable", {"x0"}, {{"QT_QPA_PLATFORM", "offscreen"}}, direct},
      {"platform argument", {"-platform", "offscreen", "x0"}, {}, direct},
  };
  const Snapshot before = snapshot(l);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    QProcessEnvironment env = withoutScreen(l);
    for (const auto& [name, value] : c.variables) env.insert(name, value);
    const Ended e = runProgram(l, c.arguments, env);
    EXPECT_EQ(e.exitCode, 1);
    if (c.said == kNoScreen) {
      EXPECT_EQ(e.err, kNoScreen + "\n");
    } else {
      EXPECT_TRUE(e.err.startsWith(c.said)) << e.err.toStdString();
    }
  }
  expectUnchanged(l, before);

  // The chain's step runs whole, as it does offscreen. It ends normally, so the failure record
  // of 0014, which it refuses, stays in the log alone.
  sample::prepareChainedStep(l, 0);
  const Ended chained = runProgram(l, {"r0", l.menteDir}, withoutScreen(l));
  const QStringList records = lastRun(l);
  EXPECT_EQ(chained.exitCode, 0) << chained.err.toStdString();
  EXPECT_FALSE(chained.err.contains(kNoScreen));
  EXPECT_FALSE(records.filter("最適化終了").isEmpty()) << records.join("\n").toStdString();
  EXPECT_FALSE(records.filter(" | 異常 | ").isEmpty()) << records.join("\n").toStdString();
  EXPECT_FALSE(chained.err.contains(" | 異常 | ")) << chained.err.toStdString();
}

// A chained run that ends abnormally says why before its end message, each failure record as
// one line of the log page's cells; the data stay as they were.
TEST_F(VqmTerminal, AFailedChainedRunPrintsItsFailureRecordsBeforeItsEndMessage) {
  const sample::Layout l = installWithProgram(path("sample"));
  const QString missing = l.dir + "/no/such/folder";
  sample::prepareChainedStep(l, 0);
  const QStringList data = sample::dataDump(l);

  const Ended e = runProgram(l, {"r0", missing}, programEnvironment(l));

  EXPECT_EQ(e.exitCode, 1);
  EXPECT_EQ(sample::dataDump(l), data);
  const QStringList lines = e.err.split('\n');
  const qsizetype end = lines.indexOf(kAbnormalEnd);
  ASSERT_GE(end, 0) << e.err.toStdString();
  const QStringList printed = lines.mid(0, end).filter(" | 異常 | ");
  const QStringList recorded = lastRun(l).filter(" | 異常 | ");
  EXPECT_EQ(printed.size(), recorded.size()) << e.err.toStdString();
  EXPECT_TRUE(lines.mid(end).filter(" | 異常 | ").isEmpty()) << e.err.toStdString();
  const QStringList why = printed.filter("指定されたﾌｫﾙﾀﾞが存在しません。");
  ASSERT_EQ(why.size(), 1) << e.err.toStdString();
  const QStringList cells = why[0].split(" | ");
  ASSERT_EQ(cells.size(), 10) << why[0].toStdString();
  EXPECT_EQ(cells[2], "異常");
  EXPECT_EQ(cells[4], "差分更新");
  EXPECT_EQ(cells[5], missing + "/");
  EXPECT_EQ(cells[8], "ﾒﾝﾃﾅﾝｽﾌｫﾙﾀﾞ");
}

// A step that did its work but could not start VqD.exe for the next one has stopped the chain:
// the job reads that from the exit code, and why from the run's failure records on the terminal.
TEST_F(VqmTerminal, AStepThatCannotStartVqDEndsWithExitCodeOneAndPrintsWhy) {
  const sample::Layout l = installWithProgram(path("sample"));
  sample::prepareChainedStep(l, 0);
  ASSERT_TRUE(QFile::remove(l.appPath + "/VqD.exe"));

  const Ended e = runProgram(l, {"r0", l.menteDir}, programEnvironment(l));

  EXPECT_EQ(e.exitCode, 1) << e.err.toStdString();
  const QStringList records = lastRun(l);
  EXPECT_FALSE(records.filter("最適化終了").isEmpty()) << records.join("\n").toStdString();
  const QStringList recorded = records.filter(" | 異常 | ");
  ASSERT_FALSE(recorded.isEmpty());
  EXPECT_TRUE(recorded.back().endsWith(" | ｴﾗｰ発生 | VqD.exeの起動に失敗しました。"))
      << recorded.back().toStdString();
  const QStringList printed = e.err.split('\n').filter(" | 異常 | ");
  EXPECT_EQ(printed.size(), recorded.size()) << e.err.toStdString();
  EXPECT_EQ(printed.filter("VqD.exeの起動に失敗しました。").size(), 1) << e.err.toStdString();
}

// An operation the tool does not have, or one that is not a number (which the old reading took
// for 0, a differential update), is refused in one line that names it, before the window is
// set up for it: the data, the log, the work folder and the settings (vqm --help on a new
// installation wrote the defaults of every missing value) stay as they were. A chained step is
// one of a chain's jobs.
TEST_F(VqmTerminal, AnOperationTheToolDoesNotHaveIsRefusedBeforeAnythingRuns) {
  const sample::Layout l = installWithProgram(path("sample"));
  putInWorkFolder(l);
  sample::prepareChainedStep(l, 0);
  const Snapshot before = snapshot(l);
  const QString none = "]はありません。";
  const QString notChained = "]は連続実行できません。";
  const std::vector<std::pair<QStringList, QString>> cases = {
      {{"r9", l.menteDir}, "9" + none},         {{"9", l.menteDir}, "9" + none},
      {{"s35", l.menteDir}, "35" + none},       {{"r-2", l.menteDir}, "-2" + none},
      {{"r99999", l.menteDir}, "99999" + none}, {{"rx", l.menteDir}, "x" + none},
      {{"r0x", l.menteDir}, "0x" + none},       {{"r", l.menteDir}, none},
      {{"s1.5", l.menteDir}, "1.5" + none},     {{"--help"}, "--help" + none},
      {{"r3", l.menteDir}, "3" + notChained},   {{"r4", l.menteDir}, "4" + notChained},
      {{"r5", l.menteDir}, "5" + notChained},   {{"r31", l.menteDir}, "31" + notChained},
      {{"r-1", "1"}, "-1" + notChained},
  };
  for (const auto& [arguments, named] : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Ended e = runProgram(l, arguments, programEnvironment(l));
    EXPECT_EQ(e.exitCode, 1);
    expectUnchanged(l, before);
    const QStringList said = e.err.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(said.size(), 1) << e.err.toStdString();
    EXPECT_TRUE(said.value(0).startsWith("[確認] ﾒﾝﾃﾅﾝｽ処理[" + named)) << e.err.toStdString();
  }
}

// A unit-price revision offers its system settings in a window that nobody sees without a
// screen: the unattended step says nothing of it on the terminal, and the text log notes it.
TEST_F(VqmTerminal, AWindowThatAnUnattendedStepDoesNotShowIsLeftOffTheTerminal) {
  const sample::Layout l = installWithProgram(path("sample"));
  sample::prepareChainedStep(l, 2);

  const Ended e = runProgram(l, {"r2", l.menteDir}, programEnvironment(l));

  EXPECT_EQ(e.exitCode, 0) << e.err.toStdString();
  EXPECT_EQ(e.err, "");
  QStringList logged;
  const QDir logs(l.commonAppData + "/Morvanti/メンテナンス/VQ/VQM");
  for (const QString& name : logs.entryList({"VQS*.log"}, QDir::Files)) {
    logged << readLogLines(logs.filePath(name));
  }
  EXPECT_EQ(logged.filter("[システム設定] 画面がないため表示しません").size(), 1)
      << logged.join('\n').toStdString();
}

// The maintenance log that every run records into is named when it does not open, and the
// step ends there: the start neither says that an object was not set nor goes on to refuse
// its run for the settings that the stopped set-up never read.
TEST_F(VqmTerminal, AMaintenanceLogThatDoesNotOpenIsNamedAndTheStepEnds) {
  const sample::Layout l = installWithProgram(path("sample"));
  sample::prepareChainedStep(l, 0);
  const QStringList data = sample::dataDump(l);
  const QString log = QFileInfo(l.logDb()).canonicalFilePath();
  ASSERT_TRUE(QFile::rename(log, log + ".kept"));

  const Ended e = runProgram(l, {"r0", l.menteDir}, programEnvironment(l));

  EXPECT_EQ(e.exitCode, 1);
  const QStringList said = e.err.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(said.size(), 1) << e.err.toStdString();
  EXPECT_EQ(said[0], "[確認] ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + log + "] のｵｰﾌﾟﾝに失敗しました。 [ファイル '" + log +
                         "' が見つかりません。]");
  ASSERT_TRUE(QFile::rename(log + ".kept", log));
  EXPECT_EQ(sample::dataDump(l), data);
}

// A chain's job runs whole as it did. Offscreen, a run that went well prints its boxes and
// nothing of the toolkit, which notes for every window shown that the platform has no window
// sizes to hint.
TEST_F(VqmTerminal, AChainedStepRunsWholeAndPrintsNothingOfTheToolkit) {
  const sample::Layout l = installWithProgram(path("sample"));
  sample::prepareChainedStep(l, 0);

  const Ended e = runProgram(l, {"r0", l.menteDir}, programEnvironment(l));

  EXPECT_EQ(e.exitCode, 0) << e.err.toStdString();
  EXPECT_FALSE(lastRun(l).filter("最適化終了").isEmpty());
  // A start that runs writes back the defaults of the settings it found missing, the
  // machine-wide ones among them, which the sample does not have.
  EXPECT_EQ(settings::Store(l.locations())
                .reggetvalue(settings::Root::LocalMachine, "SOFTWARE\\morvanti\\VQ\\INI",
                             "ﾀﾞｳﾝﾛｰﾄﾞﾁｪｯｸ時間", "none"),
            "60");
  EXPECT_FALSE(e.err.contains("propagateSizeHints")) << e.err.toStdString();
  EXPECT_FALSE(e.err.contains(
      QRegularExpression("^(Q[A-Za-z]+|qt\\.)", QRegularExpression::MultilineOption)))
      << e.err.toStdString();
}

// The resume that the self-update's updater starts ("-1 <row>") is a job with nobody at the
// screen: with no display it runs offscreen, and it ends by itself once its end message is
// printed, its exit code telling how it ended. Nothing to resume ends normally and changes no
// data; a resume with its row applies what the interrupted step left, as a step without the
// self-update does; one refused by the check of the data files ends abnormally.
TEST_F(VqmTerminal, AResumeRunsWithoutAScreenAndEndsByItself) {
  const QString normalEnd = "[確認] ﾒﾝﾃﾅﾝｽが終了しました。";
  const sample::Layout reference = installWithProgram(path("reference"));
  sample::prepareChainedStep(reference, 0);
  ASSERT_EQ(
      runProgram(reference, {"r0", reference.menteDir}, programEnvironment(reference)).exitCode, 0);
  const QStringList applied = sample::dataDump(reference);

  const sample::Layout l = installWithProgram(path("sample"));
  const QStringList before = sample::dataDump(l);
  for (const QProcessEnvironment& env : {programEnvironment(l), withoutScreen(l)}) {
    const Ended nothing = runProgram(l, {"-1", "1"}, env);
    EXPECT_EQ(nothing.exitCode, 0) << nothing.err.toStdString();
    EXPECT_TRUE(nothing.err.contains(normalEnd)) << nothing.err.toStdString();
  }
  EXPECT_EQ(sample::dataDump(l), before);

  // The self-update due before 0013 stops the step before any of it is applied; its updater
  // is told to resume at row 1.
  const sample::Layout failing = installWithProgram(path("failing"));
  for (const sample::Layout* layout : {&l, &failing}) {
    sample::addSystemUpdate(*layout, "0013");
    sample::prepareChainedStep(*layout, 0);
    ASSERT_EQ(runProgram(*layout, {"r0", layout->menteDir}, programEnvironment(*layout)).exitCode,
              0);
    ASSERT_EQ(sample::dataDump(*layout), before);
  }
  const Ended resumed = runProgram(l, {"-1", "1"}, withoutScreen(l));
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
  EXPECT_EQ(sample::dataDump(l), applied);

  // A page of the standard file damaged since the step stopped: the check before the update
  // refuses the file, and nothing is written.
  QFile standard(failing.stdFile());
  ASSERT_TRUE(standard.open(QIODevice::ReadWrite));
  standard.seek(2 * 4096 + 100);
  standard.write(QByteArray(64, '\x5a'));
  standard.seek(0);
  const QByteArray damaged = standard.readAll();
  standard.close();
  const Ended failed = runProgram(failing, {"-1", "1"}, withoutScreen(failing));
  EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
  EXPECT_TRUE(failed.err.contains(kAbnormalEnd)) << failed.err.toStdString();
  ASSERT_TRUE(standard.open(QIODevice::ReadOnly));
  EXPECT_EQ(standard.readAll(), damaged);
}

// A database that another program has open, as its lock file says, holds the run up: the
// terminal names that lock file at the first wait, once, and the run goes on when the other
// program lets the database go.
TEST_F(VqmTerminal, AnotherProgramsLockFileIsNamedAtTheFirstWait) {
  const sample::Layout l = installWithProgram(path("sample"));
  sample::prepareChainedStep(l, 0);
  const QString lockFile = l.userFile().chopped(4) + ".ldb";
  {
    QFile f(lockFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("another program\r\n");
  }
  const QString said = "ﾛｯｸﾌｧｲﾙ[" + lockFile + "]があるため、ﾃﾞｰﾀﾍﾞｰｽ[" + l.userFile() +
                       "]を開くのを待っています。\n";

  QProcess p;
  p.setProcessEnvironment(programEnvironment(l));
  p.setReadChannel(QProcess::StandardError);
  p.start(l.appPath + "/vqm", {"r0", l.menteDir});
  QString err;
  while (!err.contains(said) && p.waitForReadyRead(120000)) {
    err += QString::fromUtf8(p.readAllStandardError());
  }
  EXPECT_TRUE(err.contains(said)) << err.toStdString();
  ASSERT_TRUE(QFile::remove(lockFile));
  EXPECT_TRUE(p.waitForFinished(120000));
  err += QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
  EXPECT_EQ(err.count(said), 1) << err.toStdString();
}

}  // namespace
