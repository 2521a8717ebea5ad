// What the tool does with archives: add under the bare name (replacing), rename, extract one,
// a pattern or all, and the handle calls; through the typed functions and the command lines.

#include "lha/lha.h"
#include "lha/library.h"
#include "lha_test_util.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

namespace {

using namespace lhatest;

class LhaOperations : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  QString file(const QString& name, const QByteArray& data) {
    const QString p = path(name);
    QDir().mkpath(QFileInfo(p).path());
    writeFile(p, data);
    return p;
  }
  QStringList names(const QString& archive) const {
    QStringList n;
    for (const lha::Entry& e : lha::list(archive)) n << e.name;
    return n;
  }
  static QString q(const QString& s) { return '"' + s + '"'; }

  lha::Library lib;

 private:
  QTemporaryDir dir_;
};

// Adding keys on the bare file name, with the folder dropped and case ignored. So "other/A.TXT"
// replaces "src/a.txt", and the expected list shows the replacement taking the new spelling at the
// end of the archive. "b.mdb" and "c.MDB" are different names, so both stay.
TEST_F(LhaOperations, AddReplacesByBareNameInAnyCaseAndRenameKeepsTheData) {
  const QString arc = path("arc.lzh");
  lha::addFile(arc, file("src/a.txt", "first"));
  lha::addFile(arc, file("src/b.mdb", textLike(50'000, 1)));
  lha::addFile(arc, file("src/c.MDB", "c"));
  lha::addFile(arc, file("other/A.TXT", "second"));
  EXPECT_EQ(names(arc), (QStringList{"b.mdb", "c.MDB", "A.TXT"}));

  // The old name is looked up without case, so "B.MDB" finds "b.mdb". The data check and the
  // extract then show that the 50 000 bytes of text moved with the new name unchanged.
  lha::renameEntry(arc, "B.MDB", "0000");
  EXPECT_EQ(names(arc), (QStringList{"0000", "c.MDB", "A.TXT"}));
  EXPECT_NO_THROW(lha::check(arc, lha::CheckLevel::Data));
  lha::extract(arc, path("out"), "0000");
  EXPECT_EQ(readFile(path("out/0000")), textLike(50'000, 1));
}

// Each failing rename throws its own kind: no such entry, a target that exists in another case
// ("A.TXT" against "a.txt"), a folder separator, or a name rejected like "x/y". The final byte
// comparison shows that none of them wrote anything.
TEST_F(LhaOperations, FailedRenamesLeaveTheArchiveAsItWas) {
  const QString arc = path("arc.lzh");
  lha::addFile(arc, file("a.txt", "a"));
  lha::addFile(arc, file("c.mdb", "c"));
  const QByteArray before = readFile(arc);
  EXPECT_EQ(errorOf([&] { lha::renameEntry(arc, "zzz", "0000"); }), lha::ErrorKind::NotFound);
  EXPECT_EQ(errorOf([&] { lha::renameEntry(arc, "c.mdb", "A.TXT"); }), lha::ErrorKind::Exists);
  EXPECT_EQ(errorOf([&] { lha::renameEntry(arc, "c.mdb", "x/y"); }), lha::ErrorKind::BadName);
  EXPECT_EQ(errorOf([&] { lha::renameEntry(arc, "c.mdb", "€"); }), lha::ErrorKind::BadName);
  EXPECT_EQ(readFile(arc), before);
}

// The return value of extract is the count of entries written. "*.MDB" matches only the one ".mdb"
// entry, and the name on disk comes out as the UTF-8 bytes of its spelling. A longer file already
// there is overwritten to exactly the new content. A pattern that matches nothing throws instead
// of returning 0.
TEST_F(LhaOperations, ExtractTakesANamePatternOrAllAndOverwrites) {
  const QString arc = path("arc.lzh");
  lha::addFile(arc, file("0000", "zero"));
  lha::addFile(arc, file("vq標準.mdb", "std"));
  lha::addFile(arc, file("VqBack.Txt", "0000  /data/x.mdb\r\n"));
  const QString out = path("out");

  EXPECT_EQ(lha::extract(arc, out, "*.MDB"), 1);
  EXPECT_EQ(rawNames(out), std::vector<QByteArray>{QByteArray("vq標準.mdb")});
  writeFile(out + "/VqBack.Txt", "old and longer content");
  EXPECT_EQ(lha::extract(arc, out, "vqback.txt"), 1);
  EXPECT_EQ(readFile(out + "/VqBack.Txt"), "0000  /data/x.mdb\r\n");
  EXPECT_EQ(lha::extract(arc, out, "*.*"), 3);  // "0000" has no dot
  EXPECT_EQ(readFile(out + "/0000"), "zero");
  EXPECT_EQ(errorOf([&] { lha::extract(arc, out, "*.lzh"); }), lha::ErrorKind::NotFound);
}

// The cases pin down the matching rules. Case is folded for ASCII letters only: full-width "Ａ"
// does not match "ａ", and half-width kana do not match full-width ones. "?" is exactly one
// character. An empty pattern matches everything. "*.*" also matches names with no dot. A pattern
// without a folder still matches an entry inside one. "a.*" matches "a" but not "ab".
TEST_F(LhaOperations, PatternsMatchLikeTheOldPlatform) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } const cases[] = {
      {"*.*", "0000", true},
      {"*.*", "a.b.c", true},
      {"*.mdb", "X.MDB", true},
      {"*.mdb", "x.mdb.bak", false},
      {"vq?.txt", "VQ1.TXT", true},
      {"vq?.txt", "vq12.txt", false},
      {"ｶﾅ*", "ｶﾅ.txt", true},
      {"ｶﾅ*", "カナ.txt", false},
      {"Ａ*", "ａ", false},
      {"*", "", true},
      {"", "x", true},
      {"std/*.mdb", "std/v.mdb", true},
      {"*.mdb", "std/v.mdb", true},
      {"a.*", "a", true},
      {"a.*", "ab", false},
  };
  for (const Case& c : cases) {
    lha::Entry e;
    e.name = QString::fromUtf8(c.name);
    EXPECT_EQ(lha::matches(QString::fromUtf8(c.pattern), e), c.match) << c.pattern << " " << c.name;
  }
}

// The backup's sequence: add each file, rename it to its number, add the manifest; then the
// restore's: extract the manifest and each entry by name.
TEST_F(LhaOperations, TheToolsCommandLinesBackUpAndRestore) {
  // The entry numbers are the source index padded to four digits, so i = 2 gives "0002". Renaming
  // each file right after adding it frees the name "vq標準.mdb". Because of that, the second source
  // with the same bare name is added as a new entry instead of replacing the first.
  const QString arc = path("bak/VqBackup01.lzh");
  QDir().mkpath(path("bak"));
  const QStringList sources = {file("d1/vq標準.mdb", textLike(100'000, 1)),
                               file("d2/vq標準.mdb", textLike(80'000, 2)),
                               file("d2/VQSYS.MDB", randomBytes(20'000, 3))};
  for (int i = 0; i < sources.size(); ++i) {
    ASSERT_EQ(lib.Unlha("a " + q(arc) + " " + q(sources[i]) + " -n"), 0)
        << lib.lastError().toStdString();
    const QString number = QString::number(i).rightJustified(4, u'0');
    ASSERT_EQ(
        lib.Unlha("n " + q(arc) + " " + q(QFileInfo(sources[i]).fileName()) + " -ngr" + number), 0)
        << lib.lastError().toStdString();
  }
  const QString manifest = file("work/VqBack.Txt", "0000  d1\r\n0001  d2\r\n0002  d2\r\n");
  ASSERT_EQ(lib.Unlha("a " + q(arc) + " " + q(manifest) + " -n"), 0);
  EXPECT_EQ(names(arc), (QStringList{"0000", "0001", "0002", "VqBack.Txt"}));

  // The trailing slash lets the reads below append entry names directly. This folder is never
  // created by the test, so the "E" command has to make it.
  const QString work = path("restore/Temp/");
  ASSERT_EQ(lib.Unlha("E " + q(arc) + " " + q(work) + " VqBack.Txt -ncm"), 0)
      << lib.lastError().toStdString();
  EXPECT_EQ(readFile(work + "VqBack.Txt"), readFile(manifest));
  for (int i = 0; i < sources.size(); ++i) {
    const QString number = QString::number(i).rightJustified(4, u'0');
    ASSERT_EQ(lib.Unlha("E " + q(arc) + " " + q(work) + " " + q(number) + " -ncm"), 0);
    EXPECT_EQ(readFile(work + number), readFile(sources[i])) << i;
  }
  // A name that is in no entry makes the command fail, and lastError names it.
  EXPECT_NE(lib.Unlha("E " + q(arc) + " " + q(work) + " \"0009\" -ncm"), 0);
  EXPECT_TRUE(lib.lastError().contains("0009"));
}

// The test expects the source of an add with these options to still exist afterwards. With a
// pattern after the options, "E" writes only the ".mdb" entry. Without one, it writes both
// entries.
TEST_F(LhaOperations, QuarantineKeepsTheSourceAndExtractAllFiltersByPattern) {
  const QString arc = path("VQBrake.lzh");
  const QString damaged = file("data/vq金入設計書.mdb", randomBytes(5000, 4));
  ASSERT_EQ(lib.Unlha("a " + q(arc) + " " + q(damaged) + " -d1 -n"), 0)
      << lib.lastError().toStdString();
  EXPECT_TRUE(QFileInfo::exists(damaged));
  ASSERT_EQ(lib.Unlha("a " + q(arc) + " " + q(file("data/x.txt", "x")) + " -d1 -n"), 0);

  ASSERT_EQ(lib.Unlha("E " + q(arc) + " " + q(path("std")) + " -ncm -jtz1 *.mdb"), 0);
  EXPECT_EQ(rawNames(path("std")), std::vector<QByteArray>{QByteArray("vq金入設計書.mdb")});
  ASSERT_EQ(lib.Unlha("E " + q(arc) + " " + q(path("all")) + " -ncm"), 0);
  EXPECT_EQ(rawNames(path("all")).size(), 2u);
}

// FindFirst starts a search with a pattern and FindNext continues it in archive order, returning
// kNoEntry at the end. A new FindFirst restarts with a new pattern. A FindFirst that matches
// nothing leaves the handle usable. Two opens of one archive give different handles. Closing one
// handle makes a second close fail and makes it unusable (kBadHandle), while the other handle
// keeps working.
TEST_F(LhaOperations, HandlesFindEntriesByPatternUntilClosed) {
  const QString arc = path("arc.lzh");
  lha::addFile(arc, file("0000", "a"));
  lha::addFile(arc, file("x.mdb", "bb"));
  lha::addFile(arc, file("VqBack.Txt", "ccc"));

  const uint32_t h = lib.UnlhaOpenArchive(arc, 0x400002);
  ASSERT_NE(h, 0u);
  lha::Entry e;
  ASSERT_EQ(lib.UnlhaFindFirst(h, "*.*", e), 0);
  EXPECT_EQ(e.name, "0000");
  ASSERT_EQ(lib.UnlhaFindNext(h, e), 0);
  EXPECT_EQ(e.name, "x.mdb");
  EXPECT_EQ(e.originalSize, 2u);
  ASSERT_EQ(lib.UnlhaFindNext(h, e), 0);
  EXPECT_EQ(lib.UnlhaFindNext(h, e), lha::Library::kNoEntry);

  ASSERT_EQ(lib.UnlhaFindFirst(h, "vqback.txt", e), 0);
  EXPECT_EQ(e.name, "VqBack.Txt");
  EXPECT_EQ(lib.UnlhaFindFirst(h, "*.lzh", e), lha::Library::kNoEntry);
  EXPECT_EQ(lib.UnlhaFindNext(h, e), lha::Library::kNoEntry);  // still open

  const uint32_t h2 = lib.UnlhaOpenArchive(arc, 0);
  EXPECT_NE(h2, h);
  EXPECT_EQ(lib.UnlhaCloseArchive(h), 0);
  EXPECT_NE(lib.UnlhaCloseArchive(h), 0);
  EXPECT_EQ(lib.UnlhaFindFirst(h, "*.*", e), lha::Library::kBadHandle);
  EXPECT_EQ(lib.UnlhaFindFirst(h2, "x.*", e), 0);
  EXPECT_EQ(lib.UnlhaCloseArchive(h2), 0);
}

// CheckArchive returns nonzero only for the real archive. Random bytes, an empty file and a
// missing file all give 0, and a missing file also leaves its name in lastError. Open returns
// handle 0 for a file that is not an archive, and list throws NotArchive for it.
TEST_F(LhaOperations, CheckAndOpenTellArchivesFromOtherFiles) {
  const QString arc = path("arc.lzh");
  lha::addFile(arc, file("a.txt", "a"));
  EXPECT_NE(lib.UnlhaCheckArchive(arc, 1), 0);
  EXPECT_NE(lib.UnlhaCheckArchive(arc, 3), 0);
  const QString db = file("VQSYS.MDB", randomBytes(70'000, 5));
  EXPECT_EQ(lib.UnlhaCheckArchive(db, 1), 0);
  EXPECT_EQ(lib.UnlhaOpenArchive(db, 0x400002), 0u);
  EXPECT_EQ(lib.UnlhaCheckArchive(file("empty.lzh", ""), 1), 0);
  EXPECT_EQ(lib.UnlhaCheckArchive(path("missing.lzh"), 1), 0);
  EXPECT_TRUE(lib.lastError().contains("missing.lzh"));
  EXPECT_EQ(errorOf([&] { lha::list(db); }), lha::ErrorKind::NotArchive);
}

// "arc.lzh" finds the existing "Arc.LZH", and "data/X.MDB" finds "Data/x.mdb". The folder still
// holds only those two names, so no second archive was made. The entry keeps the disk's spelling
// of the file name.
TEST_F(LhaOperations, ArchiveAndFileNamesAreFoundInAnyCase) {
  lha::addFile(path("Arc.LZH"), file("Data/x.mdb", "x"));
  ASSERT_EQ(lib.Unlha("a " + q(path("arc.lzh")) + " " + q(path("data/X.MDB")) + " -n"), 0)
      << lib.lastError().toStdString();
  EXPECT_EQ(rawNames(path("")), (std::vector<QByteArray>{"Arc.LZH", "Data"}));
  EXPECT_EQ(names(path("Arc.LZH")), QStringList{"x.mdb"});  // the name as the disk has it
}

}  // namespace

namespace {

// The batch writer: one pass, one temporary name, nothing changed without commit; the
// unpacker: entries in and out of archive order, bad data never left behind.
TEST_F(LhaOperations, TheWriterAddsInOnePassAndTheUnpackerReadsBack) {
  // The stale 1 000 000-byte file under the temporary name must not survive: the writer below is
  // destroyed without commit, and then both the old archive and the missing temporary are checked.
  const QByteArray text = lhatest::textLike(300000, 1);
  const QByteArray noise = lhatest::randomBytes(300000, 2);
  const QString a = file("a.mdb", text);
  const QString b = file("b.mdb", noise);
  const QString archive = file("x.lzh", "older");
  const QString temporary = path("x.lzh.part");
  writeFile(temporary, QByteArray(1000000, 'x'));  // left by a writer that was killed
  {
    lha::ArchiveWriter w(archive, temporary);
    w.add(a, "0000");
    // A missing source throws Io and a name that climbs out of the folder throws BadName. The
    // writer stays usable until it is destroyed.
    EXPECT_EQ(lhatest::errorOf([&] { w.add(path("gone"), "0001"); }), lha::ErrorKind::Io);
    EXPECT_EQ(lhatest::errorOf([&] { w.add(b, "../0001"); }), lha::ErrorKind::BadName);
  }  // no commit
  EXPECT_EQ(readFile(archive), "older");
  EXPECT_FALSE(QFile::exists(temporary));

  // A link under the temporary name is replaced, not written through.
  const QString other = file("other", "keep");
  // The temporary name is made a symbolic link to "other". After commit, "other" still reads
  // "keep" and the link is gone.
  ASSERT_TRUE(QFile::link(other, temporary));
  lha::ArchiveWriter w(archive, temporary);
  w.add(a, "0000");
  w.add(b, "0001");
  // The same source is added under two entry names, and both are checked later: "0000" by read and
  // "0002" by unpack.
  w.add(a, "0002");
  w.commit();
  EXPECT_FALSE(QFile::exists(temporary));
  EXPECT_EQ(readFile(other), "keep");
  EXPECT_EQ(names(archive), QStringList({"0000", "0001", "0002"}));
  lha::check(archive, lha::CheckLevel::Data);

  // The second argument of read is a limit on the decoded size. 1 << 20 = 1 048 576 admits the 300
  // 000-byte entries, while 1000 makes the same entry throw TooLarge.
  lha::Unpacker u(archive);
  EXPECT_EQ(u.read("0001", 1 << 20), noise);
  EXPECT_EQ(u.read("0000", 1 << 20), text);  // asked out of order
  EXPECT_EQ(u.find("0002").originalSize, 300000u);
  u.unpack("0002", path("out"));
  EXPECT_EQ(readFile(path("out")), text);
  EXPECT_EQ(lhatest::errorOf([&] { u.read("0000", 1000); }), lha::ErrorKind::TooLarge);
  EXPECT_EQ(lhatest::errorOf([&] { u.unpack("0009", path("none")); }), lha::ErrorKind::NotFound);

  // A damaged entry: what was decoded goes, the file is not written.
  QByteArray bytes = readFile(archive);
  // One byte is flipped by XOR with 0x55. The test relies on the middle byte of the archive
  // falling inside entry "0001", whose 300 000 stored bytes of noise sit between the two
  // compressed copies of the text.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
  writeFile(archive, bytes);
  lha::Unpacker damaged(archive);
  // Any error kind is accepted here. What matters is that no partial output file is left at the
  // target.
  EXPECT_TRUE(lhatest::errorOf([&] { damaged.unpack("0001", path("bad")); }).has_value());
  EXPECT_FALSE(QFile::exists(path("bad")));
}

}  // namespace

// An archive of data files keeps their contents from whom they keep them, whatever the umask:
// a class of users that may not read every file it holds may not use the archive either.
TEST_F(LhaOperations, AnArchiveGivesNoOneAccessThatTheFilesItHoldsKeepFromThem) {
  // Fixing the umask at 022 keeps the expected modes independent of the caller's setting. The old
  // mask is restored after the loop.
  const mode_t mask = ::umask(022);
  // In every case the expected archive mode is the bitwise AND of the modes involved. For example,
  // 0644 & 0600 = 0600 and 0640 & 0644 = 0640. When files are added one by one, the archive's
  // starting 0644 takes part as well.
  struct Case {
    const char* name;
    std::vector<mode_t> held;
    bool writer;  // written in one pass, or file by file onto an archive that was 0644
    mode_t archive;
  } const cases[] = {
      {"private files", {0600, 0600}, true, 0600},
      {"one private file among shared ones", {0644, 0600}, true, 0600},
      {"files its group reads", {0640, 0644}, true, 0640},
      {"shared files", {0644, 0644}, true, 0644},
      {"a private file added", {0600}, false, 0600},
      {"a shared file added", {0644}, false, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case index (0 to 5) gives each case its own folder and archive name.
    const QString stem = QString::number(&c - cases);
    const QString arc = path(stem + ".lzh");
    QStringList files;
    for (const mode_t mode : c.held) {
      files << file(stem + "/" + QString::number(files.size()) + ".mdb", "data");
      ASSERT_TRUE(::chmod(QFile::encodeName(files.back()).constData(), mode) == 0);
    }
    if (c.writer) {
      lha::ArchiveWriter writer(arc);
      for (const QString& f : files) writer.add(f, QFileInfo(f).fileName());
      writer.commit();
    } else {
      lha::addFile(arc, file(stem + "/list.txt", "shared list"));
      // The chmod sets the archive's mode to a known starting value before the held files are
      // added one by one.
      ASSERT_TRUE(::chmod(QFile::encodeName(arc).constData(), 0644) == 0);
      for (const QString& f : files) lha::addFile(arc, f);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(arc).constData(), &st), 0);
    // Masking with 07777 drops the file-type bits, so the comparison covers the permission,
    // setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, c.archive);
  }
  ::umask(mask);
}
