#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace lha::detail {

// Compresses a stream into -lh5- data: LZSS over an 8 KiB window, matches found through hash
// chains (the last match's distance tried first) with lazy matching, short matches kept only
// where they cost fewer bits than literals, coded in blocks that each carry their own Huffman
// tables and are cut where the data changes its character. Memory stays the same whatever
// the length of the stream.
class Lh5Encoder {
 public:
  using Sink = std::function<void(const uint8_t* data, size_t size)>;

  explicit Lh5Encoder(Sink sink);
  ~Lh5Encoder();
  Lh5Encoder(const Lh5Encoder&) = delete;
  Lh5Encoder& operator=(const Lh5Encoder&) = delete;

  void write(const uint8_t* data, size_t size);
  // Codes what the look-ahead allows and closes the block, so that bytesOut() can be
  // weighed against bytesIn() (the writer's early decision to store instead).
  void endBlock();
  // Codes the rest and hands the last bytes to the sink.
  void finish();

  uint64_t bytesIn() const;   // input bytes coded so far
  uint64_t bytesOut() const;  // compressed bytes handed to the sink so far

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Whether -lh5- would likely code the bytes in noticeably fewer: skewed byte frequencies or
// repeats within the window. A small fraction of the cost of coding them; data that looks
// random (encrypted databases) says no.
bool looksCompressible(const uint8_t* data, size_t size);

}  // namespace lha::detail
