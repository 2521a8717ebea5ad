#include "os/process.h"

#include "os/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <signal.h>
#include <cerrno>

namespace os {

QString programFolder() {
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool startProgram(const QString& folder, const QString& fileName, const QStringList& args) {
  qint64 pid = 0;
  return startProgram(folder, fileName, args, pid);
}

bool startProgram(const QString& folder, const QString& fileName, const QStringList& args,
                  qint64& pid) {
  const QString program = findExisting(folder + QLatin1Char('/') + fileName);
  if (program.isEmpty() || !QFileInfo(program).isFile()) return false;
  return QProcess::startDetached(program, args, folder, &pid);
}

bool processGone(qint64 pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool processRunning(qint64 pid) {
  if (pid <= 0) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // Detached processes belong to init; where init does not reap (a container), an ended one
  // stays a zombie, whose state letter after the name's closing parenthesis is 'Z'.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close < 0 || line.mid(close + 2, 1) != "Z";
}

}  // namespace os
