/*
 * Writes, appends, reads, copies and hashes files through descriptors, reaching each name from the
 * folder that WritePlace opened so that a link at the final name is never written through.
 * AtomicFile carries the writes: open makes an exclusive temporary file beside the target and
 * settles its ownership, write fills it and drops it on the first error, and commit hands it to
 * placeWhole. drop, which the destructor also calls, closes and unlinks whatever was not
 * committed. writeFileAtomic and copyFileAtomic run that open, write, commit order, and the CP932
 * helpers turn their results into a bool and a message.
 */
#include "os/files.h"

#include "os/dbfiles.h"
#include "os/journal.h"
#include "os/ownership.h"
#include "os/temporaries.h"
#include "text/cp932.h"
#include "text/error.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace os {
namespace {

// The message reads "path: what" and no refused link is set; callers that stop at a link build
// their result themselves.
FileResult failure(FileFailure kind, const QString& path, const QString& what) {
  return {kind, QStringLiteral("%1: %2").arg(path, what), {}};
}

// err 0 stands for a write that returned 0 bytes and set no errno; it is reported as a full disk
// with ENOSPC as its error, so the result always carries a nonzero error.
FileResult writeFailure(int err, const QString& path) {
  // A size limit stops a write as a full disk does.
  const bool full = err == ENOSPC || err == EDQUOT || err == EFBIG || err == 0;
  FileResult r =
      failure(full ? FileFailure::DiskFull : FileFailure::Write, path,
              err != 0 ? QString::fromLocal8Bit(std::strerror(err))
                       : QStringLiteral("書き込みが途中で止まりました (ディスクの空き不足)"));
  r.error = err != 0 ? err : ENOSPC;
  return r;
}

// Retries on EINTR and carries on after short writes: for 10 bytes where the first call takes 4,
// data moves on by 4 and the remaining 6 are written. Only a zero or negative return ends it
// early.
FileResult writeAll(int fd, const char* data, qint64 size, const QString& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return writeFailure(n < 0 ? errno : 0, path);
    data += n;
    size -= n;
  }
  return {};
}

FileResult unreached(const WritePlace& place, const QString& path) {
  return {FileFailure::Open, place.failure(path), place.refusedLink()};
}

// Copies the message only on failure and only where error is given, so a caller's earlier text
// survives a success.
bool report(const FileResult& r, QString* error) {
  if (!r.ok() && error) *error = r.message;
  return r.ok();
}

}  // namespace

AtomicFile::AtomicFile(QString path)
    : AtomicFile(std::move(path), WritePlace::AtName::Replace, {}) {}

AtomicFile::AtomicFile(QString path, WritePlace::AtName atName, QByteArray suffix)
    : path_(std::move(path)), place_(path_, atName), suffix_(std::move(suffix)) {}

// An object destroyed before commit removes its temporary file, and the old file is never touched.
AtomicFile::~AtomicFile() { drop(); }

// Does nothing once fd_ is -1, so repeated calls, and the destructor after a commit, leave the
// placed file alone.
void AtomicFile::drop() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlinkat(place_.folder(), temporary_.constData(), 0);
  fd_ = -1;
}

FileResult AtomicFile::open(Sharing access) {
  if (!place_.isOpen()) return unreached(place_, path_);
  // The mode passes through the process umask as open always does; 0600 keeps other users out from
  // the moment of creation.
  const mode_t mode = access == Sharing::OwnerOnly ? 0600 : 0666;
  // With a random name, a clash (EEXIST) picks another name, for 101 tries in all (attempts 0 to
  // 100); with a suffix, the fixed name is unlinked again and retried. Any other errno stops at
  // once.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    if (suffix_.isEmpty()) {
      temporary_ = newFileName(place_.name());
    } else {
      // What a killed writer left goes first; a link of that name is removed, never followed.
      temporary_ = place_.name() + suffix_;
      ::unlinkat(place_.folder(), temporary_.constData(), 0);
    }
    fd_ = ::openat(place_.folder(), temporary_.constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
      return failure(FileFailure::Open, path_, QString::fromLocal8Bit(std::strerror(errno)));
    }
  }
  // Ownership and mode are settled while the file is still empty, before write puts any byte in.
  settleOwnership(fd_, place_, access);
  return {};
}

