// Whole maintenance runs through the run controller on a sample installation: the steps of
// each operation in order, normal end, failure and cancel at each step, the escape backup and
// its restore, the end messages, the run markers and the lock row "Maintenance".

#include "runcontrol/m000sbn.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/q000f.h"
#include "safety/m000bak.h"
#include "safety/m000res.h"
#include "support/param_names.h"
#include "support/standins.h"
#include "support/sysdb_fixture.h"
#include "update/mainte.h"

#include "db/db.h"
#include "lha/lha.h"
#include "os/files.h"
#include "text/cp932.h"
#include "ui/sheet.h"

#include "run_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

using namespace vqm;
using namespace vqmtest;

namespace {

const QString kNormal = "ﾒﾝﾃﾅﾝｽが終了しました。";
const QString kAbnormal = "ﾒﾝﾃﾅﾝｽは異常終了しました。";
const QString kCancelled = "ﾒﾝﾃﾅﾝｽは途中でｷｬﾝｾﾙされました。";
const QString kNoBackup = "\rこの実行のﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙはないため、ﾘｽﾄｱしませんでした。";

// The end message's times with the fake clock standing at its start.
QString times(const QString& end = "10:00:00") {
  return "\r\r    開始日時 05-15-2024 10:00:00\r    終了日時 05-15-2024 " + end;
}

class M000SbnTest : public RunTest {
 protected:
  // An interactive run of the operation over the sample's two data files, which its escape
  // backup holds; the lock row is held as a starter holds it.
  M000F& prepare(int operation) {
    holdLock(operation);
    M000F& f = window(operation);
    fillPanel(f, operation);
    stubs().targets = dataFiles();
    stubs().backups = dataFiles();
    stubs().compactions = dataFiles();
    boxes.clear();
    return f;
  }

  // An update that changes the data files before it stops as `act` says.
  void updateFails(const QString& call, StandIn act) {
    act.action = [this] { changeDataFiles(); };
    stubs().act[call] = act;
  }

  QStringList entries(const QString& archive) {
    QStringList names;
    for (const lha::Entry& e : lha::list(archive)) names << e.name;
    return names;
  }

  QString escape0() const { return escapeArchive(4, 5); }
  QString restoreCall(const QString& archive) const { return "M000Res(" + archive + "|)"; }
};

TEST_F(M000SbnTest, ADifferentialUpdateRunsItsStepsInOrderAndReportsItsEnd) {
  M000F& f = prepare(0);
  QStringList during;
  stubs().act["Mainte(0,0)"].action = [&] {
    during << setting("Mainte", "Auto") << setting("Mainte", "Auto.Mode");
    g().strMainte[3] = "0014";
    clock->setNow(kStart.addSecs(90));
  };

  run();

  EXPECT_EQ(stubs().calls,
            QStringList({"M000Chk()", "M000Bak(" + escapedFiles() + ")", "Mainte(0,0)",
                         "Mainte(0,-1)", "M000Cmp(0," + dataFiles() + ")"}));
  // The run is marked for the suite's programs while it lasts, and unmarked at its end.
  EXPECT_EQ(during, QStringList({"2", "0 " + layout().menteDir}));
  EXPECT_EQ(setting("Mainte", "Auto"), "0");
  EXPECT_EQ(setting("Mainte", "Auto.Mode"), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kNormal + times("10:01:30"));
  EXPECT_EQ(boxes[0].style, ui::vbInformation);
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(lockHolder(), "");
  EXPECT_EQ(g().datMainteTime[0], kStart);
  EXPECT_EQ(g().datMainteTime[1], kStart.addSecs(90));
  // The panel's values are the work settings now; the applied number is shown.
  EXPECT_EQ(setting("Mainte", "Mainte.BackDir"), layout().backDir);
  EXPECT_EQ(setting("Mainte", "Mainte.BackFile"), "VqEscape02");
  EXPECT_EQ(setting("Mainte", "Mainte.LastNo"), "0014");
  EXPECT_EQ(f.Label(1).Caption(), "0014");
  EXPECT_FALSE(progressWindow()->isVisible());
  EXPECT_EQ(g().intCancel, 0);
  EXPECT_EQ(g().intMainteErr, 0);

  // The escape archive: one numbered entry per file and the index.
  const QString archive = layout().backDir + "/VqEscape02.lzh";
  // The local download list first, so that its registrations go back with the data.
  EXPECT_EQ(entries(archive), QStringList({"0000", "0001", "0002", "VqBack.Txt"}));
  QTemporaryDir out;
  lha::extract(archive, out.path());
  EXPECT_EQ(contents(out.filePath("VqBack.Txt")),
            text::toCp932Lines(
                QStringList({"0000  " + layout().localList(), "0001  " + layout().stdFile(),
                             "0002  " + layout().userFile()})));
  EXPECT_EQ(contents(out.filePath("0001")), contents(layout().stdFile()));

  std::vector<QString> settings;
  std::vector<QString> backups;
  for (const LogRecord& r : logRecords()) {
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.run, g().Lab8);
    (r.status == 2 ? settings : backups).push_back(r.action);
  }
  EXPECT_EQ(backups, std::vector<QString>({"ﾊﾞｯｸｱｯﾌﾟ開始", "ﾊﾞｯｸｱｯﾌﾟ終了", "ﾊﾞｯｸｱｯﾌﾟ開始",
                                           "ﾊﾞｯｸｱｯﾌﾟ終了", "ﾊﾞｯｸｱｯﾌﾟ開始", "ﾊﾞｯｸｱｯﾌﾟ終了"}));
  EXPECT_EQ(settings,
            std::vector<QString>({"標準ﾃﾞｰﾀのﾊﾞｯｸｱｯﾌﾟをとる", "ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ:" + layout().backDir,
                                  "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ:VqEscape02",
                                  "作業領域:" + layout().appPath + "/Temp", "最適化をする"}));
}

