#pragma once

#include "lha/crc16.h"
#include "lha/lha.h"

#include <QSaveFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lha::detail {

// "ﾌｧｲﾙ[path]..." with the system's reason for errno err.
[[noreturn]] void throwIo(const QString& path, const QString& what, int err);

// A file read through its descriptor: archives and the files put into them.
class InputFile {
 public:
  explicit InputFile(const QString& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int fd() const { return fd_; }
  const QString& path() const { return path_; }
  int64_t size() const;
  int64_t modifiedTime() const;  // seconds since 1970

  // Up to n bytes from the current position; 0 at the end.
  size_t read(void* buf, size_t n);
  // Exactly n bytes at offset; false when the file ends first.
  bool readAt(void* buf, size_t n, int64_t offset) const;
  void rewind();

 private:
  QString path_;
  int fd_ = -1;
};

// A new version of a file, written beside it under no name of its own and put in its place
// only by commit(); without commit() nothing changes.
class AtomicOutput {
 public:
  explicit AtomicOutput(const QString& path);
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  void write(const void* data, size_t size);
  int64_t pos() const { return pos_; }
  // Rewrites bytes already written.
  void writeAt(int64_t offset, const QByteArray& bytes);
  // Drops everything from size on and goes on writing there.
  void truncate(int64_t size);
  // Appends length bytes of in from offset (in the kernel where it can), adding them to
  // *crc when one is given.
  void copyFrom(const InputFile& in, int64_t offset, int64_t length, Crc16* crc = nullptr);
  void commit();

 private:
  void flush();
  int writeAll(const uint8_t* p, size_t n);
  void startWriteback();
  static size_t readChunk(const InputFile& in, uint8_t* buf, int64_t offset, int64_t length);
  [[noreturn]] void fail(int err);

  QString path_;
  QSaveFile file_;
  int fd_ = -1;
  std::vector<uint8_t> buf_;
  size_t used_ = 0;
  int64_t pos_ = 0;        // logical end: written bytes plus buffered ones
  int64_t written_ = 0;    // bytes handed to the kernel
  int64_t writeback_ = 0;  // bytes whose writing to disk has been started
};

}  // namespace lha::detail
