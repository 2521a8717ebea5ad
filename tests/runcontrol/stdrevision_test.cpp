// Whole standard revisions of the sample installation, started through Main: two CDs asked for
// and swapped interactively, the same revision chained unattended ("r1"), a hierarchy file that
// fails in the middle and a cancel during the version-up wait, both written back from the
// escape backup, and one run of the built program.
//
// Not finished: every run now goes through (the new set is installed, the hierarchy file is
// admitted and M000SysUpd runs for real), but the expectations are not written down yet and
// the hierarchy file's new nodes (ｺﾝｸﾘｰﾄ工, 舗装工) do not reach T146/T144 of vq標準.mdb although
// M200Mnt logs no fault: look there first. The tests print what they see until then.

#include "stdrevision_fixture.h"

#include "support/sysdb_fixture.h"

#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000f.h"

#include "sample/files.h"
#include "sample/installation.h"
#include "settings/store.h"

#include <QFile>
#include <QProcess>

#include <iostream>

using namespace vqm;
using namespace vqmtest;

namespace {

QString joined(const QStringList& lines) { return "\n" + lines.join("\n"); }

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
  bool twoCds = false;
};

// Disabled: passes, but T146/T144 miss the CD's new nodes and no exact expectations yet.
TEST_F(StdRevisionRun, DISABLED_TwoCdsAreAskedForSwappedAndApplied) {
  M000F& f = window(1);
  fillPanel(f, 1);
  f.ImNumber10(1).setValue(0);  // the number of CDs is not known: the run asks
  twoCds = true;
  run();
  QStringList texts;
  for (const ui::Box& b : boxes) texts << b.text;
  std::cout << "BOXES" << joined(texts).toStdString() << "\n";
  std::cout << "CHANGES" << joined(changes()).toStdString() << "\n";
  std::cout << "T146" << joined(table("vq標準.mdb", "T146")).toStdString() << "\n";
  std::cout << "T144" << joined(table("vq標準.mdb", "T144")).toStdString() << "\n";
  std::cout << "T114" << joined(table("vq標準.mdb", "T114")).toStdString() << "\n";
  std::cout << "T214" << joined(table("vqﾕｰｻﾞｰ.mdb", "T214")).toStdString() << "\n";
  std::cout << "REG" << joined(registered()).toStdString() << "\n";
  std::cout << "SYS" << joined(sysUpdCalls).toStdString() << "\n";
  std::cout << "LOG" << joined(records(1)).toStdString() << "\n";
  std::cout << "LOG2" << joined(records(2)).toStdString() << "\n";
  std::cout << "USER " << setting("Mainte", "Hyojyn.User").toStdString() << "\n";
}

// Disabled: passes; it shows the second-CD question unattended (check); records unchecked.
TEST_F(StdRevisionRun, DISABLED_TheSameRevisionRunsUnattended) {
  const MainResult result = chained();
  EXPECT_TRUE(result.endProcess);
  QStringList texts;
  for (const ui::Box& b : boxes) texts << b.text;
  std::cout << "BOXES" << joined(texts).toStdString() << "\n";
  std::cout << "CHANGES" << joined(changes()).toStdString() << "\n";
  std::cout << "REG" << joined(registered()).toStdString() << "\n";
  std::cout << "LOG" << joined(records(1)).toStdString() << "\n";
}

// Disabled: passes (bytes written back), but the records are not checked exactly yet.
TEST_F(StdRevisionRun, DISABLED_AFailingHierarchyFileWritesEveryByteBack) {
  damageHierarchyFile();
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  EXPECT_EQ(escapedBytes(), bytes);
  QStringList texts;
  for (const ui::Box& b : boxes) texts << b.text;
  std::cout << "BOXES" << joined(texts).toStdString() << "\n";
  std::cout << "CHANGES" << joined(changes()).toStdString() << "\n";
  std::cout << "LOG" << joined(records(1)).toStdString() << "\n";
}

// Disabled: passes (bytes written back), but the records are not checked exactly yet.
TEST_F(StdRevisionRun, DISABLED_ACancelDuringTheVersionUpWaitWritesTheFilesBack) {
  clock->onSleep = [](int) { g().intCancel = -1; };
  const QList<QByteArray> bytes = escapedBytes();
  chained();
  EXPECT_EQ(escapedBytes(), bytes);
  EXPECT_EQ(setting("mainte", "Mainte.verflg"), "0");
  QStringList texts;
  for (const ui::Box& b : boxes) texts << b.text;
  std::cout << "BOXES" << joined(texts).toStdString() << "\n";
  std::cout << "CHANGES" << joined(changes()).toStdString() << "\n";
  std::cout << "LOG" << joined(records(1)).toStdString() << "\n";
}

// The built program on the same installation, chained as the suite chains it; the version-up
// program reports finished at once.
// Disabled: passes (exit code 0), but the records are not checked exactly yet.
TEST_F(StdRevisionRun, DISABLED_TheBuiltProgramRunsTheRevision) {
  const sample::Layout& l = layout();
  ASSERT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), l.appPath + "/vqm"));
  const QString flag = settings::Store(l.locations()).userFile("VQ");
  const QString script =
      "#!/bin/sh\nprintf '[mainte]\\nMainte.verflg=1\\n' >> " + sample::shellQuoted(flag) + "\n";
  QFile program(l.appPath + "/VQV.EXE");
  ASSERT_TRUE(program.open(QIODevice::WriteOnly | QIODevice::Truncate));
  program.write(script.toUtf8());
  program.close();
  program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  sample::prepareChainedStep(l, 1);
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : sample::environment(l)) env.insert(name, value);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(l.appPath + "/vqm", {"r1", l.menteDir});
  ASSERT_TRUE(p.waitForStarted(10000));
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitCode(), 0);
  std::cout << "PLOG" << joined(records(1)).toStdString() << "\n";
}

}  // namespace
