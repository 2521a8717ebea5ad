// The vqm executable: the suite starts it with one command line, which arrives here split
// into arguments; Main gets it joined again by single blanks.

#include "startup/main.h"
#include "common/state.h"
#include "common/version.h"
#include "startup/display.h"
#include "startup/owner.h"

#include "os/process.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <vector>

int main(int argc, char* argv[]) {
  // Before the toolkit starts its threads and before anything is written.
  QStringList line;
  for (int i = 1; i < argc; ++i) line << QString::fromLocal8Bit(argv[i]);
  const QString refusal =
      vqm::takeInstallationOwner(os::programFolder(), line.join(QLatin1Char(' ')));
  if (!refusal.isEmpty()) {
    std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
    return 1;
  }
  std::vector<char*> toolkitArgs(argv, argv + argc);
  if (!vqm::chooseScreen(toolkitArgs)) return 1;
  vqm::filterToolkitMessages();
  int toolkitArgc = static_cast<int>(toolkitArgs.size());
  toolkitArgs.push_back(nullptr);
  QApplication app(toolkitArgc, toolkitArgs.data());
  QCoreApplication::setApplicationVersion(vqm::buildVersion());
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();

  const int code = vqm::exitCodeOnceTheWindowGoes(vqm::Main(args.join(QLatin1Char(' '))));
  // Windows and files go while the application still exists.
  vqm::resetProcessState();
  return code;
}
