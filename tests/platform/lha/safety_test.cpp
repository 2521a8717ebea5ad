// Archives from outside are not trusted: names that leave the target folder and links are
// refused, damaged or cut-off archives give errors and never a short file, and an archive is
// only ever replaced whole.

#include "lha/lha.h"
#include "lha/library.h"
#include "lha_test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace lhatest;

class LhaSafety : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  QString archive(const std::vector<RawEntry>& entries, const QString& name = "in.lzh") {
    writeFile(path(name), rawArchive(entries));
    return path(name);
  }

 private:
  QTemporaryDir dir_;
};

RawEntry stored(int level, const QByteArray& name, const QByteArray& data = "data") {
  RawEntry e;
  e.level = level;
  e.name = name;
  e.data = data;
  return e;
}

TEST_F(LhaSafety, NamesAreFlattenedToTheirLastPartAndNeverLeaveTheFolder) {
  RawEntry parentDir = stored(2, "x.txt");
  // The directory field ends each part with \xFF, as the inFolder case below shows when it prints
  // that byte as "/"; here the only part is the parent folder, which must be dropped so that only
  // x.txt is written.
  parentDir.dir = "..\xFF";
  RawEntry absoluteDir = stored(3, "passwd");
  absoluteDir.dir =
      "\xFF"
      "etc\xFF";
  struct Case {
    const char* what;
    RawEntry entry;
    QByteArray written;
  } const cases[] = {
      {"absolute, level 0", stored(0, "\\evil.txt"), "evil.txt"},
      {"absolute, level 2", stored(2, "/tmp/evil.txt"), "evil.txt"},
      {"absolute directory, level 3", absoluteDir, "passwd"},
      {"parent, level 0", stored(0, "..\\evil.txt"), "evil.txt"},
      {"parent inside, level 1", stored(1, "a/../../evil.txt"), "evil.txt"},
      {"parent directory, level 2", parentDir, "x.txt"},
      {"drive, level 0", stored(0, "C:\\evil.txt"), "evil.txt"},
      {"drive without separator", stored(1, "C:evil.txt"), "C:evil.txt"},
  };
  // Each case writes into its own out subfolder named after the case, so rawNames of that
  // subfolder must show exactly one file; "C:evil.txt" has no separator and so is kept whole as a
  // file name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString arc = archive({c.entry});
    const QString out = path(QStringLiteral("out/%1").arg(c.what));
    // Flattened names still count as safe: flattening makes them harmless rather than refused.
    EXPECT_TRUE(lha::list(arc).at(0).safeName);
    EXPECT_EQ(lha::extract(arc, out), 1);
    EXPECT_EQ(rawNames(out), std::vector<QByteArray>{c.written});
    EXPECT_EQ(readRaw(out, c.written), "data");
  }
  // Only the archive and the out folder are left at the top, so no case wrote anything beside
  // them.
  EXPECT_EQ(rawNames(path("")), (std::vector<QByteArray>{"in.lzh", "out"}));
}

// After flattening, each of these names has no file name left (a trailing separator, a dot or a
// dot-dot), so extraction is refused and nothing appears under out/deep, which every pass reuses.
TEST_F(LhaSafety, NamesWithoutAFileNameAreRefusedAndNothingIsWritten) {
  for (const QByteArray& name : {QByteArray("dir\\"), QByteArray("a\\.."), QByteArray(".."),
                                 QByteArray("."), QByteArray("a/."), QByteArray("\\")}) {
    SCOPED_TRACE(name.constData());
    const QString arc = archive({stored(0, name)});
    EXPECT_FALSE(lha::list(arc).at(0).safeName);
    EXPECT_EQ(errorOf([&] { lha::extract(arc, path("out/deep")); }), lha::ErrorKind::Refused);
    EXPECT_TRUE(rawNames(path("out/deep")).empty());
  }
}

