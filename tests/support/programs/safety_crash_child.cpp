// Child process of the safety crash tests: one backup or one restore on a folder the test
// prepared, killed by the test at a random point. Usage: safety_crash_child backup|restore DIR.
// Says "go" just before the work starts and "done" after it.

#include "common/state.h"
#include "safety/m000bak.h"
#include "safety/m000res.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) return 2;
  const QString dir = args[2];
  vqm::ProcessState& s = vqm::g();
  s.strAppPath = dir;
  s.boxes.setResponder([](const ui::Box&) { return ui::vbYes; });
  QString list;
  std::size_t registered = 0;
  for (const QString& name : QDir(dir + "/data").entryList(QDir::Files, QDir::Name)) {
    list += dir + "/data/" + name + "|";
    s.strTblFile[++registered] = dir + "/data/" + name;  // the installation's data files
  }
  const QString archive = dir + "/back/VqBackup01.lzh";
  std::fputs("go\n", stdout);
  std::fflush(stdout);
  if (args[1] == "backup") {
    s.panel.Lab0 = 30;
    s.panel.ImText0(30).setText(dir + "/back");
    s.panel.ImText1(30).setText("VqBackup01");
    int err = 0;
    QString msg;
    vqm::M000Bak(list, err, 0, msg);
    if (err != 0) return 1;
  } else {
    s.panel.Lab0 = 31;
    s.panel.ImText2(31).setText(dir + "/work");
    s.panel.Check3(31).setChecked(true);
    vqm::M000Res(archive + "|");
    if (s.intMainteErr != 0) return 1;
  }
  std::fputs("done\n", stdout);
  std::fflush(stdout);
  return 0;
}
