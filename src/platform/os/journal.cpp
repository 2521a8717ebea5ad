#include "os/journal.h"

#include "os/dbfiles.h"
#include "os/place.h"

#include <sqlite3.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace os {
namespace {

// The folder of held paths: "/proc/self/fd/<digits>/" before a bare name.
bool isHeldPath(const char* path) {
  static constexpr char kPrefix[] = "/proc/self/fd/";
  if (std::strncmp(path, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const char* p = path + sizeof kPrefix - 1;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  return p > digits && *p == '/' && p[1] != '\0' && std::strchr(p + 1, '/') == nullptr;
}

// The process's default VFS, as it was when the first file was opened (the system's).
sqlite3_vfs* systemVfs() {
  static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
  return vfs;
}

int heldFullPathname(sqlite3_vfs*, const char* path, int size, char* out) {
  if (!isHeldPath(path)) return systemVfs()->xFullPathname(systemVfs(), path, size, out);
  const size_t length = std::strlen(path);
  if (length >= static_cast<size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, path, length + 1);
  return SQLITE_OK;
}

constexpr char kJournal[] = "-journal";

std::function<void()>& ownWritesCommitter() {
  static std::function<void()> commit;
  return commit;
}

// The journal open for reading where SQLite would play it back: a file whose first byte is not
// zero (its header counts a transaction); else -1, errno ENOENT where there is none, 0 where it
// is not hot.
int openHot(int folder, const QByteArray& journal) {
  const int fd =
      ::openat(folder, journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  char first = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, &first, 1, 0) == 1 &&
      first != 0) {
    return fd;
  }
  ::close(fd);
  errno = 0;
  return -1;
}

// Whether SQLite would play the journal back. One that cannot be read counts, as SQLite counts
// it.
bool hot(int folder, const QByteArray& journal) {
  const int fd = openHot(folder, journal);
  if (fd < 0) return errno != 0 && errno != ENOENT;
  ::close(fd);
  return true;
}

// Why SQLite left the journal: its answer `rc`, and the system's error beneath it.
int stayed(int rc, int system, int folder) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_NOTADB:  // read with no key: the journal was no one's to play back
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return EBUSY;
    case SQLITE_READONLY: {
      struct statvfs vfs {};
      if (::fstatvfs(folder, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) return EROFS;
      return EACCES;
    }
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
      return system != 0 ? system : EIO;
    default:
      return EIO;
  }
}

}  // namespace

const char* heldFileVfs() {
  static const char* const name = [] {
    static sqlite3_vfs vfs = *systemVfs();
    vfs.zName = "vqm-held";
    vfs.xFullPathname = heldFullPathname;
    sqlite3_vfs_register(&vfs, 0);
    return vfs.zName;
  }();
  return name;
}

int playBackJournal(int folder, const QByteArray& name) {
  struct stat file {};
  if (::fstatat(folder, name.constData(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(file.st_mode)) {
    return 0;
  }
  settleJournal(folder, name);
  const QByteArray journal = name + kJournal;
  struct stat st {};
  if (::fstatat(folder, journal.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  // SQLite never follows a link at a journal's name, nor should a write; a FIFO would hold it.
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (!hot(folder, journal)) return 0;

  // No key: the pages are played back as they lie, before any is decrypted; the read of the
  // schema that follows fails on an encrypted file, which is no failure here.
  sqlite3* h = nullptr;
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(heldPath(folder, name).toUtf8().constData(), &h, flags, heldFileVfs());
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  const int system = h != nullptr ? sqlite3_system_errno(h) : 0;
  sqlite3_close_v2(h);
  if (!hot(folder, journal)) return 0;
  const int err = stayed(rc, system, folder);
  if (err == EBUSY && ownWritesCommitter()) {
    ownWritesCommitter()();
    if (!hot(folder, journal)) return 0;
  }
  return err;
}

int playBackJournal(const QString& path, QString* refusedLink) {
  // Where no journal is, nothing is judged: a copy costs a look at two names.
  const QByteArray name = QFile::encodeName(path);
  struct stat file {};
  if (::lstat(name.constData(), &file) != 0) return 0;
  struct stat st {};
  if (S_ISREG(file.st_mode) && ::lstat((name + kJournal).constData(), &st) != 0 &&
      ::lstat(asideJournalName(name, file.st_ino).constData(), &st) != 0) {
    return 0;
  }
  const WritePlace place(path, WritePlace::AtName::Refuse);
  if (!place.refusedLink().isEmpty()) {
    if (refusedLink != nullptr) *refusedLink = place.refusedLink();
    return ELOOP;
  }
  if (!place.isOpen()) return place.error();
  return playBackJournal(place.folder(), place.name());
}

int openJournalToPlayBack(const QString& path, quint64 inode, QByteArray* journal) {
  const QByteArray name = QFile::encodeName(path);
  *journal = name + kJournal;
  struct stat st {};
  if (::lstat(journal->constData(), &st) != 0) *journal = asideJournalName(name, inode);
  return openHot(AT_FDCWD, *journal);
}

void setOwnWritesCommitter(std::function<void()> commit) {
  ownWritesCommitter() = std::move(commit);
}

QString journalFailureText(const QString& file, int err) {
  QString reason;
  switch (err) {
    case EBUSY:
      reason = QStringLiteral("他のﾌﾟﾛｸﾞﾗﾑが使用中です");
      break;
    case EACCES:
    case EPERM:
      reason = QStringLiteral("書き込みが許可されていません");
      break;
    case EROFS:
      reason = QStringLiteral("読み取り専用の場所にあります");
      break;
    default:
      reason = QString::fromLocal8Bit(std::strerror(err));
  }
  return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ[%1]の中断された更新をｼﾞｬｰﾅﾙ[%1%2]から戻せません(%3)。")
      .arg(file, QLatin1String(kJournal), reason);
}

}  // namespace os
