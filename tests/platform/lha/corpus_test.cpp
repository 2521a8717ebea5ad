// lhasa's corpus of archives made by some 25 real LHA programs (tests/data/lhasa-archives):
// every file entry reads as the `lhasa` command reads it, live — the same bytes and the same
// CRC verdict — or the archive is refused for one of the reasons the README lists, recorded
// below. Extracting a whole archive writes every file entry, or is refused for a link or a
// name without a file name. Then one test for each fault the corpus showed.

#include "lha/lh5_encoder.h"
#include "lha/lha.h"
#include "lha/reader.h"
#include "lha_test_util.h"
#include "text/cp932.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <lha_decoder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace lha {
inline void PrintTo(ErrorKind k, std::ostream* os) { *os << "ErrorKind " << static_cast<int>(k); }
}  // namespace lha

namespace {

using namespace lhatest;

const QString kCorpus = QStringLiteral(VQM_TEST_DATA_DIR "/lhasa-archives");

// Archives refused whole, and why (the README's list).
const std::map<QString, lha::ErrorKind> kRefusedArchives = {
    // Self-extracting programs whose archive lhasa does not find either (it lists nothing).
    {"explzh_723/declha_sfx_ansi.exe", lha::ErrorKind::NotArchive},
    {"explzh_723/declha_sfx_unicode.exe", lha::ErrorKind::NotArchive},
    // Headers liblhasa does not read (it stops there, or lists nothing): level 0 directory
    // entries with Unix extensions, a level 1 directory stored as an empty -lh0- file.
    {"lha_osk_201/h0_subdir.lzh", lha::ErrorKind::Unsupported},
    {"lha_unix114i/h0_subdir.lzh", lha::ErrorKind::Unsupported},
    {"lha_amiga_122/lh0_dirs_bug.lzh", lha::ErrorKind::Unsupported},
    // 4,718,592,000 bytes: lhasa reads only the low 32 bits of the size.
    {"morphos_lha_2717/h2_huge.lzh", lha::ErrorKind::TooLarge},
    // Cut off inside the entry's data (lhasa: a CRC error).
    {"regression/truncated.lzh", lha::ErrorKind::Damaged},
};

// Archives that read but are not extracted, and why: links, names that would leave the folder,
// names that command a terminal.
const std::map<QString, QString> kRefusedExtractions = {
    // "/tmp/" + ESC "]2;malicious" BEL LF: an escape sequence that retitles the terminal.
    {"regression/badterm.lzh", "名前に制御文字を含む"},
    // Symbolic links, some with a file written through them after.
    {"lha_unix114i/h0_symlink.lzh", "展開先の外を指す"},
    {"lha_unix114i/h1_symlink.lzh", "展開先の外を指す"},
    {"lha_unix114i/h1_symlink2.lzh", "展開先の外を指す"},
    {"lha_unix114i/h1_symlink3.lzh", "展開先の外を指す"},
    {"lha_unix114i/h2_symlink.lzh", "展開先の外を指す"},
    {"lha_unix114i/h2_symlink2.lzh", "展開先の外を指す"},
    {"lha_unix114i/h2_symlink3.lzh", "展開先の外を指す"},
    {"regression/symlink1.lzh", "展開先の外を指す"},
    {"regression/symlink2.lzh", "展開先の外を指す"},
    {"regression/symlink3.lzh", "展開先の外を指す"},
};

struct OurEntry {
  lha::Entry entry;
  std::optional<lha::ErrorKind> error;
  QByteArray data;
};

struct Ours {
  std::optional<lha::ErrorKind> error;  // of the archive as a whole
  std::vector<OurEntry> entries;
};

Ours readOurs(const QString& path) {
  Ours out;
  try {
    lha::detail::ArchiveReader reader(path);
    while (reader.next()) {
      OurEntry e{reader.entry(), std::nullopt, {}};
      e.error = errorOf([&] {
        reader.readData([&](const uint8_t* d, size_t n) {
          e.data.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
        });
      });
      out.entries.push_back(e);
    }
  } catch (const lha::Error& e) {
    out.error = e.kind();
  }
  return out;
}

bool lhasaDecodes(const QString& method) {
  QByteArray m = method.toLatin1();
  return lha_decoder_for_name(m.data()) != nullptr;
}

// What `lhasa p` prints: for each file entry a "::::::::" line, its name, another such line,
// then its data; a link prints one line instead.
std::vector<QByteArray> lhasaData(const QString& lhasa, const QString& archive) {
  const Result r = run(lhasa, {"p", archive}, QDir::tempPath());
  const QByteArray out = r.output;
  static const QRegularExpression marker(QStringLiteral("::::::::\\n[^\\n]*\\n::::::::\\n"));
  static const QRegularExpression link(QStringLiteral("Symbolic Link [^\\n]*\\n$"));
  const QString text = QString::fromLatin1(out);  // one unit per byte
  std::vector<QByteArray> chunks;
  qsizetype dataStart = -1;
  auto close = [&](qsizetype end) {
    if (dataStart < 0) return;
    QString chunk = text.mid(dataStart, end - dataStart);
    chunk.remove(link);
    chunks.push_back(chunk.toLatin1());
  };
  for (auto it = marker.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    close(m.capturedStart());
    dataStart = m.capturedEnd();
  }
  close(text.size());
  return chunks;
}

// What `lhasa t` says of each entry it tests: true for "Tested", false for a CRC error.
std::vector<bool> lhasaVerdicts(const QString& lhasa, const QString& archive) {
  const Result r = run(lhasa, {"t", archive}, QDir::tempPath());
  std::vector<bool> verdicts;
  for (const QByteArray& line : r.output.split('\n')) {
    const qsizetype at = line.lastIndexOf("\t- ");
    if (at < 0) continue;
    const QByteArray status = line.mid(at + 3).trimmed();
    verdicts.push_back(status == "Tested");
    EXPECT_TRUE(status == "Tested" || status == "CRC error") << status.constData();
  }
  return verdicts;
}

// The archives under a folder, by their names there.
std::vector<QString> archivesIn(const QString& folder) {
  std::vector<QString> files;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString f = QDir(folder).relativeFilePath(it.next());
    if (!f.endsWith(".md") && !f.endsWith("README")) files.push_back(f);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Extracting the whole archive flat: refused where a link, a name without a file name or a name
// with a control character is in it (the listed archives), else every file entry written when
// each reads.
void expectExtraction(const QString& path, const QString& name, const Ours& ours) {
  // Extraction is flat: entries of one file name (ASCII case and CP932's look-alikes aside)
  // give one file, the last of them.
  QSet<QString> names;
  bool refused = false;
  bool allRead = true;
  for (const OurEntry& e : ours.entries) {
    refused |= e.entry.kind == lha::EntryKind::Link || !e.entry.safeName;
    if (e.entry.kind != lha::EntryKind::File) continue;
    names.insert(text::storedNameFolds(e.entry.fileName()));
    allRead &= !e.error.has_value();
  }
  const auto files = static_cast<int>(names.size());
  QTemporaryDir out;
  int written = 0;
  std::optional<lha::Error> error;
  try {
    written = lha::extract(path, out.path());
  } catch (const lha::Error& e) {
    error = e;
  }
  const auto listed = kRefusedExtractions.find(name);
  EXPECT_EQ(refused, listed != kRefusedExtractions.end());
  if (refused) {
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), lha::ErrorKind::Refused);
    if (listed != kRefusedExtractions.end()) {
      EXPECT_TRUE(error->message().contains(listed->second)) << error->what();
      // The message shows the name's control characters as escapes, never raw.
      for (const QChar c : error->message()) EXPECT_FALSE(c.unicode() < 0x20 || c == u'\x7F');
    }
    EXPECT_TRUE(QDir(out.path()).isEmpty());
  } else if (allRead && files > 0) {
    EXPECT_FALSE(error.has_value()) << error->what();
    EXPECT_EQ(written, files);
  } else {
    EXPECT_TRUE(error.has_value());
  }
}

