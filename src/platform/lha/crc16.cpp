#include "lha/crc16.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lha::detail {
namespace {

static_assert(std::endian::native == std::endian::little);

using Table = std::array<std::array<uint16_t, 256>, 8>;

constexpr Table makeTables() {
  Table t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[0][b] = static_cast<uint16_t>(c);
  }
  // t[k][b]: byte b followed by k zero bytes.
  for (int k = 1; k < 8; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned prev = t[k - 1][b];
      t[k][b] = static_cast<uint16_t>((prev >> 8) ^ t[0][prev & 0xFF]);
    }
  }
  return t;
}

constexpr Table kTables = makeTables();

uint16_t tableCrc(uint32_t crc, const uint8_t* p, size_t n) {
  while (n >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    v ^= crc;
    crc = kTables[7][v & 0xFF] ^ kTables[6][(v >> 8) & 0xFF] ^ kTables[5][(v >> 16) & 0xFF] ^
          kTables[4][(v >> 24) & 0xFF] ^ kTables[3][(v >> 32) & 0xFF] ^
          kTables[2][(v >> 40) & 0xFF] ^ kTables[1][(v >> 48) & 0xFF] ^ kTables[0][v >> 56];
    p += 8;
    n -= 8;
  }
  while (n--) crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xFF];
  return static_cast<uint16_t>(crc);
}

#if defined(__x86_64__)

// x^k mod P for P = x^16 + x^15 + x^2 + 1, as the 64-bit bit-reflected operand of a
// carry-less multiply (the coefficient of x^d in bit 63 - d).
constexpr uint64_t foldConstant(int k) {
  uint32_t r = 1;
  for (int i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x18005;
  }
  uint64_t reflected = 0;
  for (int d = 0; d < 16; ++d) {
    if (r & (1u << d)) reflected |= uint64_t{1} << (63 - d);
  }
  return reflected;
}

// Folding by n bits: the high-degree half of the accumulator (its low 64 bits) times
// x^(n+64) and the other half times x^n; a reflected carry-less product comes out
// multiplied by x, hence the one less.
constexpr uint64_t kFold128Lo = foldConstant(128 + 64 - 1);
constexpr uint64_t kFold128Hi = foldConstant(128 - 1);
constexpr uint64_t kFold512Lo = foldConstant(512 + 64 - 1);
constexpr uint64_t kFold512Hi = foldConstant(512 - 1);

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Folds 64-byte strides into four accumulators, those into one, and lets the table finish:
// the CRC of the folded 16 bytes is the CRC of everything folded into them.
__attribute__((target("pclmul,sse2"))) uint16_t foldingCrc(uint16_t crc, const uint8_t* p,
                                                           size_t n) {
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(crc));
  __m128i x1 = load(p + 16);
  __m128i x2 = load(p + 32);
  __m128i x3 = load(p + 48);
  p += 64;
  n -= 64;
  const __m128i k512 =
      _mm_set_epi64x(static_cast<long long>(kFold512Hi), static_cast<long long>(kFold512Lo));
  while (n >= 64) {
    x0 = _mm_xor_si128(fold(x0, k512), load(p));
    x1 = _mm_xor_si128(fold(x1, k512), load(p + 16));
    x2 = _mm_xor_si128(fold(x2, k512), load(p + 32));
    x3 = _mm_xor_si128(fold(x3, k512), load(p + 48));
    p += 64;
    n -= 64;
  }
  const __m128i k128 =
      _mm_set_epi64x(static_cast<long long>(kFold128Hi), static_cast<long long>(kFold128Lo));
  __m128i x = _mm_xor_si128(fold(x0, k128), x1);
  x = _mm_xor_si128(fold(x, k128), x2);
  x = _mm_xor_si128(fold(x, k128), x3);
  while (n >= 16) {
    x = _mm_xor_si128(fold(x, k128), load(p));
    p += 16;
    n -= 16;
  }
  alignas(16) uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
  return tableCrc(tableCrc(0, folded, 16), p, n);
}

#endif

}  // namespace

void Crc16::update(const uint8_t* p, size_t n) {
#if defined(__x86_64__)
  if (n >= 64 && __builtin_cpu_supports("pclmul")) {
    crc_ = foldingCrc(crc_, p, n);
    return;
  }
#endif
  crc_ = tableCrc(crc_, p, n);
}

}  // namespace lha::detail