struct StopCase {
  const char* name;
  const char* call;
  StandIn act;
  int calls;  // how many calls of the run come before the restore
  bool cancelled;
};

class StopAtEachStep : public M000SbnTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopAtEachStep, WritesTheEscapeBackupBackAndEndsAbnormallyOrCancelled) {
  const StopCase& c = GetParam();
  prepare(0);
  const QList<QByteArray> before = dataBytes();
  stubs().act["Mainte(0,0)"].action = [this] { changeDataFiles(); };
  StandIn act = c.act;
  if (QString(c.call) == "Mainte(0,0)") act.action = [this] { changeDataFiles(); };
  stubs().act[c.call] = act;

  run();

  EXPECT_EQ(dataBytes(), before);
  const QStringList all = {"M000Chk()", "M000Bak(" + escapedFiles() + ")", "Mainte(0,0)",
                           "Mainte(0,-1)", "M000Cmp(0," + dataFiles() + ")"};
  EXPECT_EQ(stubs().calls, all.mid(0, c.calls) << restoreCall(escape0()));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, (c.cancelled ? kCancelled : kAbnormal) + times());
  EXPECT_EQ(boxes[0].style, c.cancelled ? ui::vbExclamation : ui::vbCritical);
  EXPECT_EQ(lockHolder(), "");
  // Only the normal end unmarks the run.
  EXPECT_EQ(setting("Mainte", "Auto"), "2");
  EXPECT_EQ(setting("mainte", "mainte.schedule"),
            c.cancelled ? "<missing>" : "-1;2024/05/15 10:00:00");
  EXPECT_EQ(g().intMainteErr, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StopAtEachStep,
    ::testing::Values(StopCase{"UpdateFails", "Mainte(0,0)", {{}, 0, 0, 3}, 3, false},
                      StopCase{"UpdateRaises", "Mainte(0,0)", {{}, 0, 3021, 0}, 3, false},
                      StopCase{"ConversionFails", "Mainte(0,-1)", {{}, 0, 0, 3}, 4, false},
                      StopCase{"CompactionFails", "M000Cmp", {{}, 0, 0, 3}, 5, false},
                      StopCase{"UpdateCancelled", "Mainte(0,0)", {{}, -1, 0, 0}, 3, true},
                      StopCase{"ConversionCancelled", "Mainte(0,-1)", {{}, -1, 0, 0}, 4, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(M000SbnTest, ARuntimeErrorIsLoggedAndNeverEndsTheRunAsNormal) {
  prepare(0);
  stubs().act["Mainte(0,-1)"].raise = 3021;

  run();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + times());
  // The steps after it are skipped; the escape backup is written back.
  EXPECT_FALSE(stubs().calls.contains("M000Cmp(0," + dataFiles() + ")"));
  EXPECT_TRUE(stubs().calls.contains(restoreCall(escape0())));
  const LogRecord expected{g().Lab8, 0, "ｴﾗｰ発生",
                           "ｺｰﾄﾞ=3021 内容=Mainteで実行時ｴﾗｰが発生しました。", 1};
  const std::vector<LogRecord> log = logRecords();
  EXPECT_EQ(std::count(log.begin(), log.end(), expected), 1);
}

TEST_F(M000SbnTest, AnErrorLeftByTheWindowSetUpDoesNotFailTheRun) {
  prepare(0);
  g().intMainteErr = 3078;  // as a failed step of the set-up leaves it

  run();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kNormal + times());
  EXPECT_FALSE(stubs().calls.contains(restoreCall(escape0())));
}

TEST_F(M000SbnTest, ACancelBeforeTheUpdateWritesNothingBack) {
  prepare(0);
  const QList<QByteArray> before = dataBytes();
  stubs().act["M000Bak"].cancel = -1;

  run();

  EXPECT_EQ(stubs().calls, QStringList({"M000Chk()", "M000Bak(" + escapedFiles() + ")"}));
  EXPECT_EQ(dataBytes(), before);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kCancelled + times());
  EXPECT_EQ(lockHolder(), "");
  EXPECT_EQ(setting("Mainte", "Auto"), "2");
}

