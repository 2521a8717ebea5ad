#include "lha/io.h"

#include "os/dbfiles.h"
#include "os/files.h"
#include "os/ownership.h"
#include "text/error.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lha::detail {
namespace {

constexpr size_t kOutputBuffer = size_t{1} << 20;
// Written data goes to disk in steps of this size while the rest is still being written, so
// that the final sync waits for little.
constexpr int64_t kWritebackStep = int64_t{8} << 20;

const QString kDiskFull = QStringLiteral("ディスクの空き容量が不足しています。");

}  // namespace

void saveFileFailed(const QString& path, const os::FileResult& r) {
  const bool full = r.failure == os::FileFailure::DiskFull;
  if (!r.refusedLink.isEmpty()) throw Error(ErrorKind::Io, r.message);
  throw Error(
      full ? ErrorKind::DiskFull : ErrorKind::Io,
      QStringLiteral("ﾌｧｲﾙ[%1]に書き込めません。(%2)").arg(path, full ? kDiskFull : r.message));
}

void throwIo(const QString& path, const QString& what, int err) {
  throw Error(text::isDiskFull(err) ? ErrorKind::DiskFull : ErrorKind::Io,
              text::fileFailureText(path, what, err));
}

bool MemorySource::readAt(void* buf, size_t n, int64_t offset) const {
  if (offset < 0 || static_cast<uint64_t>(offset) > size_ ||
      n > size_ - static_cast<size_t>(offset)) {
    return false;
  }
  std::memcpy(buf, data_ + offset, n);
  return true;
}

InputFile::InputFile(const QString& path) : path_(path) {
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throwIo(path, QStringLiteral("を開けません。"), errno);
  struct stat st {};
  const bool statFailed = ::fstat(fd_, &st) != 0;
  if (statFailed || !S_ISREG(st.st_mode)) {
    const int err = statFailed ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd_);
    fd_ = -1;
    throwIo(path, QStringLiteral("を開けません。"), err);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t InputFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throwIo(path_, QStringLiteral("を読み込めません。"), errno);
  return st.st_size;
}

int64_t InputFile::modifiedTime() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throwIo(path_, QStringLiteral("を読み込めません。"), errno);
  return st.st_mtim.tv_sec;
}

size_t InputFile::read(void* buf, size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd_, buf, n);
    if (r >= 0) return static_cast<size_t>(r);
    if (errno != EINTR) throwIo(path_, QStringLiteral("を読み込めません。"), errno);
  }
}

bool InputFile::readAt(void* buf, size_t n, int64_t offset) const {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    const ssize_t r = ::pread(fd_, p, n, offset);
    if (r < 0) {
      if (errno == EINTR) continue;
      throwIo(path_, QStringLiteral("を読み込めません。"), errno);
    }
    if (r == 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    offset += r;
  }
  return true;
}

void InputFile::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) < 0) throwIo(path_, QStringLiteral("を読み込めません。"), errno);
}

AtomicOutput::AtomicOutput(const QString& path) : path_(path), file_(path) {
  if (const os::FileResult r = file_.open(); !r.ok()) saveFileFailed(path, r);
  fd_ = file_.handle();
  buf_.resize(kOutputBuffer);
}

