#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace lha::detail {

class ByteSource;

// Decodes -lh4- to -lh7- data (the methods of our writer and of most archives) with table
// lookups; liblhasa's decoder reads these a bit at a time, several times slower than
// `gzip -d`. It accepts exactly the streams liblhasa (0.3.1) decodes without a failed read
// and gives the same bytes: liblhasa's history sizes (-lh4- is -lh5- there), its table
// limits, its code trees for tables that are not proper prefix codes, and where its reads of
// the input fail. Returns false when the data cannot be decoded; the caller checks the CRC.
class LhDecoder {
 public:
  using Sink = std::function<void(const uint8_t* data, size_t size)>;

  // Whether this decoder reads the method.
  static bool decodes(const char* method);

  LhDecoder(const char* method, const ByteSource& in, int64_t offset, int64_t compressedSize);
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
