#pragma once

#include "lha/io.h"
#include "lha/lha.h"

#include <lha_decoder.h>
#include <lha_reader.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lha::detail {

// One pass over an archive through liblhasa, entry by entry, with where each entry lies in
// the file so that a writer can copy it unchanged.
class ArchiveReader {
 public:
  explicit ArchiveReader(const QString& path);
  // An archive in memory (the fuzzer); the source must outlive the reader.
  explicit ArchiveReader(const ByteSource& source);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Moves to the next entry; false at the end of the archive.
  bool next();
  const Entry& entry() const { return entry_; }
  uint32_t unixTime() const;  // the header's time as liblhasa reads it (0: none)

  int64_t headerOffset() const { return headerOffset_; }
  int64_t dataOffset() const { return dataOffset_; }
  int64_t endOffset() const { return endOffset_; }
  // The archive's file; only for a reader made from a path.
  const InputFile& file() const { return *file_; }

  // Decodes the current entry into sink, then checks its length and CRC: data that does not
  // match its header throws after the sink has seen it, so the sink must not keep it yet.
  void readData(const std::function<void(const uint8_t*, size_t)>& sink);

 private:
  using Sink = std::function<void(const uint8_t*, size_t)>;

  void open();
  static int readStream(void* handle, void* buf, size_t size);
  static int skipStream(void* handle, size_t size);
  [[noreturn]] void damaged(const QString& why) const;
  [[noreturn]] void unreadHeader(int64_t offset) const;
  void describe();
  void refuseLargeEntry() const;
  void decodeWithLiblhasa(LHADecoderType* type, const Sink& take);

  std::optional<InputFile> file_;
  const ByteSource* source_ = nullptr;
  int64_t size_ = 0;
  int64_t pos_ = 0;  // where liblhasa's next read starts
  std::vector<uint8_t> buffer_;
  int64_t bufferStart_ = 0;
  size_t bufferLength_ = 0;
  LHAInputStream* stream_ = nullptr;
  LHAReader* reader_ = nullptr;
  LHAFileHeader* header_ = nullptr;
  Entry entry_;
  int entries_ = 0;
  int64_t headerOffset_ = 0;
  int64_t dataOffset_ = 0;
  int64_t endOffset_ = 0;
};

}  // namespace lha::detail
