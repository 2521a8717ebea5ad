// Extracting several entries writes all of them or none: an entry refused by its header stops
// the extraction before a byte is written, and data that fails its check leaves the target
// folder as it was, with no file of the entries before it and nothing of its own.

#include "lha/lha.h"
#include "lha_test_util.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace lhatest;

RawEntry stored(const QByteArray& name, const QByteArray& data, int level = 2) {
  RawEntry e;
  e.level = level;
  e.name = name;
  e.data = data;
  return e;
}

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(LhaExtract, AnEntryThatFailsLeavesTheFolderAsItWas) {
  RawEntry link = stored("link|/etc/passwd", "");
  link.method = "-lhd-";
  link.extensions.push_back({0x50, QByteArray("\xFF\xA1", 2)});  // mode 0120777
  RawEntry badCrc = stored("z.txt", "zzz");
  badCrc.crc = 0x1234;
  RawEntry unknown = stored("u.bin", "uuu");
  unknown.method = "-lh9-";
  QTemporaryDir src;
  writeFile(src.filePath("c.txt"), textLike(60'000, 7));
  lha::addFile(src.filePath("c.lzh"), src.filePath("c.txt"));
  QByteArray corruptArchive = readFile(src.filePath("c.lzh"));
  corruptArchive[corruptArchive.size() / 2] ^= 0x10;

  struct Case {
    const char* what;
    RawEntry last;
    lha::ErrorKind error;
  } const cases[] = {
      {"a link", link, lha::ErrorKind::Refused},
      {"a name without a file name", stored("x\\..", "x", 0), lha::ErrorKind::Refused},
      {"a wrong CRC", badCrc, lha::ErrorKind::Crc},
      {"an unknown method", unknown, lha::ErrorKind::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString arc = dir.filePath("in.lzh");
    writeFile(arc, rawArchive({stored("a.txt", "new a"), stored("b.txt", "new b"), c.last}));
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    writeFile(out + "/a.txt", "old a");
    EXPECT_EQ(errorOf([&] { lha::extract(arc, out); }), c.error);
    EXPECT_EQ(filesIn(out), QStringList{"a.txt"});
    EXPECT_EQ(readFile(out + "/a.txt"), "old a");
  }

  // Damaged data after good entries: the archive of "c.txt" behind two stored entries.
  QTemporaryDir dir;
  QByteArray arc = rawArchive({stored("a.txt", "new a"), stored("b.txt", "new b")});
  arc.chop(1);
  writeFile(dir.filePath("in.lzh"), arc + corruptArchive);
  EXPECT_TRUE(errorOf([&] { lha::extract(dir.filePath("in.lzh"), dir.filePath("out")); }));
  EXPECT_TRUE(filesIn(dir.filePath("out")).isEmpty());
}

TEST(LhaExtract, AllEntriesArePutInPlaceTogether) {
  QTemporaryDir dir;
  const QString arc = dir.filePath("in.lzh");
  // Two entries of one name in any case: the later one's data, the first one's spelling.
  writeFile(arc, rawArchive({stored("A.TXT", "first"), stored("b.txt", "b"),
                             stored("sub\\a.txt", "second", 0)}));
  const QString out = dir.filePath("out");
  QDir().mkpath(out);
  writeFile(out + "/B.TXT", "old b");
  ASSERT_TRUE(QFile::setPermissions(out + "/B.TXT", QFile::ReadOwner | QFile::WriteOwner));

  EXPECT_EQ(lha::extract(arc, out), 2);
  EXPECT_EQ(filesIn(out), QStringList({"A.TXT", "B.TXT"}));
  EXPECT_EQ(readFile(out + "/A.TXT"), "second");
  EXPECT_EQ(readFile(out + "/B.TXT"), "b");
  EXPECT_EQ(QFile::permissions(out + "/B.TXT") & (QFile::ReadGroup | QFile::ReadOther), 0);
}

}  // namespace
