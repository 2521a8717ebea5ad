/*
 * Turns a path into the folder that really holds its name, walking it part by part with lstat and
 * following a symbolic link only where followable allows, then holds that folder open with links
 * forbidden so that what is written is what was judged. WritePlace keeps the followed path, its
 * last part as the name, the open folder, and on failure either the refused link or the errno.
 * followedPath and refusedWritePlace run the same walk without opening anything. heldPath reaches
 * a name through such a held descriptor.
 */
#include "os/place.h"
#include "os/paths.h"

#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace os {
namespace {

// A walk that follows more links than this ends with the current link refused, which also ends a
// loop of links.
constexpr int kMaxLinks = 40;  // as the system counts them

// "/a/b" gives "/a"; "/a", "/" and a path without a slash all give "/".
QByteArray parentOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray join(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A link the runner could have made, or one that leads to what its maker owns.
bool followable(const QByteArray& link, const struct stat& st) {
  // A link of the effective user or of root is followed as it is; any other only when its target,
  // every link followed by stat, has the link's owner, so a dangling one is refused.
  if (st.st_uid == ::geteuid() || st.st_uid == 0) return true;
  struct stat target {};
  return ::stat(link.constData(), &target) == 0 && target.st_uid == st.st_uid;
}

struct Resolved {
  QByteArray real;     // every link followed; the last part may not exist yet
  QByteArray refused;  // the link that is not followed
};

Resolved resolve(const QString& path, WritePlace::AtName atName) {
  // Parts are pushed last-first, so takeLast yields them in path order: "a/b" pushes b, then a.
  QByteArrayList todo;  // the parts still to walk, the next one last
  const auto push = [&todo](const QByteArray& p) {
    const QByteArrayList parts = p.split('/');
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
      if (!parts[i].isEmpty() && parts[i] != ".") todo << parts[i];
    }
  };
  push(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
  QByteArray current = "/";
  int links = 0;
  while (!todo.isEmpty()) {
    const QByteArray part = todo.takeLast();
    // ".." climbs from the path already walked, links resolved, so it leaves the folder a link
    // really led to, not the link's own folder.
    if (part == "..") {
      current = parentOf(current);
      continue;
    }
    const QByteArray next = join(current, part);
    struct stat st {};
    // A missing part is taken as it is and later parts are appended to it, so the result may end
    // in names that do not exist yet.
    if (::lstat(next.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      current = next;
      continue;
    }
    if (todo.isEmpty() && atName == WritePlace::AtName::Never) {
      current = next;
      continue;
    }
    if (!followable(next, st)) {
      // Under Replace an unfollowable link at the name stays the name, so the new file takes the
      // link's place.
      if (todo.isEmpty() && atName == WritePlace::AtName::Replace) {
        current = next;
        continue;
      }
      return {{}, next};
    }
    // readlink adds no terminator, and a result that fills the buffer may be cut, so it is refused
    // like one that cannot be read.
    char target[PATH_MAX];
    const ssize_t n = ::readlink(next.constData(), target, sizeof target);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof target) || ++links > kMaxLinks) {
      return {{}, next};
    }
    const QByteArray text(target, n);
    // An absolute target restarts from "/", a relative one goes on from the link's folder; its
    // parts are walked before the rest, so links within it are judged too.
    if (text.startsWith('/')) current = "/";
    push(text);
  }
  return {current, {}};
}

// The folder with no link on its way (all were judged and followed already): a link that took
// a folder's place meanwhile is refused by the system.
int openFolder(const QByteArray& path) {
  // RESOLVE_NO_SYMLINKS makes any link on the path fail with ELOOP; O_PATH only holds the folder,
  // for the *at calls.
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const int fd =
      static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.constData(), &how, sizeof how));
  // Only a kernel without openat2 falls back to open, which follows links.
  if (fd >= 0 || errno != ENOSYS) return fd;
  return ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

WritePlace::WritePlace(const QString& path, AtName atName) {
  const Resolved r = resolve(path, atName);
  if (!r.refused.isEmpty()) {
    refused_ = QFile::decodeName(r.refused);
    return;
  }
  real_ = r.real;
  name_ = real_.mid(real_.lastIndexOf('/') + 1);
  const QByteArray folder = parentOf(real_);
  folder_ = openFolder(folder);
  if (folder_ >= 0) return;
  error_ = errno;
  // ELOOP means a link now stands where a folder was judged, so that folder is reported as the
  // refusal.
  if (error_ == ELOOP) refused_ = QFile::decodeName(folder);
}

WritePlace::~WritePlace() {
  if (folder_ >= 0) ::close(folder_);
}

QString WritePlace::path() const { return QFile::decodeName(real_); }

QString WritePlace::pathOf(const QByteArray& name) const {
  // Keeps real_ up to and including its last slash, then adds the name.
  return QFile::decodeName(real_.left(real_.lastIndexOf('/') + 1) + name);
}

QString WritePlace::failure(const QString& path) const {
  if (!refused_.isEmpty()) return text::refusalText(refused_);
  return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error_)));
}

QString heldPath(int folder, const QByteArray& name) {
  // An empty name gives ".../fd/N/", the held folder itself.
  return QFile::decodeName("/proc/self/fd/" + QByteArray::number(folder) + '/' + name);
}

QString followedPath(const QString& path, QString* refusedLink) {
  // Refuse applies the rule at the name too: any unfollowable link leaves the path empty.
  const Resolved r = resolve(path, WritePlace::AtName::Refuse);
  if (refusedLink) *refusedLink = QFile::decodeName(r.refused);
  return QFile::decodeName(r.real);
}

QString refusedWritePlace(const QString& path) {
  QString link;
  followedPath(path, &link);
  // A refused link wins; only without one is permission asked about.
  return link.isEmpty() ? refusedPlace(path, Access::Write) : link;
}

}  // namespace os