// Compares one archive; returns how many entries' bytes it compared.
int compareWithLhasa(const QString& lhasa, const QString& folder, const QString& name) {
  const QString path = folder + "/" + name;
  const Ours ours = readOurs(path);
  const auto refused = kRefusedArchives.find(name);
  if (refused != kRefusedArchives.end()) {
    EXPECT_EQ(ours.error, refused->second);
    if (refused->second == lha::ErrorKind::NotArchive) {
      EXPECT_TRUE(lhasaData(lhasa, path).empty());
    }
    return 0;
  }
  EXPECT_EQ(ours.error, std::nullopt);

  const std::vector<QByteArray> data = lhasaData(lhasa, path);
  const std::vector<bool> verdicts = lhasaVerdicts(lhasa, path);
  int compared = 0;
  size_t d = 0;
  size_t v = 0;
  for (const OurEntry& e : ours.entries) {
    SCOPED_TRACE(e.entry.name.toStdString());
    if (e.entry.kind != lha::EntryKind::File) continue;
    if (d >= data.size()) {
      ADD_FAILURE() << "lhasa printed fewer entries";
      return compared;
    }
    const QByteArray& theirs = data[d++];
    if (!lhasaDecodes(e.entry.method)) {
      // Neither reads it: lhasa prints nothing and tests nothing.
      EXPECT_EQ(e.error, lha::ErrorKind::Unsupported);
      EXPECT_TRUE(theirs.isEmpty());
      continue;
    }
    if (v >= verdicts.size()) {
      ADD_FAILURE() << "lhasa tested fewer entries";
      return compared;
    }
    if (verdicts[v++]) {
      EXPECT_EQ(e.error, std::nullopt);
      EXPECT_TRUE(e.data == theirs) << e.data.size() << " bytes, lhasa " << theirs.size();
      ++compared;
    } else {
      EXPECT_TRUE(e.error == lha::ErrorKind::Crc || e.error == lha::ErrorKind::Damaged);
    }
  }
  EXPECT_EQ(d, data.size());
  EXPECT_EQ(v, verdicts.size());
  expectExtraction(path, name, ours);
  return compared;
}

