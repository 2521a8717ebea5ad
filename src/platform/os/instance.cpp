#include "os/instance.h"

#include <QDir>
#include <QStandardPaths>

namespace os {

QString runtimeFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

InstanceLock::InstanceLock(const QString& name)
    : path_(runtimeFolder() + QLatin1Char('/') + name), lock_(path_) {
  // Only a dead holder makes a lock stale: a long maintenance run may hold it for hours.
  lock_.setStaleLockTime(0);
}

bool InstanceLock::tryLock() {
  QDir().mkpath(runtimeFolder());
  return lock_.tryLock(0);
}

}  // namespace os
