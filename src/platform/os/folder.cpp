/*
 * Lists, empties and stages folders through descriptors, walking them by name from an open folder
 * without following links below it. listNames reads entries through a duplicate descriptor;
 * removeEntries and removeFolder empty a tree depth first. StagingFolder makes a private folder
 * under a fresh name and, on destruction, empties it and removes it while its name still holds it.
 * OpenFolder holds a folder open to list it, resolve its path or clear its files, clearing
 * journals only after their databases went.
 */
#include "os/folder.h"

#include "os/dbfiles.h"
#include "os/ownership.h"
#include "os/place.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace os {
namespace {

// With Plain, hidden names stay and only regular files with the owner's write bit go; otherwise
// anything but a folder goes. In both modes a link goes unless it leads to a folder, and a
// dangling link, whose target cannot be found, goes too.
bool removable(int folder, const char* name, OpenFolder::Files which) {
  const bool plain = which == OpenFolder::Files::Plain;
  if (plain && name[0] == '.') return false;
  struct stat st {};
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISDIR(st.st_mode)) return false;
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    return ::fstatat(folder, name, &target, 0) != 0 || !S_ISDIR(target.st_mode);
  }
  if (!plain) return true;
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0;
}

// Empties the open folder: its entries go by their names in it, folders below opened without
// following a link.
bool removeEntries(int folder) {
  QByteArrayList names;
  if (!listNames(folder, &names)) return false;
  // A failure is noted and the walk goes on, so as much as possible is removed and false reports
  // what stayed.
  bool whole = true;
  for (const QByteArray& entry : names) {
    const char* name = entry.constData();
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      whole = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      const int below = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (below < 0) {
        whole = false;
        continue;
      }
      // The recursion is evaluated first, so it still runs after an earlier failure.
      whole = removeEntries(below) && whole;
      ::close(below);
    }
    // A folder is removed after its entries; any entry left in it makes this fail.
    if (::unlinkat(folder, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) whole = false;
  }
  return whole;
}

}  // namespace

bool listNames(int folder, QByteArrayList* names) {
  // A descriptor of its own: the directory stream takes the one it is given.
  const int listing = folder >= 0 ? ::dup(folder) : -1;
  if (listing < 0) return false;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return false;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    // Names are appended to what names already holds, not put in its place.
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names->append(name);
  }
  ::closedir(dir);
  return true;
}

bool removeFolder(const QString& path) {
  const WritePlace place(path, WritePlace::AtName::Never);
  if (!place.isOpen()) return false;
  const char* name = place.name().constData();
  const int fd = ::openat(place.folder(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A missing folder counts as removed; a link at the name fails the open through O_NOFOLLOW and
  // gives false.
  if (fd < 0) return errno == ENOENT;
  const bool emptied = removeEntries(fd);
  ::close(fd);
  return emptied && ::unlinkat(place.folder(), name, AT_REMOVEDIR) == 0;
}

StagingFolder::StagingFolder(const QString& folder, Staging kind)
    // Judged as the place of a name in it, a name that is never made.
    : parent_(folder + QLatin1Char('/') + stagingPrefix(kind), WritePlace::AtName::Never) {
  if (!parent_.isOpen()) {
    error_ = parent_.refusedLink().isEmpty()
                 ? QString::fromLocal8Bit(std::strerror(parent_.error()))
                 : parent_.failure(folder);
    return;
  }
  // Only a name already taken (EEXIST) is retried, with up to 100 fresh names; when they run out
  // the last errno is reported.
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    const QByteArray name = newStagingName(kind);
    if (::mkdirat(parent_.folder(), name.constData(), 0700) != 0) {
      err = errno;
      continue;
    }
    fd_ = ::openat(parent_.folder(), name.constData(),
                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
      // Something took its name at once: what is there now is not ours to remove.
      error_ = QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    // name_ and path_ are set only once the folder is open; fd_ left at -1 tells the destructor
    // there is nothing to remove.
    name_ = name;
    path_ = parent_.pathOf(name);
    return;
  }
  error_ = QString::fromLocal8Bit(std::strerror(err));
}

StagingFolder::~StagingFolder() {
  if (fd_ < 0) return;
  // Emptied through its descriptor, so the entries go even where the name now holds another
  // folder.
  removeEntries(fd_);
  // The folder goes from its name only where it still stands there.
  struct stat held {};
  struct stat named {};
  if (::fstat(fd_, &held) == 0 &&
      ::fstatat(parent_.folder(), name_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    ::unlinkat(parent_.folder(), name_.constData(), AT_REMOVEDIR);
  }
  ::close(fd_);
}

void StagingFolder::settleOwnership() const {
  if (fd_ >= 0) os::settleOwnership(fd_, parent_.folder(), name_);
}

QStringList StagingFolder::fileNames() const {
  QByteArrayList entries;
  listNames(fd_, &entries);
  QStringList names;
  for (const QByteArray& entry : entries) {
    struct stat st {};
    // Only regular files count; links, folders and anything else are left out. A folder that
    // cannot be listed gives an empty list.
    if (::fstatat(fd_, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      names << QFile::decodeName(entry);
    }
  }
  // Sorted regardless of case, so the order does not depend on the order the folder lists them in.
  names.sort(Qt::CaseInsensitive);
  return names;
}

// Unlike WritePlace, the path is opened following links; fd_ stays -1 when no folder can be opened
// there.
OpenFolder::OpenFolder(const QString& path)
    : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

QString OpenFolder::realPath() const {
  if (fd_ < 0) return {};
  // Reads the link that Linux's /proc shows for the descriptor; a result that fills the whole
  // buffer may be cut off and gives an empty path, as any failure does.
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd_);
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer)) return {};
  return QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
}

void OpenFolder::removeFiles(Files which) const {
  QByteArrayList names;
  if (!listNames(fd_, &names)) return;
  // The journals last, each only where its database went: a database spared, or a kill in
  // between, keeps its journal (os/dbfiles.h).
  for (const bool journals : {false, true}) {
    for (const QByteArray& name : names) {
      const QByteArray database = databaseOfJournal(name);
      const bool journal = !database.isEmpty();
      // Journals pass through removable too: with Plain, a journal without the owner's write bit
      // stays.
      if (journal != journals || !removable(fd_, name.constData(), which)) continue;
      struct stat st {};
      // A journal stays while anything at all, even a link, stands at its database's name.
      if (journal && ::fstatat(fd_, database.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
      ::unlinkat(fd_, name.constData(), 0);
    }
  }
}

}  // namespace os
