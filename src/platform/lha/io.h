#pragma once

#include "lha/crc16.h"
#include "lha/lha.h"

#include "os/files.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace lha::detail {

// "ﾌｧｲﾙ[path]..." with the system's reason for errno err.
[[noreturn]] void throwIo(const QString& path, const QString& what, int err);
// Throws what stopped the write of a file helper at path.
[[noreturn]] void saveFileFailed(const QString& path, const os::FileResult& r);

// What an archive is read from: a file, or bytes in memory (the fuzzer).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual const QString& path() const = 0;  // the name messages give
  virtual int64_t size() const = 0;
  // Exactly n bytes at offset; false when the source ends first.
  virtual bool readAt(void* buf, size_t n, int64_t offset) const = 0;
};

// Bytes in memory, under a name for messages; the bytes must outlive it.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size, QString name)
      : data_(data), size_(size), name_(std::move(name)) {}
  const QString& path() const override { return name_; }
  int64_t size() const override { return static_cast<int64_t>(size_); }
  bool readAt(void* buf, size_t n, int64_t offset) const override;

 private:
  const uint8_t* data_;
  size_t size_;
  QString name_;
};

// A file read through its descriptor: archives and the files put into them.
class InputFile : public ByteSource {
 public:
  explicit InputFile(const QString& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int fd() const { return fd_; }
  const QString& path() const override { return path_; }
  int64_t size() const override;
  int64_t modifiedTime() const;  // seconds since 1970

  // Up to n bytes from the current position; 0 at the end.
  size_t read(void* buf, size_t n);
  bool readAt(void* buf, size_t n, int64_t offset) const override;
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
  // The same under the one name `temporary` (emptied first): a writer killed midway leaves
  // that one file, which the next writer of the same path takes over instead of adding
  // another. A temporary equal to path only syncs at commit.
  AtomicOutput(const QString& path, const QString& temporary);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  void write(const void* data, size_t size);
  int64_t pos() const { return pos_; }
  // Rewrites bytes already written.
  void writeAt(int64_t offset, const QByteArray& bytes);
  // Drops everything from size on and goes on writing there.
  void truncate(int64_t size);
  // Appends length bytes of in from offset (in the kernel where it can), adding them to
  // *crc when one is given. With `goOn`, each piece read is shown to it first, and a false
  // answer stops the copy midway; the answer is returned.
  using Inspector = std::function<bool(const uint8_t* data, size_t size)>;
  bool copyFrom(const InputFile& in, int64_t offset, int64_t length, Crc16* crc = nullptr,
                const Inspector& goOn = {});
  // What is written holds what in holds: at commit the new file gives no one access that in
  // keeps from them (os::narrowToHeld).
  void holds(const InputFile& in);
  void commit();

 private:
  void flush();
  int writeAll(const uint8_t* p, size_t n);
  void startWriteback();
  static size_t readChunk(const InputFile& in, uint8_t* buf, int64_t offset, int64_t length);
  [[noreturn]] void fail(int err);

  QString path_;
  QString temporary_;  // "" while file_ writes
  os::AtomicFile file_;
  int fd_ = -1;
  bool committed_ = false;
  std::vector<uint8_t> buf_;
  size_t used_ = 0;
  int64_t pos_ = 0;        // logical end: written bytes plus buffered ones
  int64_t written_ = 0;    // bytes handed to the kernel
  int64_t writeback_ = 0;  // bytes whose writing to disk has been started
  mode_t held_ = 07777;    // the modes of the files it holds, ANDed
};

}  // namespace lha::detail
