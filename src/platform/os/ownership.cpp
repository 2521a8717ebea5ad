#include "os/ownership.h"

#include "os/place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace os {
namespace {

struct Wanted {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

// Whoever may write the folder may use what is made in it: a file left by one of its users
// must not shut the others out, whatever that user's umask. A folder of its owner alone keeps
// what is made in it to its owner.
mode_t madeMode(const struct stat& made, const struct stat& folder, Sharing access) {
  const bool isFolder = S_ISDIR(made.st_mode);
  const mode_t all = isFolder ? mode_t(S_IRWXU) : mode_t(S_IRUSR | S_IWUSR);
  switch (access) {
    case Sharing::Kept:
      return made.st_mode & 07777;
    case Sharing::OwnerOnly:
      return all;
    case Sharing::Shared:
      break;
  }
  mode_t mode = (made.st_mode & 07777) | all;
  if ((folder.st_mode & S_IWGRP) != 0) mode |= all >> 3;
  if ((folder.st_mode & S_IWOTH) != 0) mode |= all >> 6;
  return mode;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file just made at path, opened itself and not what a link there leads to; -1 when it
// cannot be.
int openMade(const QString& made) {
  const WritePlace at(made, WritePlace::AtName::Never);
  if (!at.isOpen()) return -1;
  return ::openat(at.folder(), at.name().constData(),
                  O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

template <typename NewMode>
bool changeMode(const QString& path, NewMode newMode) {
  const int fd = openMade(path);
  if (fd < 0) return false;
  struct stat st {};
  const bool changed = ::fstat(fd, &st) == 0 && ::fchmod(fd, newMode(st.st_mode & 07777)) == 0;
  ::close(fd);
  return changed;
}

}  // namespace

void settleOwnership(int fd, const WritePlace& place, Sharing access) {
  if (place.isOpen()) settleOwnership(fd, place.folder(), place.name(), access);
}

void settleOwnership(int fd, int at, const QByteArray& name, Sharing access) {
  struct stat made {};
  struct stat folder {};
  if (::fstat(fd, &made) != 0 || ::fstat(at, &folder) != 0) return;
  // Only what lies in the folder is judged by it.
  if (made.st_dev != folder.st_dev) return;
  struct stat old {};
  Wanted wanted{};
  const bool replaces = ::fstatat(at, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                        !sameFile(old, made) && (old.st_mode & S_IFMT) == (made.st_mode & S_IFMT);
  if (replaces) {
    const mode_t own = S_ISDIR(made.st_mode) ? mode_t(S_IRWXU) : mode_t(S_IRUSR | S_IWUSR);
    const mode_t mode = access == Sharing::Kept        ? made.st_mode & 07777
                        : access == Sharing::OwnerOnly ? own
                                                       : old.st_mode & 07777;
    wanted = {old.st_uid, old.st_gid, mode};
  } else {
    wanted = {folder.st_uid, folder.st_gid, madeMode(made, folder, access)};
  }
  bool changed = false;
  if (made.st_uid != wanted.uid || made.st_gid != wanted.gid) {
    if (::fchown(fd, wanted.uid, wanted.gid) == 0) {
      changed = true;
    } else if (made.st_gid != wanted.gid) {
      changed = ::fchown(fd, static_cast<uid_t>(-1), wanted.gid) == 0;
    }
  }
  // A change of owner drops the set-id bits, so the mode is set again after one.
  if (changed || (made.st_mode & 07777) != wanted.mode) (void)::fchmod(fd, wanted.mode);
}

void settleOwnership(int fd, const QString& path, Sharing access) {
  settleOwnership(fd, WritePlace(path, WritePlace::AtName::Replace), access);
}

void settleOwnership(const QString& path, Sharing access) { settleOwnership(path, path, access); }

void settleOwnership(const QString& made, const QString& path, Sharing access) {
  const int fd = openMade(made);
  if (fd < 0) return;
  settleOwnership(fd, path, access);
  ::close(fd);
}

void narrowToHeld(int fd, mode_t held) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  mode_t mode = st.st_mode & 07777;
  if ((held & S_IRGRP) == 0) mode &= ~mode_t(S_IRWXG);
  if ((held & S_IROTH) == 0) mode &= ~mode_t(S_IRWXO);
  if (mode != (st.st_mode & 07777)) (void)::fchmod(fd, mode);
}

bool setMode(const QString& path, mode_t mode) {
  return changeMode(path, [mode](mode_t) { return mode; });
}

bool addMode(const QString& path, mode_t bits) {
  return changeMode(path, [bits](mode_t mode) { return mode | bits; });
}

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

bool makeFolder(const QString& path, Sharing access) {
  // A folder link at the name is no folder to make; what goes into it is judged on its own.
  const WritePlace place(path, WritePlace::AtName::Replace);
  if (!place.isOpen()) return false;
  const char* name = place.name().constData();
  if (::mkdirat(place.folder(), name, access == Sharing::OwnerOnly ? 0700 : 0777) != 0) {
    struct stat st {};
    return errno == EEXIST && ::fstatat(place.folder(), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
  }
  const int fd = ::openat(place.folder(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    settleOwnership(fd, place, access);
    ::close(fd);
  }
  return true;
}

bool makeFolders(const QString& path, Sharing access) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  for (qsizetype i = 1; i <= clean.size(); ++i) {
    if (i < clean.size() && clean[i] != u'/') continue;
    const QString level = clean.left(i);
    if (QFileInfo(level).isDir()) continue;
    if (!makeFolder(level, access)) return false;
  }
  return true;
}

}  // namespace os
