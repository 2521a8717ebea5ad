// Headers of levels 0 to 3 as other tools write them: names in CP932 (also with '\' as the
// second byte of a character, and in capitals), MS-DOS times as stored, Unix times shown as
// local MS-DOS time, attributes.

#include "lha/lh5_encoder.h"
#include "lha/lha.h"
#include "lha_test_util.h"
#include "text/cp932.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace lhatest;

// Writes one entry for each of levels 1 to 3 and two at level 0, then checks both the listing and
// the extraction.
TEST(LhaLevels, EveryLevelReadsWithItsNameTimeAndAttribute) {
  QTemporaryDir dir;
  // This QDateTime is local time. dosTime converts back to local time, so the expected MS-DOS
  // fields stay at 2023-12-31 23:59:58 in any zone.
  const QDateTime unixTime(QDate(2023, 12, 31), QTime(23, 59, 58));
  struct Case {
    RawEntry raw;
    QString name;
    uint32_t dos;
  };
  std::vector<Case> cases;
  auto add = [&](int level, const QString& name, QByteArray dirBytes, uint32_t time,
                 uint8_t attribute, const QString& shown) {
    RawEntry e;
    e.level = level;
    e.name = text::toCp932(name);
    e.dir = dirBytes;
    // Lengths differ by level (1000, 1100, ... 1300), so a mix-up between entries would show in
    // the sizes.
    e.data = textLike(1000 + 100 * level, static_cast<uint32_t>(level));
    e.time = time;
    e.attribute = attribute;
    // Levels 0 and 1 store the MS-DOS value itself; levels 2 and 3 store Unix seconds, which are
    // shown converted to local MS-DOS time.
    const uint32_t dos = level <= 1 ? time : dosTime(QDateTime::fromSecsSinceEpoch(time));
    cases.push_back({e, shown, dos});
  };
  add(0, u"表.TXT"_qs, {}, 0x58AF6210, 0x21, u"表.TXT"_qs);
  add(0, u"VQSYS.MDB"_qs, {}, 0x4A210000, 0x20, u"VQSYS.MDB"_qs);
  // The level 1 name carries '\' as its separator and is shown with '/'.
  add(1, u"ソフト\\予定表.dat"_qs, {}, 0x3C210842, 0x01, u"ソフト/予定表.dat"_qs);
  // The directory goes in the 0x02 extension; the trailing 0xFF byte is read as the separator, as
  // the expected name shows.
  add(2, u"データ.mdb"_qs, text::toCp932(u"フォルダ"_qs) + '\xFF', unixTime.toSecsSinceEpoch(),
      0x20, u"フォルダ/データ.mdb"_qs);
  // Seven seconds later is 2024-01-01 00:00:05; dosTime stores 5 / 2 = 2 in the seconds field, so
  // the odd second is dropped.
  add(3, u"ＶＱ工事.txt"_qs, {}, unixTime.toSecsSinceEpoch() + 7, 0x20, u"ＶＱ工事.txt"_qs);

  std::vector<RawEntry> raws;
  for (const Case& c : cases) raws.push_back(c.raw);
  writeFile(dir.filePath("levels.lzh"), rawArchive(raws));

  const std::vector<lha::Entry> entries = lha::list(dir.filePath("levels.lzh"));
  ASSERT_EQ(entries.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const lha::Entry& e = entries[i];
    const Case& c = cases[i];
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.headerLevel, c.raw.level);
    EXPECT_EQ(e.method, "-lh0-");
    EXPECT_EQ(e.originalSize, static_cast<uint32_t>(c.raw.data.size()));
    // Entries are stored with -lh0-, so the compressed size equals the original size.
    EXPECT_EQ(e.compressedSize, static_cast<uint32_t>(c.raw.data.size()));
    EXPECT_EQ(e.crc, crc16(c.raw.data));
    EXPECT_EQ(e.attribute, c.raw.attribute);
    EXPECT_EQ(e.dosDate, c.dos >> 16);
    EXPECT_EQ(e.dosTime, c.dos & 0xFFFF);
    EXPECT_TRUE(e.safeName);
  }

  const QString out = dir.filePath("out");
  EXPECT_EQ(lha::extract(dir.filePath("levels.lzh"), out), static_cast<int>(cases.size()));
  for (const Case& c : cases) {
    // Files are expected directly under out, named by the part after the last '/'.
    const QString file = out + "/" + c.name.section(u'/', -1);
    EXPECT_EQ(readFile(file), c.raw.data) << file.toStdString();
  }
}

TEST(LhaLevels, AttributeExtensionAndOsTypeAreRead) {
  QTemporaryDir dir;
  RawEntry e;
  e.level = 2;
  e.name = "ro.txt";
  e.data = "x";
  e.os = 'w';
  // The attribute comes from a 0x40 extension holding 0x21 as a little-endian 16-bit value, not
  // from the header's own attribute byte.
  e.extensions.push_back({0x40, QByteArray("\x21\x00", 2)});
  writeFile(dir.filePath("a.lzh"), rawArchive({e}));
  const lha::Entry got = lha::list(dir.filePath("a.lzh")).at(0);
  EXPECT_EQ(got.attribute, 0x21);
  EXPECT_EQ(got.osType, 'w');
}

}  // namespace

namespace {

// -lh4- is -lh5- with a 4 KiB window: a stream of ours that never reaches further back is
// one.
TEST(LhaLevels, Lh4DataDecodes) {
  QByteArray data;
  // A period of 3,000 bytes keeps every match within the 4 KiB window.
  const QByteArray unit = lhatest::randomBytes(3000, 8);
  while (data.size() < 100'000) data += unit;
  QByteArray packed;
  lha::detail::Lh5Encoder e(
      [&](const uint8_t* d, size_t n) { packed.append(reinterpret_cast<const char*>(d), n); });
  e.write(reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size()));
  e.finish();

  lhatest::RawEntry raw;
  raw.method = "-lh4-";
  raw.name = "lh4.bin";
  raw.data = packed;
  // Set explicitly because header() would otherwise write the packed length when this field holds
  // UINT32_MAX.
  raw.originalSize = static_cast<uint32_t>(data.size());
  // Given explicitly because header() would otherwise take the CRC of the packed bytes in
  // raw.data.
  raw.crc = lhatest::crc16(data);
  QTemporaryDir dir;
  lhatest::writeFile(dir.filePath("a.lzh"), lhatest::rawArchive({raw}));
  EXPECT_EQ(lha::extract(dir.filePath("a.lzh"), dir.filePath("out")), 1);
  EXPECT_TRUE(lhatest::readFile(dir.filePath("out/lh4.bin")) == data);
}

}  // namespace
