/*
 * Reads the system version from VERSION_ID of an os-release file, else the kernel release, and
 * picks the shared data folder from the environment or the standard data location.
 */
#include "os/system.h"

#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace os {
namespace {

// A value of the os-release file may be quoted with " or '.
QString unquote(QString value) {
  value = value.trimmed();
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    // "\"22.04\"" gives 22.04; a value whose quotes differ keeps them.
    value = value.mid(1, value.size() - 2);
  }
  return value;
}

QString versionId(const QString& osRelease) {
  QFile file(osRelease);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    // The first VERSION_ID line wins; 11 is the length of "VERSION_ID=".
    if (line.startsWith(QLatin1String("VERSION_ID="))) return unquote(line.mid(11));
  }
  return QString();
}

}  // namespace

QString systemVersion(const QString& osRelease) {
  const QString id = versionId(osRelease);
  if (!id.isEmpty()) return id;
  const QString kernel = QSysInfo::kernelVersion();
  // Qt's "unknown" is turned into "".
  return kernel == QLatin1String("unknown") ? QString() : kernel;
}

QString commonAppDataFolder() {
  const QString configured = qEnvironmentVariable("VQM_COMMON_APPDATA");
  if (!configured.isEmpty()) return configured;
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

}  // namespace os
