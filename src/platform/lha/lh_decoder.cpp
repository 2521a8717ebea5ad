#include "lha/lh_decoder.h"

#include "lha/io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace lha::detail {
namespace {

constexpr int kNC = 510;           // literals and match lengths 3 to 256
constexpr int kMaxTempCodes = 20;  // liblhasa reads no more
constexpr int kCBits = 9;
constexpr int kTBits = 5;
constexpr int64_t kInChunk = int64_t{1} << 16;
constexpr size_t kOutChunk = size_t{1} << 18;
constexpr size_t kFirstChunk = size_t{1} << 14;  // doubled at each flush up to kOutChunk
constexpr size_t kSlack = 512;  // the longest match (258) and a word-wise copy past the chunk

// What liblhasa decodes each method with: its history (-lh4- shares -lh5-'s), which also
// bounds the offset table, and the width of that table's count.
struct Method {
  int historyBits;
  int offsetBits;
};

bool methodOf(const char* name, Method& m) {
  if (std::strncmp(name, "-lh", 3) != 0 || name[4] != '-' || name[5] != '\0') return false;
  switch (name[3]) {
    case '4':
    case '5':
      m = {14, 4};
      return true;
    case '6':
      m = {16, 5};
      return true;
    case '7':
      m = {17, 5};
      return true;
    default:
      return false;
  }
}

// Bits most significant first, read ahead through a 64-bit buffer (zeros past the end of the
// data). Beside it runs a count of what liblhasa's 32-bit reader holds, which fetches whole
// bytes only when a read needs more than it holds, and at most as many as fit: its reads
// fail exactly where that count cannot be filled, which a wider reader would not see.
class BitReader {
 public:
  BitReader(const ByteSource& in, int64_t offset, int64_t size)
      : in_(in),
        next_(offset),
        end_(offset + size),
        unread_(size),
        chunk_(std::make_unique_for_overwrite<uint8_t[]>(
            static_cast<size_t>(std::clamp<int64_t>(size, 0, kInChunk)))) {}

  bool failed() const { return failed_; }

  // The next n bits (0 to 32), without using them.
  [[gnu::always_inline]] uint32_t peek(int n) {
    if (count_ < n) refill();
    return n == 0 ? 0 : static_cast<uint32_t>(buf_ >> (64 - n));
  }

  // Uses n bits read as one field: liblhasa's reader fetches whole bytes while it holds
  // fewer than n bits, as many as its 32-bit buffer takes (fewer at the end of the data).
  [[gnu::always_inline]] uint32_t field(int n) {
    while (held_ < n) {
      const int64_t got = std::min<int64_t>((32 - held_) >> 3, unread_);
      if (got == 0) return fail();
      unread_ -= got;
      held_ += static_cast<int>(got) * 8;
    }
    held_ -= n;
    const uint32_t v = peek(n);
    drop(n);
    return v;
  }

  // Uses n bits read one at a time, as a code tree is walked: liblhasa's reader fetches up
  // to four bytes each time its buffer runs empty.
  [[gnu::always_inline]] void bits(int n) {
    int left = n;
    while (left > held_) {
      left -= held_;
      const int64_t got = std::min<int64_t>(4, unread_);
      if (got == 0) {
        fail();
        return;
      }
      unread_ -= got;
      held_ = static_cast<int>(got) * 8;
    }
    held_ -= left;
    drop(n);
  }