// A terminal takes them for commands, and a newline splits the log line that names the file.
TEST_F(LhaSafety, NamesWithAControlCharacterAreRefusedAndNamedWithEscapes) {
  // The control characters can sit in the directory part too; the name shown in the message joins
  // that part to the file name with "/".
  RawEntry inFolder = stored(2, "x.txt");
  inFolder.dir = "a\x1B[2J\xFF";
  struct Case {
    RawEntry entry;
    QString shown;
  } const cases[] = {
      {stored(0, "\x1B]2;title\x07.txt"), "\\x1B]2;title\\x07.txt"},
      {stored(1, "line\nbreak.txt"), "line\\nbreak.txt"},
      {stored(2, "tab\t.txt"), "tab\\t.txt"},
      {stored(2, "del\x7F.txt"), "del\\x7F.txt"},
      {inFolder, "a\\x1B[2J/x.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    // A clean entry follows each bad one, so a refusal must stop the whole extraction: not even
    // ok.txt reaches out.
    const QString arc = archive({c.entry, stored(2, "ok.txt")});
    EXPECT_FALSE(lha::list(arc).at(0).safeName);
    try {
      lha::extract(arc, path("out"));
      // Reached only if extract returns without throwing.
      ADD_FAILURE() << "no error";
    } catch (const lha::Error& e) {
      EXPECT_EQ(e.kind(), lha::ErrorKind::Refused);
      // The message names the archive path and the entry with each control character written as an
      // escape, so the log line stays whole.
      EXPECT_EQ(e.message(), "LHa圧縮ﾌｧｲﾙ[" + arc + "]の[" + c.shown +
                                 "]は名前に制御文字を含むため展開しません。");
    }
    EXPECT_TRUE(rawNames(path("out")).empty());
    // Not even under a pattern that matches it alone.
    const QString fileName = lha::list(arc).at(0).fileName();
    EXPECT_EQ(errorOf([&] { lha::extract(arc, path("out"), fileName); }), lha::ErrorKind::Refused);
    // A pattern that selects only ok.txt still extracts it, so the refusal depends on which
    // entries are chosen.
    EXPECT_EQ(lha::extract(arc, path("out"), "ok.txt"), 1);
    // Removed so that the empty-folder check holds on the next pass.
    QFile::remove(path("out/ok.txt"));
  }
}

TEST_F(LhaSafety, LinksAreRefusedDirectoriesSkippedPathsFlattened) {
  // The name holds the link and its target after "|"; the listing names the entry by the part
  // before it.
  RawEntry link = stored(2, "link|/etc/passwd", "");
  link.method = "-lhd-";
  link.extensions.push_back({0x50, QByteArray("\xFF\xA1", 2)});  // mode 0120777
  // An entry with an empty name, a directory field and method -lhd- is listed as a Directory.
  RawEntry dir = stored(2, "", "");
  dir.method = "-lhd-";
  dir.dir = "sub\xFF";
  const QString arc = archive({dir, stored(0, "sub\\file.txt", "flat"), link});

  const std::vector<lha::Entry> e = lha::list(arc);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].kind, lha::EntryKind::Directory);
  EXPECT_EQ(e[1].name, "sub/file.txt");
  EXPECT_EQ(e[2].kind, lha::EntryKind::Link);
  EXPECT_EQ(e[2].name, "link");

  // Selecting by the last part extracts the file flat into out, without making sub, even though
  // the listing shows "sub/file.txt"; extracting everything reaches the link and is refused, and
  // so is selecting the link alone.
  EXPECT_EQ(lha::extract(arc, path("out"), "file.txt"), 1);
  EXPECT_EQ(rawNames(path("out")), std::vector<QByteArray>{"file.txt"});
  EXPECT_EQ(readFile(path("out/file.txt")), "flat");
  EXPECT_EQ(errorOf([&] { lha::extract(arc, path("out2")); }), lha::ErrorKind::Refused);
  EXPECT_EQ(errorOf([&] { lha::extract(arc, path("out3"), "link"); }), lha::ErrorKind::Refused);
}

TEST_F(LhaSafety, ALinkInTheTargetFolderIsNotWrittenThrough) {
  writeFile(path("outside.txt"), "keep");
  QDir().mkpath(path("out"));
  // A link already sits at the entry's target name, pointing outside out; the extraction must
  // refuse rather than write through it, so outside.txt keeps "keep".
  ASSERT_EQ(::symlink(QFile::encodeName(path("outside.txt")).constData(),
                      QFile::encodeName(path("out/x.txt")).constData()),
            0);
  const QString arc = archive({stored(2, "x.txt", "new")});
  EXPECT_EQ(errorOf([&] { lha::extract(arc, path("out")); }), lha::ErrorKind::Refused);
  EXPECT_EQ(readFile(path("outside.txt")), "keep");
}

