// The -lh5- encoder against liblhasa's decoder, in memory: every shape of input that reaches
// a different corner of the format (literal-only blocks, matches at the longest length and
// the furthest distance, one-symbol tables, many blocks) must come back unchanged.

#include "lha/lh5_encoder.h"
#include "lha_test_util.h"

#include <lha_decoder.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using lha::detail::Lh5Encoder;
using lhatest::randomBytes;

QByteArray compress(const QByteArray& in, qsizetype chunk, qsizetype endBlockAt = -1) {
  QByteArray out;
  Lh5Encoder e(
      [&](const uint8_t* d, size_t n) { out.append(reinterpret_cast<const char*>(d), n); });
  for (qsizetype i = 0; i < in.size(); i += chunk) {
    const qsizetype n = std::min(chunk, in.size() - i);
    e.write(reinterpret_cast<const uint8_t*>(in.constData() + i), static_cast<size_t>(n));
    if (endBlockAt >= i && endBlockAt < i + n) e.endBlock();
  }
  e.finish();
  EXPECT_EQ(e.bytesIn(), static_cast<uint64_t>(in.size()));
  EXPECT_EQ(e.bytesOut(), static_cast<uint64_t>(out.size()));
  return out;
}

struct Source {
  const QByteArray* data;
  qsizetype pos = 0;
};

size_t readSource(void* buf, size_t len, void* user) {
  auto* s = static_cast<Source*>(user);
  const size_t n = std::min(len, static_cast<size_t>(s->data->size() - s->pos));
  std::memcpy(buf, s->data->constData() + s->pos, n);
  s->pos += static_cast<qsizetype>(n);
  return n;
}

QByteArray decompress(const QByteArray& packed, qsizetype length) {
  Source src{&packed};
  char method[] = "-lh5-";
  LHADecoder* d =
      lha_decoder_new(lha_decoder_for_name(method), readSource, &src, static_cast<size_t>(length));
  QByteArray out;
  uint8_t buf[4096];
  for (size_t n; (n = lha_decoder_read(d, buf, sizeof buf)) > 0;) {
    out.append(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(n));
  }
  lha_decoder_free(d);
  return out;
}

QByteArray repeated(const QByteArray& unit, qsizetype size) {
  QByteArray b;
  while (b.size() < size) b += unit;
  b.truncate(size);
  return b;
}

QByteArray twoSymbols(qsizetype size) {
  QByteArray b = randomBytes(size, 7);
  for (char& c : b) c = (c & 1) ? 'a' : 'b';
  return b;
}

struct Case {
  const char* what;
  QByteArray data;
  double maxRatio;  // compressed / original at most
};

TEST(Lh5Encoder, EveryShapeOfInputDecodesUnchanged) {
  const Case cases[] = {
      {"nothing", QByteArray(), 1},
      {"one byte", "x", 10},
      {"short text", "hello hello hello hello", 2},
      {"random (literal-only blocks)", randomBytes(200'000, 1), 1.01},
      {"zeros (256-byte matches at distance 1)", QByteArray(1 << 20, '\0'), 0.002},
      {"period 8191 (the furthest distance)", repeated(randomBytes(8191, 2), 60'000), 0.2},
      {"period 8192 (one beyond it)", repeated(randomBytes(8192, 3), 60'000), 1.01},
      {"two symbols", twoSymbols(300'000), 0.2},
      {"text over many blocks", lhatest::textLike(3 << 20, 4), 0.5},
      // A block of its own for the literals, then one-symbol tables: 10 bits per 256 bytes.
      {"literals, then rows repeating",
       randomBytes(1500, 5) + repeated(randomBytes(1500, 5), 1 << 20), 0.0068},
  };
  for (const Case& c : cases) {
    for (qsizetype chunk : {qsizetype{1} << 16, qsizetype{4093}}) {
      const QByteArray packed = compress(c.data, chunk);
      EXPECT_EQ(decompress(packed, c.data.size()), c.data) << c.what << ", chunk " << chunk;
      if (c.data.size() > 1000) {
        EXPECT_LE(packed.size(), c.maxRatio * c.data.size()) << c.what;
      }
    }
  }
}

TEST(Lh5Encoder, ByteByByteAndAnEarlyBlockEndDecodeUnchanged) {
  const QByteArray data = lhatest::textLike(70'000, 5) + randomBytes(5'000, 6);
  EXPECT_EQ(decompress(compress(data, 1), data.size()), data);
  for (qsizetype at : {qsizetype{0}, qsizetype{1000}, qsizetype{69'999}}) {
    EXPECT_EQ(decompress(compress(data, 997, at), data.size()), data) << at;
  }
}

}  // namespace

namespace {

// The writer stores a file whose first part does not compress only while this says no for
// the rest: random bytes of any length must not look compressible (each false alarm costs a
// whole compression), anything that would save must.
TEST(Lh5Encoder, OnlyRandomBytesLookIncompressible) {
  struct Probe {
    const char* what;
    QByteArray data;
    bool compressible;
  };
  const QByteArray block = randomBytes(1500, 25);
  // Random bytes where every 200th place starts 40 bytes copied from 1,001 bytes before: an
  // odd distance, a fifth of the piece.
  QByteArray copies = randomBytes(64 << 10, 26);
  for (qsizetype at = 2000; at + 40 <= copies.size(); at += 200) {
    for (qsizetype k = 0; k < 40; ++k) copies[at + k] = copies[at + k - 1001];
  }
  const Probe probes[] = {
      {"random, 1 MiB", randomBytes(1 << 20, 21), false},
      {"random, a piece and a short tail", randomBytes(70'000, 22), false},
      {"random, the shortest piece judged", randomBytes(4096, 23), false},
      {"text", lhatest::textLike(64 << 10, 24), true},
      {"text after random bytes", randomBytes(1 << 20, 21) + lhatest::textLike(8000, 24), true},
      {"a random block repeated", block.repeated(20), true},
      {"short copies at an odd distance", copies, true},
      {"zeros", QByteArray(20'000, '\0'), true},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(lha::detail::looksCompressible(reinterpret_cast<const uint8_t*>(p.data.constData()),
                                             static_cast<size_t>(p.data.size())),
              p.compressible)
        << p.what;
  }
}

}  // namespace
