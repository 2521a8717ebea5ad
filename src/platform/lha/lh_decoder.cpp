#include "lha/lh_decoder.h"

#include "lha/io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace lha::detail {
namespace {

constexpr int kNC = 510;  // literals and match lengths 3 to 256
constexpr int kNT = 19;   // code-length codes
constexpr int kMaxNP = 17;
constexpr int kCBits = 9;
constexpr int kTBits = 5;
constexpr int kMaxLength = 16;
constexpr size_t kInChunk = size_t{1} << 16;
constexpr size_t kOutChunk = size_t{1} << 18;
constexpr size_t kSlack = 256 + 8;  // a whole match and a word-wise copy past the chunk

// Bits most significant first; past the end of the data it reads zeros and notes it.
class BitReader {
 public:
  BitReader(const InputFile& in, int64_t offset, int64_t size)
      : in_(in), next_(offset), end_(offset + size), chunk_(kInChunk) {}

  uint32_t peek(int n) {
    if (count_ < n) refill();
    return n == 0 ? 0 : static_cast<uint32_t>(buf_ >> (64 - n));
  }
  void skip(int n) {
    buf_ <<= n;
    count_ -= n;
  }
  uint32_t get(int n) {
    const uint32_t v = peek(n);
    skip(n);
    return v;
  }
  // More bits used than the data holds (a cut-off or damaged stream), or a read error.
  bool overrun() const { return failed_ || zeros_ * 8 > static_cast<uint64_t>(count_); }

 private:
  void refill() {
    while (count_ <= 56) {
      buf_ |= static_cast<uint64_t>(nextByte()) << (56 - count_);
      count_ += 8;
    }
  }
  uint8_t nextByte() {
    if (pos_ == len_) {
      if (next_ >= end_ || failed_) {
        ++zeros_;
        return 0;
      }
      len_ = static_cast<size_t>(std::min<int64_t>(end_ - next_, static_cast<int64_t>(kInChunk)));
      try {
        failed_ = !in_.readAt(chunk_.data(), len_, next_);
      } catch (const Error&) {
        failed_ = true;
      }
      if (failed_) {
        len_ = pos_ = 0;
        return 0;
      }
      next_ += static_cast<int64_t>(len_);
      pos_ = 0;
    }
    return chunk_[pos_++];
  }

  const InputFile& in_;
  int64_t next_;
  int64_t end_;
  std::vector<uint8_t> chunk_;
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t buf_ = 0;
  int count_ = 0;
  uint64_t zeros_ = 0;
  bool failed_ = false;
};

// A canonical Huffman code: one table lookup for codes up to `bits` long, a walk over the
// code lengths for longer ones.
class Huffman {
 public:
  explicit Huffman(int bits) : bits_(bits), table_(size_t{1} << bits) {}

  void setConstant(int symbol) { constant_ = symbol; }

  // False when the lengths claim more codes than there are bit patterns.
  bool build(const uint8_t* len, int n) {
    constant_ = -1;
    count_.fill(0);
    for (int i = 0; i < n; ++i) ++count_[len[i]];
    count_[0] = 0;
    int left = 1;
    for (int l = 1; l <= kMaxLength; ++l) {
      left = (left << 1) - count_[l];
      if (left < 0) return false;
    }
    std::array<int, kMaxLength + 2> offset{};
    for (int l = 1; l <= kMaxLength; ++l) offset[l + 1] = offset[l] + count_[l];
    sorted_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      if (len[i] != 0) sorted_[offset[len[i]]++] = static_cast<uint16_t>(i);
    }
    std::fill(table_.begin(), table_.end(), 0);
    uint32_t code = 0;
    size_t index = 0;
    for (int l = 1; l <= kMaxLength; ++l) {
      for (int k = 0; k < count_[l]; ++k, ++code) {
        const uint16_t symbol = sorted_[index++];
        if (l > bits_) continue;
        const uint32_t entry = (static_cast<uint32_t>(l) << 16) | symbol;
        const size_t first = static_cast<size_t>(code) << (bits_ - l);
        std::fill_n(table_.begin() + static_cast<std::ptrdiff_t>(first), size_t{1} << (bits_ - l),
                    entry);
      }
      code <<= 1;
    }
    return true;
  }

  // The next symbol, or -1 for a bit pattern that is no code.
  int decode(BitReader& br) const {
    if (constant_ >= 0) return constant_;
    const uint32_t e = table_[br.peek(bits_)];
    if (e != 0) {
      br.skip(static_cast<int>(e >> 16));
      return static_cast<int>(e & 0xFFFF);
    }
    const uint32_t window = br.peek(kMaxLength);
    int code = 0;
    int first = 0;
    int index = 0;
    for (int l = 1; l <= kMaxLength; ++l) {
      code |= static_cast<int>((window >> (kMaxLength - l)) & 1);
      const int n = count_[l];
      if (code - first < n) {
        br.skip(l);
        return sorted_[static_cast<size_t>(index + code - first)];
      }
      index += n;
      first = (first + n) << 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  int bits_;
  int constant_ = -1;
  std::vector<uint32_t> table_;  // (length << 16) | symbol; 0: longer than bits_, or no code
  std::array<int, kMaxLength + 1> count_{};
  std::vector<uint16_t> sorted_;
};

}  // namespace

struct LhDecoder::State {
  State(int windowBits, const InputFile& in, int64_t offset, int64_t size)
      : br(in, offset, size),
        dictionary(size_t{1} << windowBits),
        np(windowBits + 1),
        pBits(windowBits <= 13 ? 4 : 5) {}