 private:
  uint32_t fail() {
    failed_ = true;
    return 0;
  }
  void drop(int n) {
    buf_ <<= n;
    count_ -= n;
  }
  // Tops the buffer up to more than 56 bits; past the end of the data with zeros.
  [[gnu::noinline]] void refill() {
    if (len_ - pos_ >= 8) {
      // Eight bytes at once: the bits of a byte only partly taken are taken again, the same.
      uint64_t w = 0;
      std::memcpy(&w, chunk_.get() + pos_, 8);
      buf_ |= __builtin_bswap64(w) >> count_;
      const int bytes = (63 - count_) >> 3;
      pos_ += static_cast<size_t>(bytes);
      count_ += bytes * 8;
      return;
    }
    while (count_ <= 56) {
      if (pos_ == len_ && !nextChunk()) {
        count_ = 64;
        return;
      }
      buf_ |= static_cast<uint64_t>(chunk_[pos_++]) << (56 - count_);
      count_ += 8;
    }
  }
  bool nextChunk() {
    if (next_ >= end_ || failed_) return false;
    len_ = static_cast<size_t>(std::min<int64_t>(end_ - next_, kInChunk));
    pos_ = 0;
    bool ok = false;
    try {
      ok = in_.readAt(chunk_.get(), len_, next_);
    } catch (const Error&) {
    }
    if (!ok) {
      // The archive shrank or cannot be read: no further read succeeds.
      unread_ = held_ = 0;
      failed_ = true;
      len_ = 0;
      return false;
    }
    next_ += static_cast<int64_t>(len_);
    return true;
  }

  const ByteSource& in_;
  int64_t next_;
  int64_t end_;
  int64_t unread_;                    // bytes liblhasa's reader has not fetched
  int held_ = 0;                      // bits liblhasa's reader holds
  std::unique_ptr<uint8_t[]> chunk_;  // only the bytes read are used
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t buf_ = 0;
  int count_ = 0;  // bits in buf_, from its top
  bool failed_ = false;
};

// A code tree as liblhasa keeps it: an array of nodes, each a leaf with its symbol or the
// index of a pair of children, built level by level from the code lengths and kept from one
// block to the next. For proper prefix codes that is the canonical code; for tables that are
// not, the same array gives liblhasa's symbols (slots left over keep the earlier blocks'
// nodes; surplus codes overwrite the root). A lookup table over the first `bits` bits of
// each code serves the walk.
class CodeTree {
 public:
  CodeTree(int maxCodes, int bits)
      : nodes_(static_cast<size_t>(maxCodes) * 2, kLeaf),
        bits_(bits),
        table_(std::make_unique_for_overwrite<uint32_t[]>(size_t{1} << bits)) {}

  void setSingle(uint32_t symbol) {
    nodes_[0] = static_cast<uint16_t>(kLeaf | symbol);
    index();
  }

  void build(const uint8_t* lengths, int n) {
    // The symbols by length, each length's in symbol order, so that a level takes only its
    // own symbols: a pass over every symbol at every level costs n times the longest length.
    std::array<uint16_t, 256> start{};
    unsigned longest = 0;
    for (int i = 0; i < n; ++i) {
      if (lengths[i] == 0) continue;
      ++start[lengths[i]];
      longest = std::max<unsigned>(longest, lengths[i]);
    }
    uint16_t at = 0;
    for (uint16_t& s : start) at = static_cast<uint16_t>(at + std::exchange(s, at));
    std::array<uint16_t, kNC> order;
    for (int i = 0; i < n; ++i) {
      if (lengths[i] != 0) order[start[lengths[i]]++] = static_cast<uint16_t>(i);
    }
    // start[l] now ends length l's symbols (start[0] = 0: no symbol has length 0).
    size_t allocated = 1;
    size_t next = 0;
    unsigned length = 0;
    do {
      // Every slot waiting at this depth becomes a pair of children, if the array has room.
      if (allocated + (allocated - next) * 2 <= nodes_.size()) {
        for (const size_t end = allocated; next < end; ++next, allocated += 2) {
          nodes_[next] = static_cast<uint16_t>(allocated);
        }
      }
      ++length;
      for (uint16_t k = start[length - 1]; k < start[length]; ++k) {
        nodes_[next < allocated ? next++ : 0] = static_cast<uint16_t>(kLeaf | order[k]);
      }
    } while (length < longest);
    index();
  }