// On the first failure the temporary file goes, so a later commit reports "not open" and never
// places a partial file.
FileResult AtomicFile::write(const char* data, qint64 size) {
  FileResult r = writeAll(fd_, data, size, path_);
  if (!r.ok()) drop();  // the old file stays
  return r;
}

FileResult AtomicFile::commit() {
  if (fd_ < 0) return failure(FileFailure::Write, path_, QStringLiteral("not open"));
  // The name may be a database's: os/dbfiles.h.
  if (const int err = placeWhole(fd_, place_.folder(), temporary_, place_.name()); err != 0) {
    // The errno from placeWhole is classified as a write's is, so ENOSPC or EDQUOT from a sync
    // becomes DiskFull.
    const FileResult r = writeFailure(err, path_);
    drop();
    return r;
  }
  ::close(fd_);
  // fd_ at -1 keeps the destructor's drop from unlinking anything after the file took its place.
  fd_ = -1;
  return {};
}

// Each early return leaves the temporary file to the destructor of f, which removes it.
FileResult writeFileAtomic(const QString& path, const QByteArray& bytes, bool ownerOnly) {
  AtomicFile f(path);
  if (FileResult r = f.open(ownerOnly ? Sharing::OwnerOnly : Sharing::Shared); !r.ok()) return r;
  if (FileResult r = f.write(bytes); !r.ok()) return r;
  return f.commit();
}

FileResult copyFileAtomic(const QString& from, const QString& to) {
  // A database is copied as last committed, or not at all.
  QString refused;
  // A journal that cannot be played back stops the copy; a non-empty refused names a link that was
  // not followed and selects the refusal text over the journal failure text.
  if (const int err = playBackJournal(from, &refused); err != 0) {
    return {FileFailure::Open,
            refused.isEmpty() ? journalFailureText(from, err) : text::refusalText(refused), refused,
            err};
  }
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return failure(FileFailure::Open, from, in.errorString());
  // Written through AtomicFile, so a failed copy leaves any file at to as it was.
  AtomicFile out(to);
  if (FileResult r = out.open(); !r.ok()) return r;
  // A copy of a data file keeps its contents from whom the file keeps them.
  struct stat held {};
  // If fstat fails, the copy keeps the mode its open gave it.
  if (::fstat(in.handle(), &held) == 0) narrowToHeld(out.handle(), held.st_mode);
  constexpr qint64 kPiece = 1 << 20;
  // Reads 1 MiB at a time, so a file of any size holds only one piece in memory; a read error is
  // reported against from.
  while (!in.atEnd()) {
    const QByteArray piece = in.read(kPiece);
    if (in.error() != QFileDevice::NoError) {
      return failure(FileFailure::Write, from, in.errorString());
    }
    if (FileResult r = out.write(piece); !r.ok()) return r;
  }
  return out.commit();
}

FileResult appendToFile(const QString& path, const QByteArray& bytes) {
  const WritePlace place(path);
  if (!place.isOpen()) return unreached(place, path);
  const char* name = place.name().constData();
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
  // O_EXCL tells a file made here from one that was already there: only a new file has its
  // ownership settled, and an existing one is reopened without O_CREAT.
  int fd = ::openat(place.folder(), name, kFlags | O_CREAT | O_EXCL, 0666);
  const bool made = fd >= 0;
  if (!made && errno == EEXIST) fd = ::openat(place.folder(), name, kFlags);
  // If the file vanished between the two opens, the second fails with ENOENT, which is reported as
  // it is.
  if (fd < 0) {
    const int err = errno;
    // A link that appeared meanwhile is refused all the same.
    if (err == ELOOP) return {FileFailure::Open, text::refusalText(path), path};
    return failure(FileFailure::Open, path, QString::fromLocal8Bit(std::strerror(err)));
  }
  if (made) settleOwnership(fd, place);
  const FileResult r = writeAll(fd, bytes.constData(), bytes.size(), path);
  ::close(fd);
  return r;
}