TEST_F(M000SbnTest, ARefusedCheckLeavesWithoutMessageKeepsTheLockAndStopsAChain) {
  M000F& f = prepare(0);
  f.Lab12 = 2;  // a chained run
  stubs().act["M000Chk"].err = 1;

  run();

  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(stubs().calls.contains("Mainte(0,0)"));
  EXPECT_EQ(lockHolder(), "Maintenance");
  EXPECT_EQ(g().intCancel, -1);
  EXPECT_FALSE(progressWindow()->isVisible());
  // A refused check logs no more than the run's settings.
  for (const LogRecord& r : logRecords()) EXPECT_EQ(r.status, 2);
}

// The backup has shown why it failed; the run then ends as any failed run does.
TEST_F(M000SbnTest, AFailedBackupEndsTheRunAbnormallyWithItsEndMessage) {
  for (const int operation : {0, 30}) {
    SCOPED_TRACE(operation);
    M000F& f = prepare(operation);
    f.Lab12 = 2;  // a chained run
    stubs().calls.clear();
    stubs().act["M000Bak"].err = 1;
    g().intCancel = 0;

    run();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kAbnormal + times());
    EXPECT_EQ(stubs().calls.filter("M000Bak(").size(), 1);
    EXPECT_TRUE(stubs().calls.filter("Mainte").isEmpty());
    EXPECT_EQ(lockHolder(), "");
    EXPECT_EQ(g().intCancel, -1);
    EXPECT_FALSE(progressWindow()->isVisible());
    restartProgram();
  }
}

class FailedRestore : public M000SbnTest, public ::testing::WithParamInterface<StandIn> {};

TEST_P(FailedRestore, IsSaidInTheEndMessage) {
  prepare(0);
  StandIn update = GetParam();
  update.action = [this] {
    changeDataFiles();
    QFile::remove(escape0());
  };
  stubs().act["Mainte(0,0)"] = update;

  run();

  ASSERT_EQ(boxes.size(), 1u);
  // Neither updated nor written back: a cancelled run whose restore failed is abnormal too.
  EXPECT_EQ(boxes[0].text, kAbnormal + "\rﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ[" + layout().backDir +
                               "/VqEscape02.Lzh]からのﾘｽﾄｱに失敗しました。" + times());
  EXPECT_EQ(boxes[0].style, ui::vbCritical);
  EXPECT_EQ(lockHolder(), "");
  EXPECT_EQ(setting("mainte", "mainte.schedule"), "-1;2024/05/15 10:00:00");
}

INSTANTIATE_TEST_SUITE_P(FailedOrCancelled, FailedRestore,
                         ::testing::Values(StandIn{{}, 0, 0, 3}, StandIn{{}, -1, 0, 0}),
                         [](const auto& info) {
                           return std::string(info.param.cancel != 0 ? "Cancelled" : "Failed");
                         });

TEST_F(M000SbnTest, TheRestoreCannotBeCancelledHalfWay) {
  prepare(0);
  const QList<QByteArray> before = dataBytes();
  updateFails("Mainte(0,0)", StandIn{{}, 0, 0, 3});
  bool cancelButton = true;
  // Cancel is pressed while the restore works.
  stubs().act["M000Res"].action = [&] { cancelButton = progressWindow()->VSEBtn(1).isEnabled(); };
  stubs().act["M000Res"].cancel = -1;

  run();

  EXPECT_FALSE(cancelButton);
  EXPECT_EQ(dataBytes(), before);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + times());
}

// A failed differential update writes the data back, and the applied update number the driver
// moved on goes back to the one the settings hold.
TEST_F(M000SbnTest, AFailedUpdateTakesBackTheAppliedUpdateNumber) {
  prepare(0);
  const QString stored = g().strMainte[3];
  StandIn act{{}, 0, 0, 3};
  act.action = [this] {
    changeDataFiles();
    g().strMainte[3] = "9999";
  };
  stubs().act["Mainte(0,0)"] = act;

  run();

  EXPECT_EQ(g().strMainte[3], stored);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + times());
}

