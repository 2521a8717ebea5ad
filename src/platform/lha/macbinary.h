#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// liblhasa's headers need size_t declared first.
#include <lha_file_header.h>

namespace lha::detail {

// MacLHA stores a file as MacBinary: a 128-byte header (the Mac name, the lengths of the data
// and resource forks, dates), the data fork, the resource fork, padding. Where that header
// matches the entry, liblhasa passes on only the data fork (or the resource fork when there
// is no data fork); the CRC is of the whole stream. This filter makes the same test and cut,
// for every method: the decoded stream goes in, the file's bytes come out to the sink.
class MacBinaryFilter {
 public:
  using Sink = std::function<void(const uint8_t*, size_t)>;

  MacBinaryFilter(const LHAFileHeader& h, const Sink& sink);
  void write(const uint8_t* data, size_t n);

 private:
  static constexpr size_t kSize = 128;

  bool zero(size_t from, size_t n) const;
  bool isMacBinary() const;

  enum State { Head, Fork, Pass };
  const LHAFileHeader& h_;
  const Sink& sink_;
  State state_;
  std::array<uint8_t, kSize> head_{};
  size_t held_ = 0;
  uint64_t forkLeft_ = 0;
};

}  // namespace lha::detail