  [[gnu::always_inline]] int decode(BitReader& br) const {
    const uint32_t e = table_[br.peek(bits_)];
    if (e & kTableLeaf) {
      br.bits(static_cast<int>((e >> 16) & 0xFF));
      return static_cast<int>(e & 0xFFFF);
    }
    return walk(br, e);
  }

 private:
  static constexpr uint32_t kLeaf = 0x8000;
  static constexpr uint32_t kTableLeaf = 0x80000000u;

  // A code longer than the table: bit by bit from the node the table reached.
  [[gnu::noinline]] int walk(BitReader& br, uint32_t node) const {
    br.bits(bits_);
    while (!(node & kLeaf)) {
      if (br.failed()) return 0;
      const uint32_t bit = br.peek(1);
      br.bits(1);
      node = nodes_[node + bit];
    }
    return static_cast<int>(node & ~kLeaf);
  }

  void index() { fill(nodes_[0], 0, 0); }

  void fill(uint32_t node, int depth, uint32_t prefix) {
    if (node & kLeaf) {
      const int free = bits_ - depth;
      const uint32_t entry =
          kTableLeaf | (static_cast<uint32_t>(depth) << 16) | (node & ~kLeaf & 0xFFFF);
      std::fill_n(table_.get() + (static_cast<std::ptrdiff_t>(prefix) << free), size_t{1} << free,
                  entry);
    } else if (depth == bits_) {
      table_[prefix] = node;
    } else {
      fill(nodes_[node], depth + 1, prefix << 1);
      fill(nodes_[node + 1], depth + 1, (prefix << 1) | 1);
    }
  }

  std::vector<uint16_t> nodes_;
  int bits_;
  // Leaf: flag | length << 16 | symbol; else the node reached. Every entry is written by
  // index() before a lookup.
  std::unique_ptr<uint32_t[]> table_;
};

}  // namespace

struct LhDecoder::State {
  State(const Method& m, const ByteSource& in, int64_t offset, int64_t size)
      : br(in, offset, size),
        history(size_t{1} << m.historyBits),
        offsetBits(m.offsetBits),
        maxOffsetCodes(m.historyBits) {}

  BitReader br;
  size_t history;
  int offsetBits;
  int maxOffsetCodes;
  // The code-length codes and the offset codes share one tree in liblhasa: what one table
  // leaves over, the other finds.
  CodeTree tp{kMaxTempCodes, 8};
  CodeTree c{kNC, 12};
  std::array<uint8_t, kNC> lengths{};

  // A code length: three bits, 7 and more as 111 followed by ones and a zero.
  uint8_t readLength() {
    uint32_t n = br.field(3);
    if (n == 7) {
      while (br.field(1) == 1) ++n;
    }
    return static_cast<uint8_t>(n);
  }

  void readTempTable() {
    int n = static_cast<int>(br.field(kTBits));
    if (n == 0) return tp.setSingle(br.field(kTBits));
    n = std::min(n, kMaxTempCodes);
    for (int i = 0; i < n; ++i) {
      lengths[static_cast<size_t>(i)] = readLength();
      if (i == 2) {
        // Up to three more codes of no length.
        for (uint32_t zeros = br.field(2); zeros > 0; --zeros)
          lengths[static_cast<size_t>(++i)] = 0;
      }
    }
    tp.build(lengths.data(), n);
  }

  void readCodeTable() {
    int n = static_cast<int>(br.field(kCBits));
    if (n == 0) return c.setSingle(br.field(kCBits));
    n = std::min(n, kNC);
    for (int i = 0; i < n && !br.failed();) {
      const int k = tp.decode(br);
      if (k > 2) {
        lengths[static_cast<size_t>(i++)] = static_cast<uint8_t>(k - 2);
        continue;
      }
      const uint32_t run = k == 0 ? 1 : k == 1 ? br.field(4) + 3 : br.field(kCBits) + 20;
      for (uint32_t j = 0; j < run && i < n; ++j) lengths[static_cast<size_t>(i++)] = 0;
    }
    c.build(lengths.data(), n);
  }