TEST_F(M000SbnTest, TheEscapeArchiveIsFoundWhateverTheCaseOfItsName) {
  prepare(0);
  const QList<QByteArray> before = dataBytes();
  StandIn act{{}, 0, 0, 3};
  act.action = [this] {
    changeDataFiles();
    QFile::rename(escape0(), layout().backDir + "/VQESCAPE02.LZH");
  };
  stubs().act["Mainte(0,0)"] = act;

  run();

  EXPECT_EQ(dataBytes(), before);
  EXPECT_TRUE(stubs().calls.contains(restoreCall(layout().backDir + "/VQESCAPE02.LZH")));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + times());
}

TEST_F(M000SbnTest, AnOlderArchiveOfTheEscapeNameIsNeverWrittenBack) {
  prepare(0);
  stubs().backups.clear();  // "ﾊﾞｯｸｱｯﾌﾟをとる" off
  // What a run some generations ago left under this name.
  const QString name = layout().backDir + "/VqEscape02.lzh";
  QTemporaryDir old;
  os::writeFileAtomic(old.filePath("VqBack.Txt"), "0000  " + layout().stdFile().toUtf8());
  lha::addFile(name, old.filePath("VqBack.Txt"));
  updateFails("Mainte(0,0)", StandIn{{}, 0, 0, 3});
  const QByteArray archive = contents(name);

  run();

  EXPECT_FALSE(stubs().calls.contains(restoreCall(name)));
  EXPECT_EQ(contents(name), archive);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + kNoBackup + times());
}

// A resumed differential update (operation -1) writes back only the escape archive that the
// run it resumes made, as its kept identity names it.
class ResumedRun : public M000SbnTest {
 protected:
  QString record() const { return layout().appPath + "/VqmEscape.txt"; }

  // A differential update whose escape archive is kept as the update stops it (as the system
  // self-update ends the process), then set up as its resume, whose update fails.
  void runThenResume() {
    M000F& f = prepare(0);
    QByteArray kept;
    stubs().act["Mainte(0,0)"].action = [&] { kept = contents(record()); };
    run();
    ASSERT_FALSE(kept.isEmpty());
    ASSERT_TRUE(os::writeFileAtomic(record(), kept).ok());
    boxes.clear();
    stubs().calls.clear();
    stubs().act.clear();
    f.Lab0 = -1;
    updateFails("Mainte(0,0)", StandIn{{}, 0, 0, 3});
  }

  // An interactive start whose window is then set up as a resume of the run whose escape
  // archive the settings name.
  void prepareResume(const QString& archiveName) {
    M000F& f = prepare(0);
    f.Lab0 = -1;
    g().strMainte[4] = layout().backDir;
    g().strMainte[5] = archiveName;
    updateFails("Mainte(0,0)", StandIn{{}, 0, 0, 3});
  }
};

TEST_F(ResumedRun, NeverWritesBackAnArchiveItsRunDidNotMake) {
  // What an earlier run left: the standard file as it was then.
  const QString old = layout().backDir + "/VqEscape03.lzh";
  QTemporaryDir work;
  ASSERT_TRUE(QFile::copy(layout().stdFile(), work.filePath("0000")));
  os::writeFileAtomic(work.filePath("VqBack.Txt"),
                      text::toCp932Lines(QStringList{"0000  " + layout().stdFile()}));
  lha::addFile(old, work.filePath("0000"));
  lha::addFile(old, work.filePath("VqBack.Txt"));
  prepareResume("VqEscape03");

  run();

  EXPECT_FALSE(stubs().calls.contains(restoreCall(old)));
  EXPECT_TRUE(contents(layout().stdFile()).endsWith("half an update"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + kNoBackup + times());
}

TEST_F(ResumedRun, WritesBackTheArchiveTheRunItResumesMade) {
  // The run that is resumed later: its identity of the escape archive is what it kept when
  // the update stopped it.
  const QList<QByteArray> before = dataBytes();
  runThenResume();

  run();

  EXPECT_TRUE(stubs().calls.contains(restoreCall(escape0())));
  EXPECT_EQ(dataBytes(), before);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + times());
}

