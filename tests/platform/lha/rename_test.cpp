// A renamed entry keeps its header: attributes (read-only), time, OS type, folder and every
// extended header, at each level; renaming it back gives the archive byte for byte, and other
// LHA tools still test it whole.

#include "lha/lha.h"
#include "lha_test_util.h"
#include "text/cp932.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace lhatest;

void expectSameHeader(const lha::Entry& a, const lha::Entry& b) {
  EXPECT_EQ(a.method, b.method);
  EXPECT_EQ(a.originalSize, b.originalSize);
  EXPECT_EQ(a.compressedSize, b.compressedSize);
  EXPECT_EQ(a.crc, b.crc);
  EXPECT_EQ(a.attribute, b.attribute);
  EXPECT_EQ(a.dosDate, b.dosDate);
  EXPECT_EQ(a.dosTime, b.dosTime);
  EXPECT_EQ(a.osType, b.osType);
  EXPECT_EQ(a.headerLevel, b.headerLevel);
  EXPECT_EQ(a.kind, b.kind);
}

// Renames the first entry to "0000" and back: everything but the name stays, the folder too.
void renameAndBack(const QString& arc, const QString& folder) {
  const QByteArray before = readFile(arc);
  const std::vector<lha::Entry> old = lha::list(arc);
  ASSERT_GE(old.size(), 2u);
  lha::renameEntry(arc, old[0].name, "0000");

  const std::vector<lha::Entry> now = lha::list(arc);
  ASSERT_EQ(now.size(), old.size());
  EXPECT_EQ(now[0].name, folder + "0000");
  expectSameHeader(now[0], old[0]);
  EXPECT_EQ(now[1].name, old[1].name);
  expectSameHeader(now[1], old[1]);
  EXPECT_NO_THROW(lha::check(arc, lha::CheckLevel::Data));

  lha::renameEntry(arc, now[0].name, old[0].fileName());
  EXPECT_TRUE(readFile(arc) == before);
}

TEST(LhaRename, EveryLevelKeepsItsHeader) {
  RawEntry::Ext unixMode{0x50, QByteArray("\x24\x81", 2)};  // 0100444
  RawEntry::Ext owner{0x51, QByteArray("\xE8\x03\xE9\x03", 4)};
  struct Case {
    int level;
    QByteArray name;
    QByteArray dir;
    uint8_t attribute;
    std::vector<RawEntry::Ext> extensions;
    QString folder;
  } const cases[] = {
      {0, "sub\\x.txt", {}, 0x21, {}, "sub/"},
      {1, "x.txt", {}, 0x21, {unixMode, owner}, ""},
      {1, text::toCp932(u"表\\ソ.txt"_qs), {}, 0x23, {}, u"表/"_qs},
      {2, "x.txt", "sub\xFF", 0x21, {unixMode}, "sub/"},
      {2, "x.txt", {}, 0x21, {{0x40, QByteArray("\x21\x00", 2)}, owner}, ""},
      {3, "x.txt", {}, 0x21, {unixMode, owner}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SCOPED_TRACE(c.name.toStdString());
    QTemporaryDir dir;
    RawEntry e;
    e.level = c.level;
    e.name = c.name;
    e.dir = c.dir;
    e.attribute = c.attribute;
    e.extensions = c.extensions;
    e.os = 'U';
    e.time = c.level <= 1 ? 0x58AF6210 : 1700000000;
    e.data = textLike(2000, 1);
    RawEntry other = e;
    other.name = "other.dat";
    other.dir.clear();
    writeFile(dir.filePath("in.lzh"), rawArchive({e, other}));
    renameAndBack(dir.filePath("in.lzh"), c.folder);
  }
}

// The headers jlha writes (Unix permissions, owner and time in extended headers or, at
// level 0, in the extended area) survive; jlha and lhasa test the renamed archive whole.
TEST(LhaRename, OtherToolsReadRenamedArchivesOfEachLevel) {
  const QString jlha = tool("jlha");
  const QString lhasa = tool("lhasa");
  if (jlha.isEmpty() || lhasa.isEmpty()) GTEST_SKIP() << "jlha or lhasa is not installed";
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("in"));
    writeFile(dir.filePath("in/a.txt"), textLike(30'000, 2));
    writeFile(dir.filePath("in/b.txt"), textLike(1'000, 3));
    const QString arc = dir.filePath("j.lzh");
    const Result made =
        run(jlha, {QStringLiteral("a%1").arg(level), arc, "a.txt", "b.txt"}, dir.filePath("in"));
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();

    renameAndBack(arc, "");
    lha::renameEntry(arc, "a.txt", "0000");
    for (const QString& program : {jlha, lhasa}) {
      const Result test = run(program, {"t", arc}, dir.path());
      EXPECT_EQ(test.exitCode, 0) << program.toStdString() << test.output.toStdString();
    }
    QDir().mkpath(dir.filePath("x"));
    const Result x = run(lhasa, {"x", arc}, dir.filePath("x"));
    EXPECT_EQ(x.exitCode, 0) << x.output.toStdString();
    EXPECT_TRUE(readFile(dir.filePath("x/0000")) == textLike(30'000, 2));
  }
}

}  // namespace
