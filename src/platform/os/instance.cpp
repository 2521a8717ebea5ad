/*
 * Finds the user's runtime folder and keeps a FileLock named inside it.
 */
#include "os/instance.h"

#include <QDir>
#include <QStandardPaths>

namespace os {

QString runtimeFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

InstanceLock::InstanceLock(const QString& name)
    : lock_(runtimeFolder() + QLatin1Char('/') + name) {}

bool InstanceLock::tryLock() {
  // The folder is made first because the lock file cannot be made in a missing folder.
  QDir().mkpath(runtimeFolder());
  return lock_.tryLock(0);
}

}  // namespace os
