#include "os/process.h"

#include "os/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace os {

QString programFolder() {
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool startProgram(const QString& folder, const QString& fileName, const QStringList& args) {
  const QString program = findExisting(folder + QLatin1Char('/') + fileName);
  if (program.isEmpty() || !QFileInfo(program).isFile()) return false;
  return QProcess::startDetached(program, args, folder);
}

}  // namespace os
