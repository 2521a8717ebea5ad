#include "lha/lh5_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>
#include <utility>
#include <vector>

namespace lha::detail {
namespace {

// The -lh5- format.
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // literals and match lengths
constexpr int kNT = 19;                               // code-length codes
constexpr int kNP = 14;                               // position slots of an 8 KiB window
constexpr int kCBits = 9;
constexpr int kTBits = 5;
constexpr int kPBits = 4;
constexpr int kMaxCodeBits = 16;
// One less than the decoder's ring, so that no decoder has to read the byte it is writing.
constexpr uint32_t kMaxDist = (1u << 13) - 1;

// Search effort. The window is a quarter of deflate's, so chains are short anyway; tables
// and text repeat at distances that a chain of gzip -6's length often does not reach.
constexpr uint32_t kWindow = 1u << 13;
constexpr uint32_t kWindowMask = kWindow - 1;
constexpr int kHashBits = 15;
constexpr int kMaxChain = 256;
constexpr int kGoodLength = 32;     // a match this long already: search a quarter as far
constexpr int kMaxLazy = 64;        // a match this long is taken without looking one byte on
constexpr int kWeighedLength = 4;   // matches up to this long are weighed against literals
constexpr uint32_t kTooFar = 4096;  // until costs are known: a 3-byte match further back

constexpr size_t kBufferSize = 1u << 18;  // window + look-ahead + room to read ahead
constexpr size_t kSlack = 8;              // word-wise comparisons never leave the buffer
constexpr int kPendingCodes = 65535;      // codes held for blocks (the format's most per block)
constexpr int kMinBlockCodes = 512;       // blocks are not cut smaller
constexpr int kParts = 8;                 // a run of codes may be cut after each eighth
constexpr size_t kOutChunk = 1u << 16;

static_assert(std::endian::native == std::endian::little);  // matchLength's byte order

int bitLength(uint32_t v) { return v == 0 ? 0 : 32 - std::countl_zero(v); }

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

uint32_t hash3(const uint8_t* p) {
  return ((load32(p) & 0xFFFFFFu) * 2654435761u) >> (32 - kHashBits);
}

// Length of the common prefix of a and b, at most max; both have max bytes readable.
int matchLength(const uint8_t* a, const uint8_t* b, int max) {
  int n = 0;
  while (n + 8 <= max) {
    const uint64_t x = load64(a + n) ^ load64(b + n);
    if (x != 0) return n + std::countr_zero(x) / 8;
    n += 8;
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

// Huffman code lengths of at most 16 bits for the symbols of non-zero frequency, and their
// canonical codes (in symbol order within each length, as the decoders rebuild them).
// Returns the symbol when fewer than two are used (the format then sends it alone), else -1.
int buildTree(const uint32_t* freq, int n, uint8_t* len, uint16_t* code) {
  std::fill(len, len + n, 0);
  std::fill(code, code + n, 0);
  std::array<int, kNC> syms{};
  int m = 0;
  for (int i = 0; i < n; ++i) {
    if (freq[i] != 0) syms[m++] = i;
  }
  if (m == 0) return 0;
  if (m == 1) return syms[0];

  // Leaves by ascending frequency; the two-queue method then builds the tree.
  std::stable_sort(syms.begin(), syms.begin() + m, [&](int a, int b) { return freq[a] < freq[b]; });
  std::array<uint64_t, 2 * kNC> weight{};
  std::array<int, 2 * kNC> parent{};
  for (int i = 0; i < m; ++i) weight[i] = freq[syms[i]];
  int leaf = 0, inner = m, next = m;
  auto take = [&]() {
    if (leaf < m && (inner >= next || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  while (next < 2 * m - 1) {
    const int a = take();
    const int b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
    ++next;
  }
  std::array<int, 2 * kNC> depth{};
  const int root = 2 * m - 2;
  depth[root] = 0;
  for (int i = root - 1; i >= 0; --i) depth[i] = depth[parent[i]] + 1;

  // Lengths per depth, the deepest ones pulled up to 16 bits and the Kraft sum restored.
  std::array<int, kMaxCodeBits + 2> count{};
  for (int i = 0; i < m; ++i) ++count[std::min(depth[i], kMaxCodeBits)];
  uint32_t kraft = 0;
  for (int b = 1; b <= kMaxCodeBits; ++b)
    kraft += static_cast<uint32_t>(count[b]) << (kMaxCodeBits - b);
  while (kraft > (1u << kMaxCodeBits)) {
    --count[kMaxCodeBits];
    for (int b = kMaxCodeBits - 1; b > 0; --b) {
      if (count[b] != 0) {
        --count[b];
        count[b + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The least frequent symbols get the longest codes.
  int s = 0;
  for (int b = kMaxCodeBits; b > 0; --b) {
    for (int k = 0; k < count[b]; ++k) len[syms[s++]] = static_cast<uint8_t>(b);
  }

  std::array<uint16_t, kMaxCodeBits + 2> start{};
  for (int b = 1; b <= kMaxCodeBits; ++b) {
    start[b + 1] = static_cast<uint16_t>((start[b] + count[b]) << 1);
  }
  for (int i = 0; i < n; ++i) {
    if (len[i] != 0) code[i] = start[len[i]]++;
  }
  return -1;
}

// How often each literal or match length, and each position slot, occurs in a run of codes.
struct Stats {
  std::array<uint32_t, kNC> c{};
  std::array<uint32_t, kNP> p{};

  void add(uint16_t code, uint16_t position) {
    ++c[code];
    if (code >= 256) ++p[bitLength(position)];
  }
  Stats& operator+=(const Stats& o) {
    for (int i = 0; i < kNC; ++i) c[i] += o.c[i];
    for (int i = 0; i < kNP; ++i) p[i] += o.p[i];
    return *this;
  }
  Stats operator-(const Stats& o) const {
    Stats r = *this;
    for (int i = 0; i < kNC; ++i) r.c[i] -= o.c[i];
    for (int i = 0; i < kNP; ++i) r.p[i] -= o.p[i];
    return r;
  }
};

// Estimated bits of each code (a position slot with its extra bits), from the codes coded
// last; a code not seen there counts as seen once.
struct Costs {
  bool known = false;
  std::array<float, kNC> c{};
  std::array<float, kNP> p{};

  void learn(const Stats& st) {
    const double cTotal = std::accumulate(st.c.begin(), st.c.end(), 0.0) + kNC;
    const double pTotal = std::accumulate(st.p.begin(), st.p.end(), 0.0) + kNP;
    for (int i = 0; i < kNC; ++i) c[i] = static_cast<float>(std::log2(cTotal / (st.c[i] + 1.0)));
    for (int i = 0; i < kNP; ++i) {
      p[i] = static_cast<float>(std::log2(pTotal / (st.p[i] + 1.0)) + std::max(i - 1, 0));
    }
    known = true;
  }
};

int usedLength(const uint8_t* len, int n) {
  while (n > 0 && len[n - 1] == 0) --n;
  return n;
}

// The code lengths of the T or P table as the format sends them: 3 bits up to 6, longer
// ones as 111 and a unary rest; after the `special`-th, a 2-bit count of zeros.
template <typename Put>
void writePtLen(Put&& put, const uint8_t* len, int n, int nbits, int special) {
  n = usedLength(len, n);
  put(static_cast<uint32_t>(n), nbits);
  int i = 0;
  while (i < n) {
    const int k = len[i++];
    if (k <= 6) {
      put(static_cast<uint32_t>(k), 3);
    } else {
      put((1u << (k - 3)) - 2, k - 3);  // 111, then k-7 ones, then a zero
    }
    if (i == special) {
      int j = i;
      while (j < 6 && j < n && len[j] == 0) ++j;
      put(static_cast<uint32_t>(j - i), 2);
      i = j;
    }
  }
}

// The C table's code lengths as codes of the T table: f(symbol, extra, extraBits) for each,
// a length k as k + 2, runs of zeros as 0 (one or two), 1 (3 to 18) or 2 (20 and more).
template <typename F>
void forEachCLenCode(const uint8_t* cLen, F&& f) {
  const int n = usedLength(cLen, kNC);
  int i = 0;
  while (i < n) {
    const int k = cLen[i++];
    if (k != 0) {
      f(k + 2, 0u, 0);
      continue;
    }
    int run = 1;
    while (i < n && cLen[i] == 0) ++i, ++run;
    if (run <= 2) {
      for (int r = 0; r < run; ++r) f(0, 0u, 0);
    } else if (run <= 18) {
      f(1, static_cast<uint32_t>(run - 3), 4);
    } else if (run == 19) {
      f(0, 0u, 0);
      f(1, 15u, 4);
    } else {
      f(2, static_cast<uint32_t>(run - 20), kCBits);
    }
  }
}

// The Huffman tables of one block, and how they are sent.
struct Tables {
  std::array<uint8_t, kNC> cLen;
  std::array<uint16_t, kNC> cCode;
  std::array<uint8_t, kNT> tLen;
  std::array<uint16_t, kNT> tCode;
  std::array<uint8_t, kNP> pLen;
  std::array<uint16_t, kNP> pCode;
  int cRoot = 0;  // the only symbol of a table that has one, else -1
  int tRoot = 0;
  int pRoot = 0;

  explicit Tables(const Stats& st) {
    cRoot = buildTree(st.c.data(), kNC, cLen.data(), cCode.data());
    std::array<uint32_t, kNT> tFreq{};
    if (cRoot < 0) forEachCLenCode(cLen.data(), [&](int t, uint32_t, int) { ++tFreq[t]; });
    tRoot = buildTree(tFreq.data(), kNT, tLen.data(), tCode.data());
    pRoot = buildTree(st.p.data(), kNP, pLen.data(), pCode.data());
  }

  template <typename Put>
  void send(Put&& put) const {
    if (cRoot < 0) {
      if (tRoot < 0) {
        writePtLen(put, tLen.data(), kNT, kTBits, 3);
      } else {
        put(0, kTBits);
        put(static_cast<uint32_t>(tRoot), kTBits);
      }
      put(static_cast<uint32_t>(usedLength(cLen.data(), kNC)), kCBits);
      forEachCLenCode(cLen.data(), [&](int t, uint32_t extra, int extraBits) {
        put(tCode[t], tLen[t]);
        if (extraBits > 0) put(extra, extraBits);
      });
    } else {
      put(0, kTBits);
      put(0, kTBits);
      put(0, kCBits);
      put(static_cast<uint32_t>(cRoot), kCBits);
    }
    if (pRoot < 0) {
      writePtLen(put, pLen.data(), kNP, kPBits, -1);
    } else {
      put(0, kPBits);
      put(static_cast<uint32_t>(pRoot), kPBits);
    }
  }

  // The bits of a block of these codes: its count, the tables and the codes, without the
  // positions' extra bits (the same however the codes are cut into blocks).
  uint64_t bits(const Stats& st) const {
    uint64_t n = 16;
    send([&](uint32_t, int b) { n += static_cast<uint64_t>(b); });
    for (int i = 0; i < kNC; ++i) n += uint64_t{st.c[i]} * cLen[i];
    for (int i = 0; i < kNP; ++i) n += uint64_t{st.p[i]} * pLen[i];
    return n;
  }
};

}  // namespace

struct Lh5Encoder::State {
  Sink sink;

  // Input: buf[0] is stream position base; pos is the next byte to code, end the first
  // byte not yet read.
  std::vector<uint8_t> buf = std::vector<uint8_t>(kBufferSize + kSlack);
  uint64_t base = 0;
  size_t pos = 0;
  size_t end = 0;

  // Hash chains over stream positions + 1 (0: none). The writer never passes 4 GiB.
  std::vector<uint32_t> head = std::vector<uint32_t>(size_t{1} << kHashBits);
  std::vector<uint32_t> prev = std::vector<uint32_t>(kWindow);

  // A match (or a literal when len < kMinMatch) found at pos - 1, held back to see whether
  // pos starts a longer one.
  bool pending = false;
  int pendLen = 0;
  uint32_t pendDist = 0;

  // The codes collected for the next blocks: a literal or a match length in codeC, a
  // match's distance - 1 in codeP.
  std::vector<uint16_t> codeC = std::vector<uint16_t>(kPendingCodes);
  std::vector<uint16_t> codeP = std::vector<uint16_t>(kPendingCodes);
  int codes = 0;
  uint32_t lastDist = 0;  // of the last match
  Costs costs;            // of the codes coded last

  // Bits, most significant first.
  uint64_t acc = 0;
  int accBits = 0;
  std::vector<uint8_t> out = std::vector<uint8_t>(kOutChunk + 16);
  size_t outLen = 0;
  uint64_t written = 0;

  void put(uint32_t value, int bits) {
    acc = (acc << bits) | value;
    accBits += bits;
    if (accBits >= 32) {
      accBits -= 32;
      const uint32_t w = static_cast<uint32_t>(acc >> accBits);
      out[outLen] = static_cast<uint8_t>(w >> 24);
      out[outLen + 1] = static_cast<uint8_t>(w >> 16);
      out[outLen + 2] = static_cast<uint8_t>(w >> 8);
      out[outLen + 3] = static_cast<uint8_t>(w);
      outLen += 4;
      if (outLen >= kOutChunk) flushOut();
    }
  }

  void flushOut() {
    if (outLen == 0) return;
    sink(out.data(), outLen);
    written += outLen;
    outLen = 0;
  }

  void flushBits() {
    while (accBits >= 8) {
      accBits -= 8;
      out[outLen++] = static_cast<uint8_t>(acc >> accBits);
    }
    if (accBits > 0) {
      out[outLen++] = static_cast<uint8_t>(acc << (8 - accBits));
      accBits = 0;
    }
    acc = 0;
    flushOut();
  }

  // Adds position p to its chain and returns the chain's previous head.
  uint32_t insert(size_t p) {
    const uint32_t h = hash3(&buf[p]);
    const uint32_t old = head[h];
    const uint32_t g = static_cast<uint32_t>(base + p);
    prev[g & kWindowMask] = old;
    head[h] = g + 1;
    return old;
  }

  // The longest match for p longer than best: at the distance of the last match first (the
  // rows of a table repeat at one distance), then along the chain from cand; len 0 when
  // there is none or it costs more than its bytes as literals.
  void findMatch(size_t p, uint32_t cand, int best, int& len, uint32_t& dist) const {
    len = 0;
    const int maxLen = static_cast<int>(std::min<size_t>(kMaxMatch, end - p));
    if (maxLen <= best) return;
    int chain = best >= kGoodLength ? kMaxChain / 4 : kMaxChain;
    const uint32_t g = static_cast<uint32_t>(base + p);
    const uint8_t* scan = &buf[p];
    // True when the match at d cannot be beaten.
    auto take = [&](uint32_t d) {
      const int l = matchLength(scan - d, scan, maxLen);
      if (l <= best) return false;
      best = len = l;
      dist = d;
      return l == maxLen;
    };
    if (lastDist != 0 && lastDist <= g && take(lastDist)) cand = 0;
    while (cand != 0) {
      const uint32_t c = cand - 1;
      const uint32_t d = g - c;
      if (d > kMaxDist) break;
      const uint8_t* m = scan - d;
      if (m[best] == scan[best] && m[0] == scan[0] && m[1] == scan[1] && m[2] == scan[2] &&
          take(d)) {
        break;
      }
      if (--chain == 0) break;
      cand = prev[c & kWindowMask];
    }
    if (len != 0 && !worthIt(scan, len, dist)) len = 0;
  }

  bool worthIt(const uint8_t* scan, int len, uint32_t dist) const {
    if (len > kWeighedLength) return true;
    if (!costs.known) return len > kMinMatch || dist <= kTooFar;
    float literals = 0;
    for (int i = 0; i < len; ++i) literals += costs.c[scan[i]];
    return costs.c[256 + len - kMinMatch] + costs.p[bitLength(dist - 1)] < literals;
  }

  void literal(uint8_t c) {
    codeC[codes] = c;
    if (++codes == kPendingCodes) flushCodes();
  }

  void match(int len, uint32_t dist) {
    const uint16_t c = static_cast<uint16_t>(256 + len - kMinMatch);
    codeC[codes] = c;
    codeP[codes] = static_cast<uint16_t>(dist - 1);
    lastDist = dist;
    if (++codes == kPendingCodes) flushCodes();
  }

  // Codes every position before limit.
  void code(size_t limit) {
    while (pos < limit) {
      const uint32_t cand = pos + kMinMatch <= end ? insert(pos) : 0;
      int len = 0;
      uint32_t dist = 0;
      if (cand != 0 && !(pending && pendLen >= kMaxLazy)) {
        findMatch(pos, cand, pending ? std::max(pendLen, kMinMatch - 1) : kMinMatch - 1, len, dist);
      }
      if (pending) {
        if (pendLen >= kMinMatch && len <= pendLen) {
          match(pendLen, pendDist);
          const size_t stop = pos - 1 + static_cast<size_t>(pendLen);
          for (size_t q = pos + 1; q < stop; ++q) {
            if (q + kMinMatch <= end) insert(q);
          }
          pos = stop;
          pending = false;
          continue;
        }
        literal(buf[pos - 1]);
      }
      pending = true;
      pendLen = len;
      pendDist = dist;
      ++pos;
    }
  }

  void codePending() {
    if (!pending) return;
    if (pendLen >= kMinMatch) {
      match(pendLen, pendDist);
      pos = pos - 1 + static_cast<size_t>(pendLen);
    } else {
      literal(buf[pos - 1]);
    }
    pending = false;
  }

  // Keeps the last window before pos and makes room behind it.
  void slide() {
    if (pos <= kWindow) return;
    const size_t drop = pos - kWindow;
    std::memmove(buf.data(), buf.data() + drop, end - drop);
    base += drop;
    pos -= drop;
    end -= drop;
  }

  // Codes the collected codes as blocks, cut where separate tables cost fewer bits than one
  // (where the data changes its character: literals before long repeats, another table).
  void flushCodes() {
    if (codes == 0) return;
    costs.learn(statsOf(0, codes));
    std::vector<std::pair<int, int>> runs{{0, codes}};  // the next one last
    Stats whole;
    while (!runs.empty()) {
      const auto [from, to] = runs.back();
      runs.pop_back();
      const int cut = bestCut(from, to, whole);
      if (cut < 0) {
        encodeBlock(from, to, whole);
      } else {
        runs.push_back({cut, to});
        runs.push_back({from, cut});
      }
    }
    codes = 0;
  }

  Stats statsOf(int from, int to) const {
    Stats st;
    for (int i = from; i < to; ++i) st.add(codeC[i], codeP[i]);
    return st;
  }

  // The best of a few places to cut [from, to) at, if two blocks cost fewer bits than one,
  // else -1; whole gets the statistics of all of it.
  int bestCut(int from, int to, Stats& whole) const {
    if (to - from < 2 * kMinBlockCodes) {
      whole = statsOf(from, to);
      return -1;
    }
    std::array<int, kParts + 1> at{};
    std::vector<Stats> part(kParts);
    for (int k = 0; k <= kParts; ++k) at[k] = from + (to - from) * k / kParts;
    whole = Stats();
    for (int k = 0; k < kParts; ++k) {
      part[k] = statsOf(at[k], at[k + 1]);
      whole += part[k];
    }
    uint64_t best = Tables(whole).bits(whole);
    int cut = -1;
    Stats left;
    for (int k = 1; k < kParts; ++k) {
      left += part[k - 1];
      const Stats right = whole - left;
      const uint64_t bits = Tables(left).bits(left) + Tables(right).bits(right);
      if (bits < best) {
        best = bits;
        cut = at[k];
      }
    }
    return cut;
  }

  void encodeBlock(int from, int to, const Stats& st) {
    if (from == to) return;
    const Tables t(st);
    put(static_cast<uint32_t>(to - from), 16);
    t.send([this](uint32_t v, int bits) { put(v, bits); });
    for (int i = from; i < to; ++i) {
      const uint16_t c = codeC[i];
      put(t.cCode[c], t.cLen[c]);
      if (c >= 256) {
        const uint32_t p = codeP[i];
        const int slot = bitLength(p);
        put(t.pCode[slot], t.pLen[slot]);
        if (slot > 1) put(p & ((1u << (slot - 1)) - 1), slot - 1);
      }
    }
  }
};

Lh5Encoder::Lh5Encoder(Sink sink) : s_(std::make_unique<State>()) { s_->sink = std::move(sink); }

Lh5Encoder::~Lh5Encoder() = default;

void Lh5Encoder::write(const uint8_t* data, size_t size) {
  State& s = *s_;
  while (size > 0) {
    if (s.end == kBufferSize) s.slide();
    const size_t n = std::min(size, kBufferSize - s.end);
    std::memcpy(&s.buf[s.end], data, n);
    s.end += n;
    data += n;
    size -= n;
    if (s.end > static_cast<size_t>(kMaxMatch)) s.code(s.end - kMaxMatch);
  }
}

void Lh5Encoder::endBlock() {
  s_->flushCodes();
  s_->flushOut();
}

void Lh5Encoder::finish() {
  State& s = *s_;
  s.code(s.end);
  s.codePending();
  s.flushCodes();
  s.flushBits();
}

namespace {

// The probe estimates a piece as its bytes coded by their frequencies alone, with repeats of
// 8 bytes or more as free. Random bytes come out a fraction of a percent under 8 bits a byte
// (less after the small-sample correction), so a saving of 1% is well clear of them, and
// data that saves less is hardly worth its coding time.
constexpr size_t kProbePiece = size_t{1} << 16;
constexpr size_t kProbeMinPiece = size_t{1} << 12;  // fewer bytes tell too little
constexpr double kProbeSaving = 0.01;
constexpr int kProbeHashBits = 12;

double entropyBits(const std::array<uint32_t, 256>& count, size_t n) {
  double sum = 0;
  int seen = 0;
  for (const uint32_t c : count) {
    if (c == 0) continue;
    sum += c * std::log2(static_cast<double>(c));
    ++seen;
  }
  const double h = std::log2(static_cast<double>(n)) - sum / static_cast<double>(n);
  // The plain estimate falls short of the true entropy by about this much.
  return h + (seen - 1) / (2.0 * static_cast<double>(n) * std::numbers::ln2);
}

// A place remembered for the repeats: its 8 bytes, and where it is (+ 1; 0 for none).
struct Seen {
  uint64_t bytes = 0;
  uint32_t at = 0;
};

// Bytes of the piece that repeat, 8 or more at a time, what came within the window before.
// Every eighth place is remembered and every third looked up: whatever the distance, a
// repeat of 31 bytes or more has a looked-up place whose earlier copy was remembered, and
// random data, the probe's usual input, costs a third of the lookups. A repeat found is
// followed back to where it starts. The bytes are kept beside their place, so that random
// data, whose places never match, takes no unpredictable branch.
size_t repeatedBytes(const uint8_t* p, size_t n, std::vector<Seen>& table) {
  std::fill(table.begin(), table.end(), Seen());
  auto slot = [&](uint64_t v) -> Seen& {
    return table[(v * 0x9E3779B97F4A7C15ull) >> (64 - kProbeHashBits)];
  };
  size_t covered = 0;
  size_t q = 0;
  size_t remembered = 0;  // the next place to remember
  size_t end = 0;         // of the last repeat found
  while (q + 8 <= n) {
    for (; remembered < q; remembered += 8) {
      const uint64_t w = load64(p + remembered);
      slot(w) = {w, static_cast<uint32_t>(remembered + 1)};
    }
    const uint64_t v = load64(p + q);
    const Seen& e = slot(v);
    if (e.bytes == v && e.at != 0 && q - (e.at - 1) <= kMaxDist) [[unlikely]] {
      size_t from = e.at - 1;
      size_t start = q;
      while (start > end && from > 0 && p[start - 1] == p[from - 1]) {
        --start;
        --from;
      }
      const int len = 8 + matchLength(p + e.at - 1 + 8, p + q + 8,
                                      static_cast<int>(std::min<size_t>(kMaxMatch, n - q) - 8));
      q += static_cast<size_t>(len);
      covered += q - start;
      end = q;
      remembered = (q + 7) / 8 * 8;
      q = (q + 2) / 3 * 3;
      continue;
    }
    q += 3;
  }
  return covered;
}

}  // namespace

bool looksCompressible(const uint8_t* data, size_t size) {
  std::vector<Seen> table(size_t{1} << kProbeHashBits);
  for (size_t at = 0; at + kProbeMinPiece <= size; at += kProbePiece) {
    const uint8_t* p = data + at;
    const size_t n = std::min(kProbePiece, size - at);
    std::array<std::array<uint32_t, 256>, 4> counts{};
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      ++counts[0][p[i]];
      ++counts[1][p[i + 1]];
      ++counts[2][p[i + 2]];
      ++counts[3][p[i + 3]];
    }
    for (; i < n; ++i) ++counts[0][p[i]];
    for (int b = 0; b < 256; ++b) counts[0][b] += counts[1][b] + counts[2][b] + counts[3][b];
    const double literals = static_cast<double>(n - repeatedBytes(p, n, table));
    if (literals * entropyBits(counts[0], n) < (1 - kProbeSaving) * 8.0 * static_cast<double>(n)) {
      return true;
    }
  }
  return false;
}

uint64_t Lh5Encoder::bytesIn() const { return s_->base + s_->pos; }

uint64_t Lh5Encoder::bytesOut() const { return s_->written + s_->outLen; }

}  // namespace lha::detail