TEST_F(ResumedRun, AnArchiveChangedSinceItsRunMadeItIsNotWrittenBack) {
  runThenResume();
  // Another backup of the same name made since.
  QTemporaryDir work;
  os::writeFileAtomic(work.filePath("VqBack.Txt"), "0000  " + layout().userFile().toUtf8());
  ASSERT_TRUE(QFile::remove(escape0()));
  lha::addFile(escape0(), work.filePath("VqBack.Txt"));

  run();

  EXPECT_FALSE(stubs().calls.contains(restoreCall(escape0())));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            kAbnormal + "\rﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ[" + escape0() + "]からのﾘｽﾄｱに失敗しました。" + times());
}

TEST_F(M000SbnTest, SettingsTheCheckRefusesStopTheRunBeforeAnyStep) {
  prepare(0);
  g().panel.ImText1(0).setText("bad.name");
  g().callees.M000Chk = nullptr;

  run();

  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(boxes[0].text.endsWith("再度設定してください。")) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_TRUE(stubs().calls.isEmpty());
  EXPECT_NE(setting("Mainte", "Auto"), "2");
}

struct OperationCase {
  int operation;
  const char* update;  // the update call that fails
  int dirItem;         // the escape archive's items of "Mainte"
  int fileItem;
  QStringList before;  // the calls before the update
};

class RestoreOfEachOperation : public M000SbnTest,
                               public ::testing::WithParamInterface<OperationCase> {};

TEST_P(RestoreOfEachOperation, WritesItsOwnEscapeArchiveBack) {
  const OperationCase& c = GetParam();
  prepare(c.operation);
  const QList<QByteArray> before = dataBytes();
  updateFails(c.update, StandIn{{}, 0, 0, 3});

  run();

  EXPECT_EQ(dataBytes(), before);
  const QString archive = escapeArchive(c.dirItem, c.fileItem);
  // The local download list and the two data files.
  EXPECT_EQ(entries(archive), QStringList({"0000", "0001", "0002", "VqBack.Txt"}));
  QStringList expected = QStringList({"M000Chk()", "M000Bak(" + escapedFiles() + ")"}) + c.before;
  EXPECT_EQ(stubs().calls, expected << c.update << restoreCall(archive));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + times());
  EXPECT_EQ(lockHolder(), "");
  // The system database is open again for the rest of the process.
  EXPECT_TRUE(g().dbSlot[1].isOpen());
}

INSTANTIATE_TEST_SUITE_P(Operations, RestoreOfEachOperation,
                         ::testing::Values(OperationCase{1, "Mainte(1,2)", 4, 5, {}},
                                           OperationCase{2, "Mainte(2,0)", 10, 11, {}},
                                           OperationCase{6, "Mainte(6,0)", 15, 16, {}}),
                         [](const auto& info) {
                           return "Operation" + namePart(info.param.operation);
                         });

TEST_F(M000SbnTest, ACancelledUnitPriceRevisionWritesItsArchiveBack) {
  prepare(2);
  const QList<QByteArray> before = dataBytes();
  updateFails("Mainte(2,0)", StandIn{{}, -1, 0, 0});

  run();

  EXPECT_EQ(dataBytes(), before);
  EXPECT_TRUE(stubs().calls.contains(restoreCall(escapeArchive(10, 11))));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kCancelled + times());
}

struct CdCase {
  const char* name;
  int cds;
  std::deque<int> answers;
  bool cdHoldsGridFile;
  bool deleteUserData;
  QStringList updates;
  QStringList questions;
};

class StandardRevision : public M000SbnTest, public ::testing::WithParamInterface<CdCase> {};

TEST_P(StandardRevision, RunsOncePerCd) {
  const CdCase& c = GetParam();
  M000F& f = prepare(1);
  f.ImNumber10(1).setValue(c.cds);
  ui::Sheet& grid = g().panel.SS(1);
  grid.setMaxCols(2);
  grid.setMaxRows(2);
  grid.SetText(1, 1, c.cdHoldsGridFile ? layout().stdFile() : layout().dataDir + "/none.mdb");
  stubs().deleteUserData = c.deleteUserData;
  answers = c.answers;
  // A loop that keeps asking fails the test instead of hanging it.
  g().boxes.setResponder([this](const ui::Box& box) {
    boxes.push_back(box);
    if (boxes.size() > 10) g().intMainteErr = 99;
    if (answers.empty()) return box.style & ui::vbYesNo ? int(ui::vbNo) : int(ui::vbCancel);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  });

  run();

  QStringList updates;
  for (const QString& call : stubs().calls) {
    if (call.startsWith("Mainte")) updates << call;
  }
  EXPECT_EQ(updates, c.updates);
  QStringList questions;
  for (const ui::Box& b : boxes) questions << b.text.left(b.text.indexOf('\r'));
  EXPECT_EQ(questions, QStringList(c.questions) << kNormal);
}

