#pragma once

#include <QLockFile>
#include <QString>

namespace os {

// The user's runtime folder ($XDG_RUNTIME_DIR, or the toolkit's private fallback).
QString runtimeFolder();

// Tells a second instance of the program apart: a lock file in the user's runtime folder,
// held for as long as the object lives. A lock left by a process that no longer runs is
// taken over.
class InstanceLock {
 public:
  explicit InstanceLock(const QString& name);
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another running process holds the lock (or the folder cannot be written).
  bool tryLock();
  QString fileName() const { return path_; }

 private:
  QString path_;
  QLockFile lock_;
};

}  // namespace os
