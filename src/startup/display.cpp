/*
 * Decides before the toolkit starts whether to go on and how: chooseScreen looks for a named
 * platform or an answering display, then reads the command line as Main does, through
 * unattendedStart, and may add the offscreen platform to argv. filterToolkitMessages puts
 * filteredMessage in front of the handler it replaces.
 */
#include "startup/display.h"
#include "startup/commandline.h"

#include "os/screen.h"

#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace vqm {
namespace {

// Not const, since argv holds char* and these are inserted into it.
char kPlatformOption[] = "-platform";
char kOffscreen[] = "offscreen";

bool platformNamed(const std::vector<char*>& argv) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
  return std::any_of(argv.begin() + 1, argv.end(), [](const char* a) {
    return std::strcmp(a, "-platform") == 0 || std::strcmp(a, "--platform") == 0;
  });
}

// Main reads the command line from the arguments joined by blanks, leading blanks trimmed.
bool unattended(const std::vector<char*>& argv) {
  QStringList arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const QString line = arguments.join(u' ');
  qsizetype first = 0;
  while (first < line.size() && line.at(first) == u' ') ++first;
  return unattendedStart(line.mid(first));
}

QtMessageHandler toolkitHandler = nullptr;

bool offscreenChatter(QtMsgType type, const QString& message) {
  return type == QtWarningMsg &&
         message == QLatin1String("This plugin does not support propagateSizeHints()") &&
         QGuiApplication::platformName() == QLatin1String(kOffscreen);
}

void filteredMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (offscreenChatter(type, message)) return;
  toolkitHandler(type, context, message);
}

}  // namespace

void filterToolkitMessages() { toolkitHandler = qInstallMessageHandler(filteredMessage); }

bool chooseScreen(std::vector<char*>& argv) {
  if (argv.empty()) return true;  // no name even: nothing to read a start from
  if (platformNamed(argv) || os::displayAnswers()) return true;
  if (unattended(argv)) {
    // Right after the program name, so the toolkit reads "-platform offscreen" as its own option.
    argv.insert(argv.begin() + 1, {kPlatformOption, kOffscreen});
    return true;
  }
  QTextStream(stderr) << QStringLiteral("[確認] 画面に接続できないため起動できません。") << "\n";
  return false;
}

}  // namespace vqm