INSTANTIATE_TEST_SUITE_P(
    Cds, StandardRevision,
    ::testing::Values(
        CdCase{"OneCd", 1, {}, true, false, {"Mainte(1,2)", "Mainte(1,-2)", "Mainte(1,-1)"}, {}},
        CdCase{"UserDataDeleted",
               1,
               {},
               true,
               true,
               {"Mainte(1,2)", "Mainte(1,-2)", "Mainte(1,-3)", "Mainte(1,-1)"},
               {}},
        // Nothing set the count: the user is asked.
        CdCase{"CountUnknown",
               0,
               {ui::vbNo},
               true,
               false,
               {"Mainte(1,2)", "Mainte(1,-2)", "Mainte(1,-1)"},
               {"2枚目の標準改訂ＣＤがありますか？"}},
        CdCase{"NoSecondCd",
               2,
               {ui::vbNo},
               true,
               false,
               {"Mainte(1,2)", "Mainte(1,-2)", "Mainte(1,-1)"},
               {"2枚目の標準改訂ＣＤがありますか？"}},
        CdCase{"SecondCd",
               2,
               {ui::vbYes, ui::vbOK, ui::vbNo},
               true,
               false,
               {"Mainte(1,2)", "Mainte(1,3)", "Mainte(1,-2)", "Mainte(1,-1)"},
               {"2枚目の標準改訂ＣＤがありますか？",
                "ＣＤを2枚目のＣＤと入れ替えて[ＯＫ]を押してください。",
                "3枚目の標準改訂ＣＤがありますか？"}},
        CdCase{"NotTheRevisionCd",
               2,
               {ui::vbYes, ui::vbOK, ui::vbOK, ui::vbNo},
               false,
               false,
               {"Mainte(1,2)", "Mainte(1,-2)", "Mainte(1,-1)"},
               {"2枚目の標準改訂ＣＤがありますか？",
                "ＣＤを2枚目のＣＤと入れ替えて[ＯＫ]を押してください。",
                "「標準改訂」用のCDではありません。", "2枚目の標準改訂ＣＤがありますか？"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(M000SbnTest, AnUnattendedRevisionAsksForNoFurtherCd) {
  M000F& f = prepare(1);
  f.ImNumber10(1).setValue(3);
  g().boxes.setResponder(nullptr);  // offscreen and nobody to answer

  run();

  QStringList updates;
  for (const QString& call : stubs().calls) {
    if (call.startsWith("Mainte")) updates << call;
  }
  EXPECT_EQ(updates, QStringList({"Mainte(1,2)", "Mainte(1,-2)", "Mainte(1,-1)"}));
}

class LinkDatabase : public M000SbnTest, public ::testing::WithParamInterface<qint64> {};

TEST_P(LinkDatabase, IsCompactedOnlyAboveOneGibibyte) {
  prepare(0);
  stubs().compactions.clear();
  const QString link = layout().dataDir + "/VQLINK.MDB";
  QFile file(link);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize(GetParam()));  // sparse: no real gibibyte written
  file.close();
  g().strTblName[0] = "LINK";
  g().strTblFile[0] = link;

  run();

  EXPECT_EQ(stubs().calls.contains("M000Cmp(0," + link + "|)"),
            GetParam() > qint64{1024} * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LinkDatabase,
                         ::testing::Values(qint64{1024} * 1024 * 1024,
                                           qint64{1024} * 1024 * 1024 + 1),
                         [](const auto& info) { return "Bytes" + namePart(info.param); });

// A character CP932 lacks, or a wave dash with the other spelling beside it: the index could
// not give the path back.
TEST_F(M000SbnTest, ABackupOfAPathItsIndexCannotHoldFailsBeforeAnything) {
  M000F& f = prepare(30);
  const QString dir = layout().dataDir;
  const struct {
    QString file;
    QString beside;
  } cases[] = {{dir + u"/jos\u00e9.mdb"_qs, QString()},
               {dir + u"/a\u301C.mdb"_qs, dir + u"/a\uFF5E.mdb"_qs}};
  for (const auto& c : cases) {
    for (const QString& name : {c.file, c.beside}) {
      if (!name.isEmpty()) {
        ASSERT_TRUE(os::writeFileAtomic(name, "data").ok());
      }
    }
    int err = 0;
    QString msg;
    vqm::M000Bak(c.file + "|", err, 0, msg);
    EXPECT_EQ(err, 1) << c.file.toStdString();
    EXPECT_FALSE(QFile::exists(f.ImText0(30).text() + "/" + f.ImText1(30).text() + ".lzh"));
  }
}

// CP932 stores U+301C (what input methods here type) as the code of U+FF5E: the index gives
// the path back with the other character, and the look-up finds the folder and file anyway.
TEST_F(M000SbnTest, ABackupOfAWaveDashFolderRestoresIntoIt) {
  M000F& f = prepare(30);
  const QString folder = layout().dataDir + u"/データ\u301C1"_qs;
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + u"/単価\u301C表.mdb"_qs;
  ASSERT_TRUE(os::writeFileAtomic(file, "before").ok());
  int err = 0;
  QString msg;
  vqm::M000Bak(file + "|", err, 0, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
  const QString archive = f.ImText0(30).text() + "/" + f.ImText1(30).text() + ".lzh";
  EXPECT_EQ(entries(archive), QStringList({"0000", "VqBack.Txt"}));

  ASSERT_TRUE(os::writeFileAtomic(file, "changed").ok());
  fillPanel(f, 31);
  vqm::M000Res(archive + "|");
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(contents(file), "before");
  EXPECT_EQ(QDir(layout().dataDir).entryList({u"データ*"_qs}), QStringList{u"データ\u301C1"_qs});
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{u"単価\u301C表.mdb"_qs});
}

TEST_F(M000SbnTest, ABackupThenARestoreGiveTheDataBack) {
  M000F& f = prepare(30);
  const QList<QByteArray> before = dataBytes();
  const int firstRun = g().Lab8;

  run();

  EXPECT_EQ(stubs().calls, QStringList({"M000Chk()", "M000BakChk(" + dataFiles() + ")",
                                        "M000Bak(" + dataFiles() + ")"}));
  const QString archive = layout().backDir + "/VqBackup02.lzh";
  EXPECT_EQ(entries(archive), QStringList({"0000", "0001", "VqBack.Txt"}));
  EXPECT_EQ(setting("Mainte", "Backup.Dir"), layout().backDir);
  EXPECT_EQ(setting("Mainte", "Backup.File"), "VqBackup02");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kNormal + times());

  // The second run of the process opens the maintenance log again and numbers its run on.
  changeDataFiles();
  boxes.clear();
  stubs().calls.clear();
  stubs().targets = archive + "|";
  f.Lab0 = 31;
  fillPanel(f, 31);
  run();

  EXPECT_EQ(stubs().calls, QStringList({"M000Chk()", "M000Res(" + archive + "|)"}));
  EXPECT_EQ(dataBytes(), before);
  EXPECT_EQ(g().Lab8, firstRun + 1);
  // The manual restore asks before it overwrites each of the two files (Yes by default).
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].title, "ﾌｧｲﾙの上書きの確認");
  EXPECT_EQ(boxes[1].title, "ﾌｧｲﾙの上書きの確認");
  EXPECT_EQ(boxes[2].text, kNormal + times());
  EXPECT_EQ(logRecords().back().run, firstRun + 1);
}

TEST_F(M000SbnTest, ARunNeedsNoWindowOnlyThePanelValues) {
  prepare(30);
  g().m000f.reset();  // the window goes; its values stay in the panel model
  g().panel.ImText1(30).setText("VqBackup09");

  loadProgress(g().panel.Lab0);
  M000Sbn();

  EXPECT_EQ(entries(layout().backDir + "/VqBackup09.lzh").size(), 3);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kNormal + times());
}