TEST(LhaCorpus, EveryArchiveReadsAsLhasaReadsItOrIsRefusedForAListedReason) {
  const QString lhasa = tool("lhasa");
  if (lhasa.isEmpty()) GTEST_SKIP() << "lhasa is not installed";
  const std::vector<QString> archives = archivesIn(kCorpus);
  ASSERT_EQ(archives.size(), 231u);
  int compared = 0;
  for (const QString& name : archives) {
    SCOPED_TRACE(name.toStdString());
    compared += compareWithLhasa(lhasa, kCorpus, name);
  }
  EXPECT_GT(compared, 250);
}

TEST(LhaCorpus, InputsTheFuzzerFoundReadAsLhasaReadsThem) {
  const QString lhasa = tool("lhasa");
  if (lhasa.isEmpty()) GTEST_SKIP() << "lhasa is not installed";
  const QString folder = QStringLiteral(VQM_TEST_DATA_DIR "/lha-fuzz");
  const std::vector<QString> archives = archivesIn(folder);
  ASSERT_FALSE(archives.empty());
  for (const QString& name : archives) {
    SCOPED_TRACE(name.toStdString());
    compareWithLhasa(lhasa, folder, name);
  }
}

// The faults the corpus showed, one archive each.

QByteArray extractOne(const QString& archive, const QString& name) {
  QTemporaryDir out;
  lha::extract(kCorpus + "/" + archive, out.path(), name);
  return readFile(out.filePath(name));
}

