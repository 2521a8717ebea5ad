#pragma once

#include "os/lock.h"

#include <QString>

namespace os {

// The user's runtime folder ($XDG_RUNTIME_DIR, or the toolkit's private fallback).
QString runtimeFolder();

// Tells a second instance of the program apart: a lock file in the user's runtime folder,
// held for as long as the object lives. Only a running holder keeps it: a long maintenance run
// may hold it for hours, and a killed one lets it go with its process.
class InstanceLock {
 public:
  explicit InstanceLock(const QString& name);
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another running process holds the lock (or the folder cannot be written).
  bool tryLock();
  QString fileName() const { return lock_.fileName(); }

 private:
  FileLock lock_;
};

}  // namespace os
