#include "os/dbfiles.h"

#include "os/trash.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace os {
namespace {

QByteArray journalName(const QByteArray& file) { return file + "-journal"; }

// 0, or the errno of a sync that lost writes; one that the file system cannot do is none.
int syncFailure(int fd) {
  if (fd < 0 || ::fsync(fd) == 0) return 0;
  return errno == EIO || errno == ENOSPC || errno == EDQUOT ? errno : 0;
}

// 0, or the errno of the rename; `to` is replaced only with Existing::Replaced.
int renamed(int folder, const QByteArray& from, const QByteArray& to, Existing existing) {
  const unsigned flags = existing == Existing::Replaced ? 0 : RENAME_NOREPLACE;
  if (::renameat2(folder, from.constData(), folder, to.constData(), flags) == 0) return 0;
  if (errno != EINVAL || flags == 0) return errno;
  // A file system without RENAME_NOREPLACE: a link never replaces a file either.
  if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0) return errno;
  ::unlinkat(folder, from.constData(), 0);
  return 0;
}

// The one order in which a new file takes a database's name: whole on disk first, then the
// journal beside the name goes, then the rename.
int inOrder(int fd, int folder, const QByteArray& from, const QByteArray& to, Existing existing) {
  if (const int err = syncFailure(fd); err != 0) return err;
  ::unlinkat(folder, journalName(to).constData(), 0);
  return renamed(folder, from, to, existing);
}

}  // namespace

QString journalOf(const QString& file) { return file + QStringLiteral("-journal"); }

int placeWhole(int fd, int folder, const QByteArray& from, const QByteArray& to) {
  return inOrder(fd, folder, from, to, Existing::Replaced);
}

int placeWhole(const QString& from, const QString& to, Existing existing) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  struct stat st {};
  // A file kept at `to` keeps its journal too.
  if (existing == Existing::Kept && ::lstat(target.constData(), &st) == 0) return EEXIST;
  int fd = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // A file its mode keeps from being read is synced through a descriptor for writing.
  if (fd < 0 && errno == EACCES) fd = ::open(source.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = inOrder(fd, AT_FDCWD, source, target, existing);
  ::close(fd);
  return err;
}

// The file first: a kill in between leaves a journal without its file, which the next file of
// that name discards, never a file without its journal.
bool removeWithJournal(const QString& file) {
  if (!QFile::remove(file)) return false;
  QFile::remove(journalOf(file));
  return true;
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
  const QByteArray target = QFile::encodeName(to);
  ::unlink(journalName(target).constData());
  // QFile::rename never replaces a file that exists.
  const bool moved = existing == Existing::Replaced
                         ? renamed(AT_FDCWD, QFile::encodeName(from), target, existing) == 0
                         : QFile::rename(from, to);
  if (!moved) return false;
  const QString journal = journalOf(from);
  if (QFileInfo::exists(journal)) {
    renamed(AT_FDCWD, QFile::encodeName(journal), journalName(target), Existing::Replaced);
  }
  return true;
}

bool trashWithJournal(const QString& file) {
  if (!moveToTrash(file)) return false;
  const QString journal = journalOf(file);
  if (QFileInfo::exists(journal) && !moveToTrash(journal)) QFile::remove(journal);
  return true;
}

}  // namespace os