AtomicOutput::AtomicOutput(const QString& path, const QString& temporary)
    : path_(path), temporary_(temporary), file_(path) {
  // What an earlier writer left goes first; a link of that name is removed, never followed,
  // and the folder is reached as os/place.h says.
  const os::WritePlace place(temporary, os::WritePlace::AtName::Never);
  if (!place.isOpen()) throw Error(ErrorKind::Io, place.failure(temporary));
  const char* name = place.name().constData();
  ::unlinkat(place.folder(), name, 0);
  fd_ = ::openat(place.folder(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) throwIo(temporary, QStringLiteral("に書き込めません。"), errno);
  buf_.resize(kOutputBuffer);
}

AtomicOutput::~AtomicOutput() {
  if (temporary_.isEmpty()) return;  // file_ drops its own
  ::close(fd_);
  if (!committed_) ::unlink(QFile::encodeName(temporary_).constData());
}

void AtomicOutput::fail(int err) { throwIo(path_, QStringLiteral("に書き込めません。"), err); }

void AtomicOutput::flush() {
  if (const int err = writeAll(buf_.data(), used_); err != 0) fail(err);
  used_ = 0;
  startWriteback();
}

void AtomicOutput::startWriteback() {
  if (written_ - writeback_ < kWritebackStep) return;
  // Only a hint: a failure shows in the sync at commit.
  ::sync_file_range(fd_, writeback_, written_ - writeback_, SYNC_FILE_RANGE_WRITE);
  writeback_ = written_;
}

void AtomicOutput::write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  pos_ += static_cast<int64_t>(size);
  while (size > 0) {
    const size_t n = std::min(size, buf_.size() - used_);
    std::memcpy(buf_.data() + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
    if (used_ == buf_.size()) flush();
  }
}

void AtomicOutput::writeAt(int64_t offset, const QByteArray& bytes) {
  flush();
  const char* p = bytes.constData();
  size_t n = static_cast<size_t>(bytes.size());
  while (n > 0) {
    const ssize_t r = ::pwrite(fd_, p, n, offset);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    p += r;
    n -= static_cast<size_t>(r);
    offset += r;
  }
}

void AtomicOutput::truncate(int64_t size) {
  flush();
  if (::ftruncate(fd_, size) != 0 || ::lseek(fd_, size, SEEK_SET) < 0) fail(errno);
  pos_ = written_ = size;
  writeback_ = std::min(writeback_, size);
}

bool AtomicOutput::copyFrom(const InputFile& in, int64_t offset, int64_t length, Crc16* crc,
                            const Inspector& goOn) {
  flush();
  pos_ += length;
  // Without a CRC to compute, in the kernel where the file systems allow it. With one, the
  // bytes pass through the buffer anyway, and a read and a write cost less than a kernel
  // copy and a read; the CRC is then of exactly the bytes written, even if the file changes
  // meanwhile.
  while (length > 0 && !crc && !goOn) {
    loff_t from = offset;
    const ssize_t r = ::copy_file_range(in.fd(), &from, fd_, nullptr,
                                        static_cast<size_t>(std::min(length, kWritebackStep)), 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0 && errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP) {
        fail(errno);
      }
      break;
    }
    offset += r;
    length -= r;
    written_ += r;
    startWriteback();
  }
  while (length > 0) {
    const size_t n = readChunk(in, buf_.data(), offset, length);
    if (goOn && !goOn(buf_.data(), n)) {
      pos_ -= length;
      return false;
    }
    if (crc) crc->update(buf_.data(), n);
    used_ = n;
    flush();
    offset += static_cast<int64_t>(n);
    length -= static_cast<int64_t>(n);
  }
  return true;
}

size_t AtomicOutput::readChunk(const InputFile& in, uint8_t* buf, int64_t offset, int64_t length) {
  const size_t n =
      static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(kOutputBuffer)));
  if (!in.readAt(buf, n, offset)) {
    throw Error(ErrorKind::Damaged,
                QStringLiteral("ﾌｧｲﾙ[%1]は読み込み中に短くなりました。").arg(in.path()));
  }
  return n;
}

// 0, or the errno that stopped the write.
int AtomicOutput::writeAll(const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t r = ::write(fd_, p, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += r;
    n -= static_cast<size_t>(r);
    written_ += r;
  }
  return 0;
}

void AtomicOutput::holds(const InputFile& in) {
  struct stat st {};
  if (::fstat(in.fd(), &st) != 0) throwIo(in.path(), QStringLiteral("を読み込めません。"), errno);
  held_ &= st.st_mode;
}

void AtomicOutput::commit() {
  flush();
  // A file of its own was settled as it was opened.
  if (!temporary_.isEmpty()) os::settleOwnership(fd_, path_);
  os::narrowToHeld(fd_, held_);
  if (!temporary_.isEmpty()) {
    // The file it replaces may have been a database (os/dbfiles.h).
    const int err =
        os::placeWhole(fd_, AT_FDCWD, QFile::encodeName(temporary_), QFile::encodeName(path_));
    if (err != 0) fail(err);
    committed_ = true;
    return;
  }
  if (const os::FileResult r = file_.commit(); !r.ok()) saveFileFailed(path_, r);
}

}  // namespace lha::detail