TEST_F(M000SbnTest, BackupAndCompactionRecordsItsBackup) {
  M000F& f = prepare(4);

  run();

  EXPECT_EQ(stubs().calls,
            QStringList({"M000Chk()", "M000BakChk(" + dataFiles() + ")",
                         "M000Bak(" + dataFiles() + ")", "M000Cmp(4," + dataFiles() + ")"}));
  EXPECT_EQ(f.Lab7, 1);
  EXPECT_EQ(setting("Mainte", "Mainte.BackDir"), layout().backDir);
  EXPECT_EQ(setting("Mainte", "Backup.File"), "VqBackup02");
  EXPECT_EQ(entries(layout().backDir + "/VqBackup02.lzh").size(), 3);
}

TEST_F(M000SbnTest, BackupAndCompactionKeepsItsBackupWhenTheCompactionFails) {
  M000F& f = prepare(4);
  stubs().act["M000Cmp"].err = 3;

  run();

  EXPECT_EQ(f.Lab7, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + times());
}

TEST_F(M000SbnTest, AnOptionOfTheOtherOperationsRunsAndLogsUnderItsOwnCode) {
  M000F& f = prepare(5);
  f.Option(33).setChecked(true);
  fillPanel(f, 33);

  run();

  EXPECT_EQ(stubs().calls, QStringList({"M000Chk()", "M000Cmp(33," + dataFiles() + ")"}));
  const std::vector<LogRecord> log = logRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 33);
  EXPECT_EQ(log[0].action, "作業領域:" + layout().appPath + "/Temp");
}

