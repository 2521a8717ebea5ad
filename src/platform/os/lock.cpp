#include "os/lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace os {
namespace {

// Holders keep the lock for one small read and write; a short pause keeps the wait cheap.
constexpr int kRetryMs = 5;

bool sameFile(int fd, const QByteArray& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

FileLock::FileLock(QString path) : path_(std::move(path)) {}

FileLock::~FileLock() { unlock(); }

FileLock::Attempt FileLock::attempt() {
  const QByteArray name = QFile::encodeName(path_);
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A lock file in a folder others keep (the machine-wide settings) may be readable only; the
  // lock works the same on it.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return Attempt::Failed;
  }
  error_.clear();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return Attempt::Busy;
  }
  // The holder before us may have removed the file after we opened it: a lock on a file that
  // no longer carries the name keeps no one else out.
  if (!sameFile(fd, name)) {
    ::close(fd);
    return Attempt::Gone;
  }
  fd_ = fd;
  return Attempt::Locked;
}

bool FileLock::tryLock(int waitMs) {
  if (isLocked()) return true;
  const QDeadlineTimer deadline(waitMs);
  for (;;) {
    switch (attempt()) {
      case Attempt::Locked:
        return true;
      case Attempt::Failed:
        return false;
      case Attempt::Gone:
        continue;
      case Attempt::Busy:
        break;
    }
    if (deadline.hasExpired()) return false;
    QThread::msleep(kRetryMs);
  }
}

void FileLock::unlock() {
  if (!isLocked()) return;
  // Removed while still held, so that whoever opened it meanwhile sees it is gone and opens
  // the next one.
  ::unlink(QFile::encodeName(path_).constData());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace os