TEST(LhaCorpus, MacLhaEntriesGiveTheirDataForkWhateverTheMethod) {
  // The "non-Mac" archive has the file as it is (its CRC is the file's).
  const QByteArray gpl = extractOne("maclha_224/l1_nm_lh5.lzh", "gpl-2");
  ASSERT_EQ(gpl.size(), 18092);
  for (const char* archive : {"maclha_224/l1_lh1.lzh", "maclha_224/l1_lh5.lzh",
                              "maclha_224/l2_lh1.lzh", "maclha_224/l2_lh5.lzh"}) {
    SCOPED_TRACE(archive);
    EXPECT_NO_THROW(lha::check(kCorpus + "/" + archive, lha::CheckLevel::Data));
    EXPECT_TRUE(extractOne(archive, "gpl-2") == gpl);
  }
  for (const char* archive : {"maclha_224/l1_subdir.lzh", "maclha_224/l2_full_subdir.lzh"}) {
    SCOPED_TRACE(archive);
    EXPECT_EQ(extractOne(archive, "hello.txt"), "hello world");  // -lh0-
  }
}

// A MacBinary header is taken off only where it names the entry and its forks fill the
// stream; the CRC is of the whole stream.
TEST(LhaCorpus, AMacBinaryHeaderComesOffOnlyWhereItMatchesTheEntry) {
  const uint32_t time = 1'600'000'000;
  auto macBinary = [&](const QByteArray& name, const QByteArray& dataFork,
                       const QByteArray& resourceFork) {
    QByteArray b(128, '\0');
    b[1] = static_cast<char>(name.size());
    b.replace(2, name.size(), name);
    auto be32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    be32(0x53, static_cast<uint32_t>(dataFork.size()));
    be32(0x57, static_cast<uint32_t>(resourceFork.size()));
    be32(0x5F, time + 2082844800u + 9 * 3600);  // local time of a Mac nine hours east
    b += dataFork + resourceFork;
    b.append((128 - b.size() % 128) % 128, '\0');
    return b;
  };
  struct Case {
    const char* what;
    uint8_t os;
    QByteArray stream;
    QByteArray expected;
  } const cases[] = {
      {"data fork", 'm', macBinary("a.txt", "hello", "rsrc"), "hello"},
      {"resource fork only", 'm', macBinary("a.txt", "", "rsrc"), "rsrc"},
      {"another name", 'm', macBinary("b.txt", "hello", ""), macBinary("b.txt", "hello", "")},
      {"not from a Mac", 'M', macBinary("a.txt", "hello", ""), macBinary("a.txt", "hello", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawEntry e;
    e.name = "a.txt";
    e.os = c.os;
    e.time = time;
    e.data = c.stream;
    QTemporaryDir dir;
    writeFile(dir.filePath("m.lzh"), rawArchive({e}));
    EXPECT_EQ(lha::extract(dir.filePath("m.lzh"), dir.filePath("out")), 1);
    EXPECT_EQ(readFile(dir.filePath("out/a.txt")), c.expected);
  }
}

TEST(LhaCorpus, AnEntryOf4GiBOrMoreIsRefusedNotCut) {
  const QString huge = kCorpus + "/morphos_lha_2717/h2_huge.lzh";  // 4,718,592,000 bytes
  QTemporaryDir out;
  for (const auto& f : std::vector<std::function<void()>>{
           [&] { lha::list(huge); }, [&] { lha::check(huge, lha::CheckLevel::Headers); },
           [&] { lha::extract(huge, out.path()); }}) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const lha::Error& e) {
      EXPECT_EQ(e.kind(), lha::ErrorKind::TooLarge);
      EXPECT_TRUE(e.message().contains("zero.bin") && e.message().contains("4GB"));
    }
  }
  EXPECT_TRUE(rawNames(out.path()).empty());
}

