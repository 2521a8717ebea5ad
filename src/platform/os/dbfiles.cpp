#include "os/dbfiles.h"

#include "os/folder.h"
#include "os/journal.h"
#include "os/trash.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace os {
namespace {

constexpr char kJournal[] = "-journal";
constexpr char kAside[] = "-journal-aside-";

QByteArray journalName(const QByteArray& file) { return file + kJournal; }

QByteArray asideName(const QByteArray& file, ino_t inode) {
  return file + kAside + QByteArray::number(static_cast<quint64>(inode));
}

// 0, or the errno of a sync that lost writes; one that the file system cannot do is none.
int syncFailure(int fd) {
  if (fd < 0 || ::fsync(fd) == 0) return 0;
  return errno == EIO || errno == ENOSPC || errno == EDQUOT ? errno : 0;
}

// 0, or the errno of the rename; `to` is replaced only with Existing::Replaced.
int renamed(int fromAt, const QByteArray& from, int toAt, const QByteArray& to, Existing existing) {
  const unsigned flags = existing == Existing::Replaced ? 0 : RENAME_NOREPLACE;
  if (::renameat2(fromAt, from.constData(), toAt, to.constData(), flags) == 0) return 0;
  if (errno != EINVAL || flags == 0) return errno;
  // A file system without RENAME_NOREPLACE: a link never replaces a file either.
  if (::linkat(fromAt, from.constData(), toAt, to.constData(), 0) != 0) return errno;
  ::unlinkat(fromAt, from.constData(), 0);
  return 0;
}

// A name in the folder that holds it. The name is reached through `at`, which may be a
// descriptor that can neither be read nor synced (os/place.h); the folder is listed and synced
// through one of its own, opened on that very folder (none where the folder cannot be read).
class NameInFolder {
 public:
  NameInFolder(int folder, const QByteArray& path) : at(folder), name(path) {
    if (folder == AT_FDCWD) {
      const qsizetype slash = path.lastIndexOf('/');
      const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : path.left(slash);
      own_ = at = ::open(parent.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (at < 0) error = errno;
      name = path.mid(slash + 1);
    }
    if (at >= 0) dir_ = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~NameInFolder() {
    if (dir_ >= 0) ::close(dir_);
    if (own_ >= 0) ::close(own_);
  }
  NameInFolder(const NameInFolder&) = delete;
  NameInFolder& operator=(const NameInFolder&) = delete;

  int at;
  QByteArray name;
  int error = 0;  // why the folder could not be reached

  int syncFolder() const { return syncFailure(dir_); }
  // The names in the folder; false when it cannot be read.
  bool list(QByteArrayList* names) const { return listNames(dir_, names); }

 private:
  int own_ = -1;
  int dir_ = -1;
};

// The journal set aside for the file `inode` back beside the name. A journal that stands there
// already is a later one: the one set aside goes.
void putBack(int at, const QByteArray& name, ino_t inode) {
  const QByteArray aside = asideName(name, inode);
  if (renamed(at, aside, at, journalName(name), Existing::Kept) == EEXIST) {
    ::unlinkat(at, aside.constData(), 0);
  }
}

// The inode number that an aside name of `name` carries; false for another name.
bool asideOf(const QByteArray& entry, const QByteArray& name, quint64* inode) {
  const QByteArray prefix = name + kAside;
  if (!entry.startsWith(prefix)) return false;
  const QByteArray digits = entry.mid(prefix.size());
  bool ok = false;
  *inode = digits.toULongLong(&ok);
  return ok && !digits.isEmpty() && digits.front() != '+' && digits.front() != '-';
}

// Every journal set aside at the name: the one of the file that the name holds back beside it,
// the others gone.
void settleAll(const NameInFolder& n) {
  struct stat held {};
  const bool holds = ::fstatat(n.at, n.name.constData(), &held, AT_SYMLINK_NOFOLLOW) == 0;
  QByteArrayList names;
  if (!n.list(&names)) {
    if (holds) putBack(n.at, n.name, held.st_ino);
    return;
  }
  for (const QByteArray& entry : names) {
    quint64 inode = 0;
    if (!asideOf(entry, n.name, &inode)) continue;
    if (holds && inode == held.st_ino) {
      putBack(n.at, n.name, held.st_ino);
    } else {
      ::unlinkat(n.at, entry.constData(), 0);
    }
  }
}

// The one order in which a file (`made`, open at `fd` where it is new) takes a database's name
// by `rename`: whole on disk first; then the old file at the name made as last committed, its
// hot journal played back under SQLite's locks, and what journal stays beside the name (none
// that SQLite would play back) removed, which the folder holds on disk before the rename; then
// the rename. A kill at any point leaves at the name the old file as last committed, or the new
// one; the old file, while it is there, never has a journal that another program would take
// for the new one's.
int inOrder(int fd, const struct stat& made, const NameInFolder& to, Existing existing,
            const std::function<int()>& rename) {
  if (to.at < 0) return to.error;
  struct stat held {};
  const bool holds = ::fstatat(to.at, to.name.constData(), &held, AT_SYMLINK_NOFOLLOW) == 0;
  if (holds && existing == Existing::Kept) return EEXIST;
  if (const int err = syncFailure(fd); err != 0) return err;
  const bool inPlace = holds && held.st_ino == made.st_ino && held.st_dev == made.st_dev;
  settleAll(to);
  bool changed = false;
  const QByteArray journal = journalName(to.name);
  struct stat st {};
  if (::fstatat(to.at, journal.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // A file rewritten at its own name has no use for its journal; a journal of no file is
    // no one's.
    if (holds && !inPlace) {
      if (const int err = playBackJournal(to.at, to.name); err != 0) return err;
    }
    if (::unlinkat(to.at, journal.constData(), 0) != 0 && errno != ENOENT) return errno;
    changed = true;
  }
  // The journal's going is on disk before the new file is: never the new file with it.
  if (changed) {
    if (const int err = to.syncFolder(); err != 0) return err;
  }
  if (inPlace) return 0;
  if (const int err = rename(); err != 0) return err;
  return to.syncFolder();
}

// Every journal set aside at the name settled, then the file and its journal removed: the file
// first, so that a kill in between leaves a journal without its file, which the next file of
// that name discards, never a file without its journal.
bool removedAt(const NameInFolder& n) {
  if (n.at < 0) return false;
  settleAll(n);
  if (::unlinkat(n.at, n.name.constData(), 0) != 0) return false;
  ::unlinkat(n.at, journalName(n.name).constData(), 0);
  return true;
}

}  // namespace

QString journalOf(const QString& file) { return file + QLatin1String(kJournal); }

int placeWhole(int fd, int folder, const QByteArray& from, const QByteArray& to) {
  return placeWhole(fd, folder, from, folder, to, Existing::Replaced);
}

int placeWhole(int fd, int fromFolder, const QByteArray& from, int folder, const QByteArray& to,
               Existing existing) {
  const NameInFolder target(folder, to);
  struct stat made {};
  if (::fstat(fd, &made) != 0) return errno;
  return inOrder(fd, made, target, existing,
                 [&] { return renamed(fromFolder, from, target.at, target.name, existing); });
}

int placeWhole(int fromFolder, const QByteArray& from, int folder, const QByteArray& to,
               Existing existing) {
  int fd = ::openat(fromFolder, from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // A file its mode keeps from being read is synced through a descriptor for writing.
  if (fd < 0 && errno == EACCES) {
    fd = ::openat(fromFolder, from.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return errno;
  const int err = placeWhole(fd, fromFolder, from, folder, to, existing);
  ::close(fd);
  return err;
}

int placeWhole(const QString& from, const QString& to, Existing existing) {
  return placeWhole(AT_FDCWD, QFile::encodeName(from), AT_FDCWD, QFile::encodeName(to), existing);
}

void settleJournal(int folder, const QByteArray& name) {
  struct stat st {};
  if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    return;
  }
  putBack(folder, name, st.st_ino);
}

QByteArray asideJournalName(const QByteArray& file, quint64 inode) {
  return asideName(file, static_cast<ino_t>(inode));
}

void settleJournal(const QString& file) { settleJournal(AT_FDCWD, QFile::encodeName(file)); }

void settleAsideJournals(const QString& file) {
  const NameInFolder n(AT_FDCWD, QFile::encodeName(file));
  if (n.at >= 0) settleAll(n);
}

QByteArray databaseOfJournal(const QByteArray& name) {
  const qsizetype aside = name.lastIndexOf(kAside);
  quint64 inode = 0;
  if (aside > 0 && asideOf(name, name.left(aside), &inode)) return name.left(aside);
  return name.size() > qsizetype(sizeof kJournal - 1) && name.endsWith(kJournal)
             ? name.chopped(sizeof kJournal - 1)
             : QByteArray();
}

bool removeWithJournal(const QString& file) {
  return removedAt(NameInFolder(AT_FDCWD, QFile::encodeName(file)));
}

bool removeWithJournal(int folder, const QByteArray& name) {
  return removedAt(NameInFolder(folder, name));
}

// The file first, as removeWithJournal; a journal whose file went already goes too, as no
// database ever takes a temporary's name.
bool removeTemporary(const QString& temporary) {
  const bool file = QFile::remove(temporary);
  return QFile::remove(journalOf(temporary)) || file;
}

bool renameWithJournal(const QString& from, const QString& to, Existing existing) {
  // A file kept at `to` keeps its journal too.
  if (existing == Existing::Kept && QFileInfo::exists(to)) return false;
  const NameInFolder source(AT_FDCWD, QFile::encodeName(from));
  if (source.at < 0) return false;
  settleAll(source);
  // The file moves as last committed, with no journal to leave behind or to take along: to
  // another volume too, where a move is a copy.
  if (playBackJournal(source.at, source.name) != 0) return false;
  const char* name = source.name.constData();
  struct stat moved {};
  if (::fstatat(source.at, name, &moved, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const NameInFolder target(AT_FDCWD, QFile::encodeName(to));
  const int err = inOrder(-1, moved, target, existing, [&] {
    const int renaming = renamed(source.at, source.name, target.at, target.name, existing);
    // QFile::rename copies to another volume; it never replaces a file either.
    if (renaming != EXDEV || existing == Existing::Replaced) return renaming;
    return QFile::rename(from, to) ? 0 : EXDEV;
  });
  const bool gone = err == 0 || ::fstatat(source.at, name, &moved, AT_SYMLINK_NOFOLLOW) != 0;
  // A journal not hot that stayed beside the old name is no one's.
  if (gone) ::unlinkat(source.at, journalName(source.name).constData(), 0);
  // A move that took is one, whatever the sync of the folder after it says.
  return gone;
}

// The file first, as removeWithJournal: at the name, the file with its journal or no file. A
// kill in between leaves the journal at the name, which is where the trash puts the file back.
bool trashWithJournal(const QString& file) {
  settleAsideJournals(file);
  // Thrown away as last committed where it can be; else with its journal, as it lies.
  playBackJournal(file);
  if (!moveToTrash(file)) return false;
  const QString journal = journalOf(file);
  if (QFileInfo::exists(journal) && !moveToTrash(journal)) QFile::remove(journal);
  return true;
}

}  // namespace os
