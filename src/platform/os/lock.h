#pragma once

#include <QByteArray>
#include <QString>

namespace os {

// A lock between processes on a lock file: an flock on the open file, which the system lets go
// the moment its holder ends, however it ends. A lock file left by a killed process (empty or
// not) is therefore taken over at once, while a live holder is still waited for.
class FileLock {
 public:
  explicit FileLock(QString path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Tries until waitMs have passed (0: once). False when another process holds the lock, or
  // when the lock file cannot be made (error() then says why).
  bool tryLock(int waitMs = 0);
  // Removes the lock file and lets go; nothing when not held.
  void unlock();
  bool isLocked() const { return fd_ >= 0; }
  QString fileName() const { return path_; }
  // Why the lock file could not be opened, empty when it could.
  QString error() const { return error_; }

 private:
  enum class Attempt { Locked, Busy, Gone, Failed };
  Attempt attempt();

  QString path_;
  QString error_;
  int fd_ = -1;
  int folder_ = -1;  // the folder that holds the lock file, while it is held
  QByteArray name_;
};

// A lock file is made whole under the name "<lockPath>.<pid>" before it takes its own; this
// removes what processes now gone left under such names.
void removeLeftLockTemps(const QString& lockPath);

}  // namespace os