TEST_F(LhaSafety, CutOffArchivesFailAndLeaveNoShortFile) {
  // Two members, long compressible text and random bytes, each made from its own seed.
  const QByteArray text = textLike(200'000, 1);
  const QByteArray noise = randomBytes(3'000, 2);
  writeFile(path("text.txt"), text);
  writeFile(path("noise.bin"), noise);
  lha::addFile(path("whole.lzh"), path("text.txt"));
  lha::addFile(path("whole.lzh"), path("noise.bin"));
  const QByteArray whole = readFile(path("whole.lzh"));
  const std::vector<lha::Entry> entries = lha::list(path("whole.lzh"));
  const qsizetype firstEnd = 42 + entries[0].compressedSize;  // a level-2 header for "text.txt"

  // The cut at whole.size() - 2 drops the end mark and the last byte of the second member's data;
  // the cuts at firstEnd - 1 and firstEnd + 10 land in the last byte of the first member's data
  // and in the second header.
  for (qsizetype cut : {qsizetype{1}, qsizetype{20}, qsizetype{40}, qsizetype{1000}, firstEnd - 1,
                        firstEnd + 10, whole.size() - 2}) {
    SCOPED_TRACE(cut);
    writeFile(path("cut.lzh"), whole.left(cut));
    EXPECT_TRUE(errorOf([&] { lha::check(path("cut.lzh"), lha::CheckLevel::Headers); }));
    EXPECT_TRUE(errorOf([&] { lha::check(path("cut.lzh"), lha::CheckLevel::Data); }));
    const QString out = path(QStringLiteral("out%1").arg(cut));
    // Extraction may already have written text.txt when the cut falls after it; the loop below
    // checks that any file written equals its source in full.
    EXPECT_TRUE(errorOf([&] { lha::extract(path("cut.lzh"), out); }));
    // Whatever was written is whole.
    for (const QByteArray& n : rawNames(out)) {
      EXPECT_EQ(readFile(out + "/" + n), n == "text.txt" ? text : noise) << n.constData();
    }
  }
  writeFile(path("cut.lzh"), whole.left(whole.size() - 1));  // without the end mark: whole
  EXPECT_EQ(lha::list(path("cut.lzh")).size(), entries.size());
}

TEST_F(LhaSafety, CorruptDataIsACrcErrorAndKeepsTheOldFile) {
  const QByteArray text = textLike(100'000, 3);
  writeFile(path("text.txt"), text);
  lha::addFile(path("arc.lzh"), path("text.txt"));
  QByteArray bad = readFile(path("arc.lzh"));
  // A bit flipped in the middle byte falls in the compressed data, not the header, so the
  // header-level check must still pass.
  bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x10);
  writeFile(path("bad.lzh"), bad);

  EXPECT_NO_THROW(lha::check(path("bad.lzh"), lha::CheckLevel::Headers));
  const auto kind = errorOf([&] { lha::check(path("bad.lzh"), lha::CheckLevel::Data); });
  // A flipped bit can make the decoder fail before the CRC is compared, so either kind is
  // accepted.
  EXPECT_TRUE(kind == lha::ErrorKind::Crc || kind == lha::ErrorKind::Damaged);
  QDir().mkpath(path("out"));
  // The old file is put in place first; the failed extract must keep its contents and leave no
  // other file in out.
  writeFile(path("out/text.txt"), "old");
  EXPECT_TRUE(errorOf([&] { lha::extract(path("bad.lzh"), path("out")); }));
  EXPECT_EQ(readFile(path("out/text.txt")), "old");
  EXPECT_EQ(rawNames(path("out")), std::vector<QByteArray>{"text.txt"});

  RawEntry wrongCrc = stored(2, "x.txt", "abc");
  // The stored data is "abc" with a CRC field that does not match it.
  wrongCrc.crc = 0x1234;
  EXPECT_EQ(errorOf([&] { lha::extract(archive({wrongCrc}), path("out2")); }), lha::ErrorKind::Crc);
  RawEntry longer = stored(1, "y.txt", "abc");
  // The header claims 4 bytes while 3 are stored; a data-level check reports this as Crc.
  longer.originalSize = 4;
  EXPECT_EQ(errorOf([&] { lha::check(archive({longer}), lha::CheckLevel::Data); }),
            lha::ErrorKind::Crc);
}

TEST_F(LhaSafety, DamagedHeadersAndUnknownMethodsAreErrors) {
  QByteArray arc = rawArchive({stored(2, "a.txt"), stored(2, "b.txt")});
  QByteArray badHeaderCrc = arc;
  badHeaderCrc[33] = static_cast<char>(badHeaderCrc[33] ^ 1);  // a letter of the first name
  writeFile(path("h.lzh"), badHeaderCrc);
  // A changed byte in the first name makes even listing fail.
  EXPECT_TRUE(errorOf([&] { lha::list(path("h.lzh")); }));

  QByteArray garbageAfterFirst = rawArchive({stored(2, "a.txt")});
  // Dropping the end mark puts the text where the second header is expected, which the listing
  // reports as Damaged.
  garbageAfterFirst.chop(1);
  garbageAfterFirst += "this is not a header at all";
  writeFile(path("g.lzh"), garbageAfterFirst);
  EXPECT_EQ(errorOf([&] { lha::list(path("g.lzh")); }), lha::ErrorKind::Damaged);

  RawEntry unknown = stored(2, "u.bin");
  unknown.method = "-lh9-";
  const QString u = archive({unknown});
  // An unknown method is still listed and passes the header check; only reading the data, by check
  // or by extract, gives Unsupported.
  EXPECT_EQ(lha::list(u)[0].method, "-lh9-");
  EXPECT_NO_THROW(lha::check(u, lha::CheckLevel::Headers));
  EXPECT_EQ(errorOf([&] { lha::check(u, lha::CheckLevel::Data); }), lha::ErrorKind::Unsupported);
  EXPECT_EQ(errorOf([&] { lha::extract(u, path("o")); }), lha::ErrorKind::Unsupported);
}

TEST_F(LhaSafety, FailedAddsLeaveTheArchiveAsItWasAndNoTemporaryFile) {
  writeFile(path("a.txt"), "a");
  lha::addFile(path("arc.lzh"), path("a.txt"));
  const QByteArray before = readFile(path("arc.lzh"));
  // The folder listing taken after the first add is the baseline for the count at the end.
  const auto files = rawNames(path(""));

  // A missing source gives Io, and names with "€" or a backslash give BadName; none of these adds
  // changes arc.lzh.
  EXPECT_EQ(errorOf([&] { lha::addFile(path("arc.lzh"), path("missing.txt")); }),
            lha::ErrorKind::Io);
  writeFile(path("€.txt"), "euro");
  EXPECT_EQ(errorOf([&] { lha::addFile(path("arc.lzh"), path("€.txt")); }),
            lha::ErrorKind::BadName);
  writeFile(path("a\\b.txt"), "backslash");
  EXPECT_EQ(errorOf([&] { lha::addFile(path("arc.lzh"), path("a\\b.txt")); }),
            lha::ErrorKind::BadName);
  EXPECT_EQ(readFile(path("arc.lzh")), before);

  writeFile(path("notes.lzh"), "not an archive");
  // A file that is not an archive is refused as NotArchive and keeps its bytes.
  EXPECT_EQ(errorOf([&] { lha::addFile(path("notes.lzh"), path("a.txt")); }),
            lha::ErrorKind::NotArchive);
  EXPECT_EQ(readFile(path("notes.lzh")), "not an archive");
  EXPECT_EQ(rawNames(path("")).size(), files.size() + 3);  // the three files written here
}

TEST_F(LhaSafety, FilesOf4GiBAreRefused) {
  QFile big(path("big.mdb"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(qint64{1} << 32));  // sparse: no disk used
  big.close();
  try {
    lha::addFile(path("arc.lzh"), path("big.mdb"));
    FAIL() << "no error";
  } catch (const lha::Error& e) {
    EXPECT_EQ(e.kind(), lha::ErrorKind::TooLarge);
    // The message names the limit and the file.
    EXPECT_TRUE(e.message().contains("4GB"));
    EXPECT_TRUE(e.message().contains("big.mdb"));
  }
  // The refused add made no archive at all.
  EXPECT_FALSE(QFileInfo::exists(path("arc.lzh")));
}

}  // namespace
