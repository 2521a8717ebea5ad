#include "os/ownership.h"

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

QByteArray folderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash < 0 ? QByteArray(".") : path.left(qMax<qsizetype>(slash, 1));
}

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

}  // namespace

void settleOwnership(int fd, const QString& path, Sharing access) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return;
  const QByteArray name = QFile::encodeName(path);
  struct stat old {};
  Wanted wanted{};
  const bool replaces = ::lstat(name.constData(), &old) == 0 && !sameFile(old, made) &&
                        (old.st_mode & S_IFMT) == (made.st_mode & S_IFMT);
  if (replaces) {
    const mode_t own = S_ISDIR(made.st_mode) ? mode_t(S_IRWXU) : mode_t(S_IRUSR | S_IWUSR);
    const mode_t mode = access == Sharing::Kept        ? made.st_mode & 07777
                        : access == Sharing::OwnerOnly ? own
                                                       : old.st_mode & 07777;
    wanted = {old.st_uid, old.st_gid, mode};
  } else {
    struct stat folder {};
    if (::stat(folderOf(name).constData(), &folder) != 0) return;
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

void settleOwnership(const QString& path, Sharing access) { settleOwnership(path, path, access); }

void settleOwnership(const QString& made, const QString& path, Sharing access) {
  const int fd = ::open(QFile::encodeName(made).constData(),
                        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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

bool makeFolder(const QString& path, Sharing access) {
  const QByteArray name = QFile::encodeName(path);
  if (::mkdir(name.constData(), access == Sharing::OwnerOnly ? 0700 : 0777) != 0) {
    struct stat st {};
    return errno == EEXIST && ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  settleOwnership(path, access);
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