TEST_F(M000SbnTest, ADeclinedDeletionEndsWithoutMessage) {
  prepare(32);
  stubs().act["m000chksys"].err = 1;

  run();

  EXPECT_EQ(stubs().calls, QStringList({"M000Chk()", "m000chksys()"}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(lockHolder(), "Maintenance");
}

TEST_F(M000SbnTest, AFailedWriteOfTheRunMarkerEndsTheRunAtOnce) {
  prepare(0);
  // A settings file that every write refuses (a line that is not UTF-8).
  const QString file = g().settingsStore.userFile(regApp());
  const QByteArray text = contents(file);
  ASSERT_TRUE(os::writeFileAtomic(file, "# \xff\n" + text).ok());

  run();

  EXPECT_EQ(stubs().calls, QStringList({"M000Chk()"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ﾚｼﾞｽﾄﾘへの書き込みに失敗しました。");
  EXPECT_EQ(boxes[0].style, ui::vbCritical | ui::vbMsgBoxHelpButton);
  EXPECT_EQ(boxes[0].title, "確認[VQM]");
  EXPECT_EQ(lockHolder(), "Maintenance");
}

TEST_F(M000SbnTest, EditionsFifteenAndEighteenDeleteTheStatusFilesAfterANormalEnd) {
  prepare(0);
  g().ProKubu = 15;
  // The maker's list of these editions carries the sibling program's password: under another
  // the run would refuse it.
  db::Workspace ws;
  ws.compactInPlace(layout().suppliedList(), vqmtest::testPassword("W"),
                    vqmtest::testPassword("W.sibling"));
  ws.close();
  for (const char* name : {"MainteCnt0.txt", "MainteCnt1.txt", "MainteCnt2.txt", "MainteCnt6.txt"})
    ASSERT_TRUE(os::writeFileAtomic(layout().appPath + "/" + name, "0;1;0").ok());

  run();

  EXPECT_TRUE(QDir(layout().appPath).entryList({"MainteCnt*"}).isEmpty());
}

TEST_F(M000SbnTest, EditionsThreeNineFifteenAndEighteenWriteNoScheduleAfterAFailure) {
  prepare(0);
  g().ProKubu = 3;
  stubs().act["Mainte(0,0)"].err = 3;

  run();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAbnormal + times());
  EXPECT_EQ(setting("mainte", "mainte.schedule"), "<missing>");
}

// --- chained steps, started as the suite's main program starts them ---

class ChainedRun : public M000SbnTest {};

TEST_F(ChainedRun, ANormalStepKeepsTheLockAndHandsOverToVqD) {
  holdLock(0);

  const MainResult result = startTool("r0 %1");

  EXPECT_TRUE(result.endProcess);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(lockHolder(), "Maintenance");
  EXPECT_EQ(programCalls(1), QStringList({"VqD.exe\t-1"}));
  EXPECT_EQ(setting("Mainte", "Auto"), "0");
}

TEST_F(ChainedRun, AFailedStepShowsItsEndReleasesTheLockAndStopsTheChain) {
  holdLock(0);
  stubs().act["Mainte(0,0)"].err = 3;

  const MainResult result = startTool("r0 %1");

  EXPECT_FALSE(result.endProcess);  // the user sees where the chain stopped
  ASSERT_EQ(boxes.size(), 1u);
  // The check handed back nothing to back up.
  EXPECT_EQ(boxes[0].text, kAbnormal + kNoBackup + times());
  EXPECT_EQ(lockHolder(), "");
  EXPECT_EQ(g().intCancel, -1);
  EXPECT_TRUE(programCalls(0).isEmpty());
}

TEST_F(ChainedRun, AVqDThatCannotBeStartedIsLoggedAndLetsGoOfTheLock) {
  holdLock(0);
  ASSERT_TRUE(QFile::remove(layout().appPath + "/VqD.exe"));

  const MainResult result = startTool("r0 %1");

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(result.exitCode, 1);  // the chain stopped
  EXPECT_EQ(lockHolder(), "");
  const std::vector<LogRecord> log = logRecords();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().message, "VqD.exeの起動に失敗しました。");
  EXPECT_EQ(log.back().status, 1);
}

}  // namespace
