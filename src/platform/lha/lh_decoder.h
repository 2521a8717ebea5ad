#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace lha::detail {

class InputFile;

// Decodes -lh4- to -lh7- data (the methods of our writer and of most archives) with table
// lookups; liblhasa's decoder reads these a bit at a time, several times slower than
// `gzip -d`. Byte for byte the same output as liblhasa's, including the spaces the window
// starts with. Returns false when the data cannot be decoded; the caller checks the CRC.
class LhDecoder {
 public:
  using Sink = std::function<void(const uint8_t* data, size_t size)>;

  // The window of a method: 12 to 16 bits, or 0 for a method this decoder does not know.
  static int windowBits(const char* method);

  LhDecoder(int windowBits, const InputFile& in, int64_t offset, int64_t compressedSize);
  ~LhDecoder();
  LhDecoder(const LhDecoder&) = delete;
  LhDecoder& operator=(const LhDecoder&) = delete;

  // Writes `length` decoded bytes to the sink, in chunks.
  bool decode(uint64_t length, const Sink& sink);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace lha::detail