FileResult readWholeFile(const QString& path, QByteArray* bytes) {
  // Opened without waiting: a FIFO put at the name would hold the reader for ever.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure(FileFailure::Open, path, QString::fromLocal8Bit(std::strerror(errno)));
  const auto closing = qScopeGuard([fd] { ::close(fd); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return failure(FileFailure::Open, path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  // The check runs on the open descriptor, so the name cannot be swapped between the check and the
  // reads.
  if (!S_ISREG(st.st_mode)) {
    return failure(FileFailure::Open, path, QStringLiteral("通常のファイルではありません"));
  }
  QByteArray read;
  // st_size only sizes the reservation; reading goes on until read returns 0, so a file that grows
  // meanwhile is taken in full, and *bytes is set only on success.
  read.reserve(static_cast<qsizetype>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(FileFailure::Write, path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    read.append(buffer, n);
  }
  *bytes = std::move(read);
  return {};
}

bool addPermissions(const QString& path, unsigned bits) {
  const WritePlace place(path);
  struct stat st {};
  // A link at the name is refused instead of changing its target.
  if (!place.isOpen() ||
      ::fstatat(place.folder(), place.name().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISLNK(st.st_mode)) {
    return false;
  }
  // Adds to all twelve permission bits, setuid, setgid and sticky included: 0444 with S_IWUSR
  // gives 0644. When nothing changes, as for 0644 with S_IWUSR, no chmod runs and true is
  // returned.
  const mode_t mode = (st.st_mode & 07777) | bits;
  return mode == (st.st_mode & 07777) ||
         ::fchmodat(place.folder(), place.name().constData(), mode, 0) == 0;
}

bool readCp932File(const QString& path, QString* text, QString* error) {
  QByteArray bytes;
  if (!report(readWholeFile(path, &bytes), error)) return false;
  *text = text::fromCp932(bytes);
  return true;
}

bool readCp932Lines(const QString& path, QStringList* lines, QString* error) {
  QByteArray bytes;
  if (!report(readWholeFile(path, &bytes), error)) return false;
  *lines = text::fromCp932Lines(bytes);
  return true;
}

bool writeCp932File(const QString& path, const QString& text, QString* error) {
  return report(writeFileAtomic(path, text::toCp932Lines(text)), error);
}

bool writeCp932Lines(const QString& path, const QStringList& lines, QString* error) {
  return report(writeFileAtomic(path, text::toCp932Lines(lines)), error);
}

bool appendCp932Lines(const QString& path, const QStringList& lines, QString* error) {
  return report(appendToFile(path, text::toCp932Lines(lines)), error);
}

std::optional<FileIdentity> fileIdentity(const QString& path) {
  return fileIdentity(AT_FDCWD, QFile::encodeName(path));
}

std::optional<FileIdentity> fileIdentity(int folder, const QByteArray& name) {
  struct stat st {};
  // The name is not followed: a link yields none, even one that leads to a regular file.
  if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
  return FileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
                      static_cast<qint64>(st.st_size),
                      static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// OpenSSL's digest uses the processor's SHA instructions, several times faster than Qt's own
// on the archives of a backup, which are read whole once more for it.
QByteArray sha256Hex(int fd) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
  QByteArray block(1 << 20, Qt::Uninitialized);
  // pread at an explicit offset leaves the descriptor's own offset where it was; EINTR repeats the
  // same read at the same offset.
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block.data(), static_cast<size_t>(block.size()), at);
    if (n < 0 && errno == EINTR) continue;
    // Any read or digest failure gives an empty result, never the digest of part of the file.
    if (n < 0) return {};
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), block.constData(), static_cast<size_t>(n)) != 1) return {};
    at += n;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return {};
  // SHA-256 yields 32 bytes, so the result is 64 lowercase hex characters.
  return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex();
}

QByteArray sha256Hex(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  return sha256Hex(file.handle());
}

}  // namespace os
