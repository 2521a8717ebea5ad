// The version-up handshake with stand-ins of the version-up program.

#include "update/versionup.h"
#include "update/mainterun.h"

#include "common/pathutil.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "update_fixture.h"

#include "os/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace vqm;
using updatetest::UpdateTest;

namespace {

class VersionUpTest : public UpdateTest {
 protected:
  // VQV.EXE as a script: records its arguments, then does `body`.
  void writeProgram(const QString& body) {
    const QString script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + path("calls") + "'\n" + body;
    ASSERT_TRUE(os::writeFileAtomic(path("VQV.EXE"), script.toUtf8()).ok());
    QFile::setPermissions(path("VQV.EXE"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // What the version-up program does when it has finished: it sets the flag in the settings
  // file (appending: of a key that appears twice the later line wins).
  QString setsFlag() const {
    return "printf '[mainte]\\nMainte.verflg=1\\n' >> '" + g().settingsStore.userFile(regApp()) +
           "'\n";
  }

  // Polls pause for a moment of real time, so that the stand-in gets to run; the clock
  // itself never waits.
  void pollSlowly() {
    clock->onSleep = [](int) { QThread::msleep(2); };
  }

  QStringList calls() const {
    QStringList lines = vqmtest::readText(path("calls")).split('\n');
    lines.removeAll("");
    return lines;
  }

  static bool logOpen() { return g().rsSlot[slotLog].isSet() && g().rsSlot[slotLog].isOpen(); }

  MainteRun run{0, 0};
};

TEST_F(VersionUpTest, WaitsUntilTheProgramSetsTheFlagThenReopensTheLog) {
  writeProgram(setsFlag());
  pollSlowly();
  // A flag left over from an earlier version-up never ends this wait.
  SaveSetting(regApp(), "mainte", "Mainte.verflg", "7");
  EXPECT_TRUE(mainteVersionUp(run, "/work/dir/"));
  EXPECT_EQ(calls(), QStringList{"M/work/dir/"});
  EXPECT_EQ(GetSetting(regApp(), "mainte", "Mainte.verflg"), "1");
  EXPECT_TRUE(logOpen());
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(records().isEmpty());
  for (const int ms : clock->sleeps()) EXPECT_EQ(ms, 1000);
  EXPECT_TRUE(textLog().contains("[Mainte]　ﾊﾞｰｼﾞｮﾝｱｯﾌﾟ終了"));
}

// The program converts the files the tool put into the work folder in place: they are still
// the tool's, to be taken away with the rest.
TEST_F(VersionUpTest, FilesItConvertsInTheWorkFolderStayTheTools) {
  const QString work = path("work");
  ASSERT_TRUE(QDir().mkpath(work));
  const QString copy = work + "/0013.mdb";
  ASSERT_TRUE(writeWorkFiles({copy}, [&] { return os::writeFileAtomic(copy, "older").ok(); }));
  writeProgram("printf ', converted' >> '" + copy + "'\n" + setsFlag());
  pollSlowly();
  run.workFiles = {copy};
  EXPECT_TRUE(mainteVersionUp(run, work + "/"));
  ASSERT_EQ(vqmtest::readText(copy), "older, converted");

  removeWorkFiles(work);

  EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(VersionUpTest, FailsWhenTheProgramCannotRunEndsSilentlyOrTakesTooLong) {
  struct Case {
    QString program;  // "" none
    QString message;
    bool waits;
  };
  const std::vector<Case> cases = {
      {"", "VQV.EXEを起動できません。", false},
      {"exit 0\n", "VQV.EXEが終了を知らせずに終わりました。", true},
      {"exec sleep 3\n", "VQV.EXEが120分以内に終わりませんでした。", true},
  };
  for (const Case& c : cases) {
    QFile::remove(path("VQV.EXE"));
    if (!c.program.isEmpty()) writeProgram(c.program);
    if (c.program.startsWith("exit")) pollSlowly();
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    g().intMainteErr = 0;
    const std::size_t sleepsBefore = clock->sleeps().size();
    EXPECT_FALSE(mainteVersionUp(run, "/work/dir/"));
    EXPECT_EQ(g().intMainteErr, -1);
    EXPECT_TRUE(logOpen());
    EXPECT_EQ(records(), QStringList{"0|/work/dir/||ﾊﾞｰｼﾞｮﾝｱｯﾌﾟ|" + c.message + "|1"});
    EXPECT_EQ(clock->sleeps().size() > sleepsBefore, c.waits) << c.message;
    EXPECT_TRUE(textLog().contains(c.message));
    clock->onSleep = nullptr;
  }
}

TEST_F(VersionUpTest, ACancelEndsTheWaitWithoutARecord) {
  writeProgram("exec sleep 3\n");
  clock->onSleep = [](int n) {
    if (n == 3) g().intCancel = 1;
  };
  EXPECT_FALSE(mainteVersionUp(run, "/work/dir/"));
  EXPECT_EQ(clock->sleeps().size(), 3u);
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(logOpen());
  EXPECT_TRUE(records().isEmpty());

  // The program ends without its flag in the pause in which the run is cancelled: the run
  // ends as cancelled, not as failed.
  writeProgram("exit 0\n");
  g().intCancel = 0;
  clock->onSleep = [this](int) {
    while (calls().size() < 2) QThread::msleep(2);
    QThread::msleep(50);
    g().intCancel = 1;
  };
  EXPECT_FALSE(mainteVersionUp(run, "/work/dir/"));
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(records().isEmpty());
}

TEST_F(VersionUpTest, ALogThatCannotBeReopenedIsToldInABox) {
  writeProgram(setsFlag());
  pollSlowly();
  clock->onSleep = [this](int) {
    QThread::msleep(2);
    QFile::remove(path("Vqm.Mdb"));
  };
  mainteVersionUp(run, "/work/dir/");
  EXPECT_FALSE(g().dbSlot[slotLog].isOpen());
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(textLog().contains("エラー")) << textLog().toStdString();
}

}  // namespace