  void readOffsetTable() {
    int n = static_cast<int>(br.field(offsetBits));
    if (n == 0) return tp.setSingle(br.field(offsetBits));
    n = std::min(n, maxOffsetCodes);
    for (int i = 0; i < n; ++i) lengths[static_cast<size_t>(i)] = readLength();
    tp.build(lengths.data(), n);
  }

  // False when the input ran out.
  bool readBlockTables() {
    readTempTable();
    if (!br.failed()) readCodeTable();
    if (!br.failed()) readOffsetTable();
    return !br.failed();
  }
};

bool LhDecoder::decodes(const char* method) {
  Method m{};
  return methodOf(method, m);
}

LhDecoder::LhDecoder(const char* method, const ByteSource& in, int64_t offset,
                     int64_t compressedSize) {
  Method m{};
  if (!methodOf(method, m)) m = {14, 4};
  s_ = std::make_unique<State>(m, in, offset, compressedSize);
}

LhDecoder::~LhDecoder() = default;

bool LhDecoder::decode(uint64_t length, const Sink& sink) {
  State& s = *s_;
  BitReader& br = s.br;
  const size_t ring = s.history;
  const size_t maxChunk = static_cast<size_t>(std::min<uint64_t>(length, kOutChunk));
  // The history kept (the last `ring` bytes at most), then the bytes decoded since the last
  // flush. Before the first byte the history is spaces, as in every LHA decoder: a distance
  // further back than the bytes decoded gives spaces. The buffer starts small and grows with
  // the output: a header can claim any length, and most damaged data ends after a few bytes.
  std::unique_ptr<uint8_t[]> buf;
  size_t capacity = 0;
  size_t kept = 0;
  size_t chunk = std::min(maxChunk, kFirstChunk);
  size_t pos = 0;
  size_t limit = 0;
  uint64_t done = 0;
  uint32_t blockLeft = 0;

  auto reserve = [&] {
    limit = kept + chunk;
    if (limit + kSlack <= capacity) return;
    auto bigger = std::make_unique_for_overwrite<uint8_t[]>(limit + kSlack);
    if (kept > 0) std::memcpy(bigger.get(), buf.get(), kept);
    buf = std::move(bigger);
    capacity = limit + kSlack;
  };
  auto flush = [&] {
    sink(buf.get() + kept, pos - kept);
    kept = std::min(pos, ring);
    std::memmove(buf.get(), buf.get() + pos - kept, kept);
    pos = kept;
  };
  reserve();

  while (done < length) {
    if (blockLeft == 0) {
      if (br.failed()) return false;
      blockLeft = br.field(16);
      if (!s.readBlockTables()) return false;
      continue;
    }
    --blockLeft;
    const int c = s.c.decode(br);
    uint8_t* const base = buf.get();
    if (c < 256) {
      base[pos++] = static_cast<uint8_t>(c);
      ++done;
    } else {
      const int slot = s.tp.decode(br);
      uint32_t back = static_cast<uint32_t>(slot);
      if (slot > 1) back = (1u << (slot - 1)) + br.field(slot - 1);
      // Distances wrap around the history, as in liblhasa's ring buffer.
      const size_t dist = (back & (ring - 1)) + 1;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(c - 253, length - done));
      uint8_t* d = base + pos;
      if (dist > pos) {
        for (size_t k = 0; k < n; ++k) d[k] = pos + k >= dist ? base[pos + k - dist] : ' ';
      } else if (const uint8_t* from = d - dist; dist >= 8) {
        for (size_t k = 0; k < n; k += 8) std::memcpy(d + k, from + k, 8);
      } else {
        for (size_t k = 0; k < n; ++k) d[k] = from[k];
      }
      pos += n;
      done += n;
    }
    if (pos >= limit) {
      if (br.failed()) return false;
      flush();
      chunk = std::min(chunk * 2, maxChunk);
      reserve();
    }
  }
  if (pos > kept) sink(buf.get() + kept, pos - kept);
  return !br.failed();
}

}  // namespace lha::detail
