// Files put into an archive by the writer come back byte for byte, with the header telling
// their size, CRC, time and method; data that does not compress is stored.

#include "lha/lha.h"
#include "lha_test_util.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace lhatest;

// Each round appends 3 MiB of text, 1 MiB of noise and 512 KiB of one byte value, with a new seed
// per round. One round is 4 718 592 bytes, so 20 000 000 needs five rounds (23 592 960 bytes)
// before the truncation.
QByteArray mixed(qsizetype size) {
  QByteArray b;
  for (uint32_t seed = 1; b.size() < size; ++seed) {
    b += textLike(3 << 20, seed);
    b += randomBytes(1 << 20, seed);
    b += QByteArray(512 << 10, static_cast<char>(seed));
  }
  b.truncate(size);
  return b;
}

// The compressed size must be at most maxRatio times the data size. A ratio of 0 for empty data
// requires a compressed size of 0.
struct Case {
  const char* what;
  QByteArray data;
  const char* method;
  double maxRatio;
};

TEST(LhaRoundTrip, GeneratedDataComesBackWithItsHeader) {
  // The time has an even number of seconds, which fits the two-second step of MS-DOS time, so the
  // extracted file's time can equal it exactly.
  const QDateTime modified(QDate(2024, 5, 15), QTime(10, 20, 30));
  const Case cases[] = {
      {"empty", QByteArray(), "-lh0-", 0},
      {"one byte", "Z", "-lh0-", 1},
      {"incompressible, past the trial", randomBytes(600 << 10, 11), "-lh0-", 1},
      {"incompressible, small", randomBytes(1000, 12), "-lh0-", 1},
      // A first part that does not compress decides nothing for the rest.
      {"incompressible past the trial, then text",
       randomBytes(300 << 10, 14) + textLike(700 << 10, 15), "-lh5-", 0.65},
      {"text between incompressible parts",
       randomBytes(1 << 20, 16) + textLike(256 << 10, 17) + randomBytes(1 << 20, 18), "-lh5-",
       0.97},
      {"a repeated incompressible block past the trial",
       randomBytes(300 << 10, 19) + randomBytes(4000, 20).repeated(100), "-lh5-", 0.5},
      {"highly repetitive", QByteArray("VQ単価").repeated(1 << 20), "-lh5-", 0.01},
      {"text", textLike(2 << 20, 13), "-lh5-", 0.5},
      {"20 MB of text, noise and runs", mixed(20'000'000), "-lh5-", 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString source = dir.filePath("data.bin");
    const QString archive = dir.filePath("a.lzh");
    writeFile(source, c.data, modified);
    lha::addFile(archive, source);

    const std::vector<lha::Entry> entries = lha::list(archive);
    ASSERT_EQ(entries.size(), 1u);
    const lha::Entry& e = entries[0];
    EXPECT_EQ(e.name, "data.bin");
    EXPECT_EQ(e.method, c.method);
    EXPECT_EQ(e.originalSize, static_cast<uint32_t>(c.data.size()));
    EXPECT_LE(e.compressedSize, c.maxRatio * c.data.size());
    EXPECT_EQ(e.crc, crc16(c.data));
    EXPECT_EQ(e.headerLevel, 2);
    EXPECT_EQ(e.attribute, 0x20);
    EXPECT_EQ(e.kind, lha::EntryKind::File);
    // The date is shifted into the high word to match the layout that dosTime returns.
    EXPECT_EQ((uint32_t{e.dosDate} << 16) | e.dosTime, dosTime(modified));
    EXPECT_NO_THROW(lha::check(archive, lha::CheckLevel::Data));

    const QString out = dir.filePath("out");
    EXPECT_EQ(lha::extract(archive, out), 1);
    EXPECT_TRUE(readFile(out + "/data.bin") == c.data);
    EXPECT_EQ(QFileInfo(out + "/data.bin").lastModified(), modified);
  }
}

}  // namespace
