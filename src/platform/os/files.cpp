#include "os/files.h"

#include "os/ownership.h"
#include "text/cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace os {
namespace {

FileResult failure(FileFailure kind, const QString& path, const QString& what) {
  return {kind, QStringLiteral("%1: %2").arg(path, what)};
}

// Unbuffered, so that a short write shows in write()'s count: the buffered QSaveFile of Qt 6.4
// commits a file cut short by a full disk as if all had been written.
FileResult writeAll(QFileDevice& f, const QByteArray& bytes, const QString& path) {
  if (f.write(bytes) == bytes.size()) return {};
  const bool full = f.error() == QFileDevice::ResourceError || f.error() == QFileDevice::NoError;
  return failure(full ? FileFailure::DiskFull : FileFailure::Write, path,
                 f.error() != QFileDevice::NoError
                     ? f.errorString()
                     : QStringLiteral("書き込みが途中で止まりました (ディスクの空き不足)"));
}

bool report(const FileResult& r, QString* error) {
  if (!r.ok() && error) *error = r.message;
  return r.ok();
}

}  // namespace

FileResult writeFileAtomic(const QString& path, const QByteArray& bytes, bool ownerOnly) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return failure(FileFailure::Open, path, f.errorString());
  }
  if (ownerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    return failure(FileFailure::Open, path, f.errorString());
  }
  settleOwnership(f.handle(), path, ownerOnly ? Sharing::OwnerOnly : Sharing::Shared);
  if (FileResult r = writeAll(f, bytes, path); !r.ok()) return r;  // the old file stays
  if (!f.commit()) {
    const bool full = f.error() == QFileDevice::ResourceError;
    return failure(full ? FileFailure::DiskFull : FileFailure::Write, path, f.errorString());
  }
  return {};
}

FileResult copyFileAtomic(const QString& from, const QString& to) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return failure(FileFailure::Open, from, in.errorString());
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return failure(FileFailure::Open, to, out.errorString());
  }
  settleOwnership(out.handle(), to);
  // A copy of a data file keeps its contents from whom the file keeps them.
  struct stat held {};
  if (::fstat(in.handle(), &held) == 0) narrowToHeld(out.handle(), held.st_mode);
  constexpr qint64 kPiece = 1 << 20;
  while (!in.atEnd()) {
    const QByteArray piece = in.read(kPiece);
    if (in.error() != QFileDevice::NoError) {
      return failure(FileFailure::Write, from, in.errorString());
    }
    if (FileResult r = writeAll(out, piece, to); !r.ok()) return r;  // the old file stays
  }
  if (!out.commit()) {
    const bool full = out.error() == QFileDevice::ResourceError;
    return failure(full ? FileFailure::DiskFull : FileFailure::Write, to, out.errorString());
  }
  return {};
}

FileResult appendToFile(const QString& path, const QByteArray& bytes) {
  const bool made = !QFileInfo::exists(path);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
    return failure(FileFailure::Open, path, f.errorString());
  }
  if (made) settleOwnership(f.handle(), path);
  return writeAll(f, bytes, path);
}

FileResult readWholeFile(const QString& path, QByteArray* bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return failure(FileFailure::Open, path, f.errorString());
  *bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    return failure(FileFailure::Write, path, f.errorString());
  }
  return {};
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
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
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
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block.data(), static_cast<size_t>(block.size()), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), block.constData(), static_cast<size_t>(n)) != 1) return {};
    at += n;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return {};
  return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex();
}

QByteArray sha256Hex(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  return sha256Hex(file.handle());
}

}  // namespace os
