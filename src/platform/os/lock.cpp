#include "os/lock.h"

#include "os/ownership.h"
#include "os/place.h"
#include "os/process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace os {
namespace {

// Holders keep the lock for one small read and write; a short pause keeps the wait cheap.
constexpr int kRetryMs = 5;

bool sameFile(int fd, int folder, const QByteArray& name) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 &&
         ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Makes the lock file under a name of its own and gives it its owner, group and mode before it
// takes the lock file's name, so that no one finds it closed to them; -1 with errno when it
// cannot (EEXIST: another process made it first). What a maker killed in between left under
// its name goes with the next maker.
int createLockFile(const WritePlace& place, const QString& path) {
  removeLeftLockTemps(path);
  const int folder = place.folder();
  const QByteArray& name = place.name();
  const QByteArray temporary = name + '.' + QByteArray::number(::getpid());
  ::unlinkat(folder, temporary.constData(), 0);  // a process of this number is gone, or is this one
  const int fd = ::openat(folder, temporary.constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  settleOwnership(fd, place);
  const int linked = ::linkat(folder, temporary.constData(), folder, name.constData(), 0);
  const int linkError = errno;
  ::unlinkat(folder, temporary.constData(), 0);
  if (linked == 0) return fd;
  ::close(fd);
  if (linkError == EEXIST) {
    errno = EEXIST;
    return -1;
  }
  // A file system without hard links: made under its name, with its creation mode for a moment.
  const int direct =
      ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (direct >= 0) settleOwnership(direct, place);
  return direct;
}

}  // namespace

void removeLeftLockTemps(const QString& lockPath) {
  const QFileInfo lock(lockPath);
  const QDir dir = lock.dir();
  const QString prefix = lock.fileName() + QLatin1Char('.');
  for (const QString& name :
       dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
    bool ok = false;
    const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
    if (ok && processGone(pid)) QFile::remove(dir.filePath(name));
  }
}

FileLock::FileLock(QString path) : path_(std::move(path)) {}

FileLock::~FileLock() { unlock(); }

FileLock::Attempt FileLock::attempt() {
  // The lock file is reached as every file the run writes (os/place.h); a link in its own
  // place is refused (ELOOP): one that leads nowhere could never be made nor taken.
  const WritePlace place(path_, WritePlace::AtName::Never);
  if (!place.isOpen()) {
    error_ = place.failure(path_);
    return Attempt::Failed;
  }
  const int folder = place.folder();
  const char* name = place.name().constData();
  int fd = ::openat(folder, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  // A lock file in a folder others keep (the machine-wide settings) may be readable only; the
  // lock works the same on it.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0 && errno == ENOENT) {
    fd = createLockFile(place, path_);
    if (fd < 0 && errno == EEXIST) return Attempt::Gone;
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
  if (!sameFile(fd, folder, place.name())) {
    ::close(fd);
    return Attempt::Gone;
  }
  fd_ = fd;
  folder_ = ::dup(folder);
  name_ = place.name();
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
  ::unlinkat(folder_, name_.constData(), 0);
  ::close(fd_);
  ::close(folder_);
  fd_ = -1;
  folder_ = -1;
}

}  // namespace os