  BitReader br;
  size_t dictionary;
  int np;
  int pBits;
  Huffman t{8};
  Huffman c{12};
  Huffman p{8};
  std::array<uint8_t, kNC> lengths{};

  // A code length: three bits, 7 and more as 111 followed by ones and a zero.
  int readLength() {
    int c = static_cast<int>(br.get(3));
    if (c == 7) {
      while (br.get(1) == 1) {
        if (++c > kMaxLength) return -1;
      }
    }
    return c;
  }

  bool readPtLengths(Huffman& h, int nn, int nbits, int special) {
    const int n = static_cast<int>(br.get(nbits));
    if (n == 0) {
      const int symbol = static_cast<int>(br.get(nbits));
      if (symbol >= nn) return false;
      h.setConstant(symbol);
      return true;
    }
    if (n > nn) return false;
    int i = 0;
    while (i < n) {
      const int l = readLength();
      if (l < 0) return false;
      lengths[static_cast<size_t>(i++)] = static_cast<uint8_t>(l);
      if (i == special) {
        for (int zeros = static_cast<int>(br.get(2)); zeros > 0 && i < nn; --zeros) {
          lengths[static_cast<size_t>(i++)] = 0;
        }
      }
    }
    std::fill(lengths.begin() + i, lengths.begin() + nn, 0);
    return h.build(lengths.data(), nn);
  }

  bool readCLengths() {
    const int n = static_cast<int>(br.get(kCBits));
    if (n == 0) {
      const int symbol = static_cast<int>(br.get(kCBits));
      if (symbol >= kNC) return false;
      c.setConstant(symbol);
      return true;
    }
    if (n > kNC) return false;
    int i = 0;
    while (i < n) {
      const int k = t.decode(br);
      if (k < 0) return false;
      if (k > 2) {
        lengths[static_cast<size_t>(i++)] = static_cast<uint8_t>(k - 2);
        continue;
      }
      const int run = k == 0   ? 1
                      : k == 1 ? static_cast<int>(br.get(4)) + 3
                               : static_cast<int>(br.get(kCBits)) + 20;
      if (i + run > kNC) return false;
      std::fill_n(lengths.begin() + i, run, 0);
      i += run;
    }
    std::fill(lengths.begin() + i, lengths.end(), 0);
    return c.build(lengths.data(), kNC);
  }

  bool readBlockTables() {
    return readPtLengths(t, kNT, kTBits, 3) && readCLengths() && readPtLengths(p, np, pBits, -1);
  }
};

int LhDecoder::windowBits(const char* method) {
  if (std::strncmp(method, "-lh", 3) != 0 || method[4] != '-') return 0;
  switch (method[3]) {
    case '4':
      return 12;
    case '5':
      return 13;
    case '6':
      return 15;
    case '7':
      return 16;
    default:
      return 0;
  }
}

LhDecoder::LhDecoder(int windowBits, const InputFile& in, int64_t offset, int64_t compressedSize)
    : s_(std::make_unique<State>(windowBits, in, offset, compressedSize)) {
  static_assert(kMaxNP <= kNT);
}

LhDecoder::~LhDecoder() = default;

bool LhDecoder::decode(uint64_t length, const Sink& sink) {
  State& s = *s_;
  const size_t dict = s.dictionary;
  // The window, then the bytes decoded since the last flush. The window starts as spaces,
  // as in every LHA decoder.
  std::vector<uint8_t> buf(dict + kOutChunk + kSlack);
  std::fill_n(buf.begin(), dict, ' ');
  uint8_t* const base = buf.data();
  size_t pos = dict;
  uint64_t done = 0;
  uint32_t blockLeft = 0;

  auto flush = [&] {
    sink(base + dict, pos - dict);
    std::memmove(base, base + pos - dict, dict);
    pos = dict;
  };

  while (done < length) {
    if (blockLeft == 0) {
      if (s.br.overrun()) return false;
      blockLeft = s.br.get(16);
      if (!s.readBlockTables()) return false;
      continue;
    }
    --blockLeft;
    const int c = s.c.decode(s.br);
    if (c < 0) return false;
    if (c < 256) {
      base[pos++] = static_cast<uint8_t>(c);
      ++done;
    } else {
      int slot = s.p.decode(s.br);
      if (slot < 0) return false;
      uint32_t back = static_cast<uint32_t>(slot);
      if (slot > 1) back = (1u << (slot - 1)) + s.br.get(slot - 1);
      const size_t dist = back + 1;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(c - 253, length - done));
      uint8_t* d = base + pos;
      const uint8_t* from = d - dist;
      if (dist >= 8) {
        for (size_t k = 0; k < n; k += 8) std::memcpy(d + k, from + k, 8);
      } else {
        for (size_t k = 0; k < n; ++k) d[k] = from[k];
      }
      pos += n;
      done += n;
    }
    if (pos >= dict + kOutChunk) flush();
  }
  if (pos > dict) flush();
  return !s.br.overrun();
}

}  // namespace lha::detail