// -lh4- is decoded as -lh5- (liblhasa does): an offset table of -lh5-'s size and distances
// beyond 4 KiB read.
TEST(LhaCorpus, Lh4DataWithALh5SizedOffsetTableDecodes) {
  const QByteArray data = textLike(200'000, 4);
  QByteArray packed;
  lha::detail::Lh5Encoder encoder(
      [&](const uint8_t* d, size_t n) { packed.append(reinterpret_cast<const char*>(d), n); });
  encoder.write(reinterpret_cast<const uint8_t*>(data.constData()),
                static_cast<size_t>(data.size()));
  encoder.finish();
  RawEntry e;
  e.method = "-lh4-";
  e.name = "t.txt";
  e.data = packed;
  e.originalSize = static_cast<uint32_t>(data.size());
  e.crc = crc16(data);
  QTemporaryDir dir;
  writeFile(dir.filePath("t4.lzh"), rawArchive({e}));
  EXPECT_EQ(lha::extract(dir.filePath("t4.lzh"), dir.filePath("out")), 1);
  EXPECT_TRUE(readFile(dir.filePath("out/t.txt")) == data);
}

TEST(LhaCorpus, NamesWithALeadingSeparatorExtractFlat) {
  struct Case {
    const char* archive;
    const char* file;
    QByteArray data;
  } const cases[] = {
      {"lhmelt_16536/h0_subdir.lzh", "hello.txt", "hello world\n"},
      {"lhmelt_16536/h2_subdir.lzh", "hello.txt", "hello world\n"},
      {"tascal_lha_051h/abspath.lzh", "hello.txt", "hello world\n"},
      {"regression/abspath.lzh", "absolute_path.txt",
       "This is a file that has an absolute filename.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const QString arc = kCorpus + "/" + c.archive;
    const std::vector<lha::Entry> entries = lha::list(arc);
    ASSERT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const lha::Entry& e) { return e.name.startsWith('/'); }));
    QTemporaryDir out;
    EXPECT_EQ(lha::extract(arc, out.path()), 1);
    EXPECT_EQ(rawNames(out.path()), std::vector<QByteArray>{c.file});
    EXPECT_EQ(readFile(out.filePath(c.file)), c.data);
  }
}

TEST(LhaCorpus, AnArchiveWithoutTheEndByteReads) {
  const QString arc = kCorpus + "/generated/lzs/lzs.lzs";
  ASSERT_NE(readFile(arc).back(), '\0');
  QTemporaryDir out;
  EXPECT_NO_THROW(lha::check(arc, lha::CheckLevel::Data));
  EXPECT_EQ(lha::extract(arc, out.path()), static_cast<int>(lha::list(arc).size()));
}

// A valid archive with something liblhasa does not read says what, not "not an archive".
TEST(LhaCorpus, FeaturesNotReadAreNamed) {
  QTemporaryDir dir;
  QByteArray level4 = rawArchive({RawEntry{}});
  level4[20] = 4;
  writeFile(dir.filePath("level4.lzh"), level4);
  writeFile(dir.filePath("text.lzh"), "plain text, long enough to hold a header's fields");
  struct Case {
    QString archive;
    lha::ErrorKind kind;
    QStringList said;
  } const cases[] = {
      {kCorpus + "/unlha32/lh2.lzh", lha::ErrorKind::Unsupported, {"LICENSE.MIT", "-lh2-"}},
      {kCorpus + "/lha_unix114i/h0_subdir.lzh", lha::ErrorKind::Unsupported, {"ﾚﾍﾞﾙ0", "-lhd-"}},
      {dir.filePath("level4.lzh"), lha::ErrorKind::Unsupported, {"ﾚﾍﾞﾙ4", "-lh0-"}},
      {dir.filePath("text.lzh"), lha::ErrorKind::NotArchive, {"ではありません"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive.toStdString());
    try {
      lha::check(c.archive, lha::CheckLevel::Data);
      ADD_FAILURE() << "no error";
    } catch (const lha::Error& e) {
      EXPECT_EQ(e.kind(), c.kind);
      for (const QString& s : c.said) EXPECT_TRUE(e.message().contains(s)) << e.what();
    }
  }
}

}  // namespace
