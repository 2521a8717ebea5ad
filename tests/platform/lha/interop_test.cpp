// Other LHA tools, both ways: archives of jlha (levels 0 to 2, -lh0- to -lh7-, CP932 names)
// read correctly here, and what the writer makes is listed and extracted byte for byte by
// lhasa and by bsdtar. The tools are test aids that scripts/setup installs.

#include "lha/lha.h"
#include "lha_test_util.h"
#include "text/cp932.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace lhatest;

// Names that catch CP932 mistakes: '\' as a second byte (表, ソ), capitals, half-width kana.
std::map<QString, QByteArray> sampleFiles() {
  // Each call rebuilds an equal map because textLike and randomBytes are seeded, so the tests can
  // call this again for the expected data. The empty file covers a zero-length entry, and the
  // 300,000 'z' bytes give long runs of one byte.
  return {
      {u"表示ソフト.txt"_qs, textLike(150'000, 1)},
      {u"VQSYS.MDB"_qs, randomBytes(40'000, 2)},
      {u"ﾃﾞｰﾀ.dat"_qs, QByteArray(300'000, 'z')},
      {u"空.txt"_qs, QByteArray()},
  };
}

// Names are passed to the file system as QStrings, so they are not written as CP932 bytes here;
// only the archive headers carry CP932.
void writeSamples(const QString& folder) {
  QDir().mkpath(folder);
  for (const auto& [name, data] : sampleFiles()) writeFile(folder + "/" + name, data);
}

// The parameter is a header level and a jlha method suffix.
class JlhaArchives : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

TEST_P(JlhaArchives, AreReadCorrectly) {
  const QString jlha = tool("jlha");
  if (jlha.isEmpty()) GTEST_SKIP() << "jlha (jlha-utils) is not installed";
  const auto [level, method] = GetParam();
  QTemporaryDir dir;
  writeSamples(dir.filePath("in"));
  // The command is concatenated: level 1 with "o5" gives "a1o5y", and "z" at level 0 gives "a0zy".
  QStringList args{QStringLiteral("a%1%2y").arg(level).arg(QLatin1String(method)),
                   dir.filePath("j.lzh")};
  for (const auto& [name, data] : sampleFiles()) args << name;
  // Run inside "in" with bare names, so the entries carry no directory.
  const Result r = run(jlha, args, dir.filePath("in"));
  ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();

  const QString arc = dir.filePath("j.lzh");
  std::map<QString, lha::Entry> entries;
  // Keyed by name, so duplicate names would collapse and fail the size check below.
  for (const lha::Entry& e : lha::list(arc)) entries[e.name] = e;
  ASSERT_EQ(entries.size(), sampleFiles().size());
  // "z" stands for -lh0-; otherwise the digit after the 'o' is used, e.g. "o6" gives "-lh6-".
  const QString expectedMethod =
      QString(method) == "z" ? "-lh0-" : QStringLiteral("-lh%1-").arg(method[1]);
  for (const auto& [name, data] : sampleFiles()) {
    ASSERT_EQ(entries.count(name), 1u) << name.toStdString();
    const lha::Entry& e = entries[name];
    EXPECT_EQ(e.headerLevel, level);
    EXPECT_EQ(e.originalSize, static_cast<uint32_t>(data.size()));
    EXPECT_EQ(e.crc, crc16(data));
    // The method is asserted only for non-empty .txt entries, which here means 表示ソフト.txt.
    if (name.endsWith(".txt") && !data.isEmpty()) {
      EXPECT_EQ(e.method, expectedMethod);
    }
  }
  EXPECT_NO_THROW(lha::check(arc, lha::CheckLevel::Data));
  EXPECT_EQ(lha::extract(arc, dir.filePath("out")), static_cast<int>(sampleFiles().size()));
  for (const auto& [name, data] : sampleFiles()) {
    // Comparing with == under EXPECT_TRUE keeps a failure message to the name instead of printing
    // both buffers.
    EXPECT_TRUE(readFile(dir.filePath("out/" + name)) == data) << name.toStdString();
  }
}

// Three levels times four methods gives 12 cases, named like "lh5_level2".
INSTANTIATE_TEST_SUITE_P(LevelsAndMethods, JlhaArchives,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values("z", "o5", "o6", "o7")),
                         [](const auto& info) {
                           const std::string method = std::get<1>(info.param);
                           // substr(1) drops the leading 'o'.
                           const std::string lh = method == "z" ? "0" : method.substr(1);
                           return "lh" + lh + "_level" + std::to_string(std::get<0>(info.param));
                         });

class OurArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    writeSamples(dir.filePath("in"));
    arc = dir.filePath("ours.lzh");
    for (const auto& [name, data] : sampleFiles()) lha::addFile(arc, dir.filePath("in/" + name));
    // A renamed entry has a header the writer edited; its data fills blocks of the most codes
    // the format allows.
    writeFile(dir.filePath("in/x.txt"), textLike(400'000, 9));
    lha::addFile(arc, dir.filePath("in/x.txt"));
    lha::renameEntry(arc, "x.txt", "0001");
  }

  // This mirrors SetUp, with "0001" holding the same seeded 400,000 bytes that were written as
  // x.txt.
  std::map<QString, QByteArray> expected() const {
    auto files = sampleFiles();
    files["0001"] = textLike(400'000, 9);
    return files;
  }

  QTemporaryDir dir;
  QString arc;
};

TEST_F(OurArchives, AreListedAndExtractedByLhasa) {
  // Falls back to an executable named lha; tool() returns an empty string when a name is not on
  // the PATH.
  const QString lhasa = tool("lhasa").isEmpty() ? tool("lha") : tool("lhasa");
  if (lhasa.isEmpty()) GTEST_SKIP() << "lhasa is not installed";
  const Result test = run(lhasa, {"t", arc}, dir.path());
  EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
  const Result listing = run(lhasa, {"l", arc}, dir.path());
  EXPECT_TRUE(listing.output.contains("VQSYS.MDB")) << listing.output.toStdString();

  QDir().mkpath(dir.filePath("x"));
  // Extracting into its own folder means rawNames sees only the extracted files.
  const Result x = run(lhasa, {"x", arc}, dir.filePath("x"));
  ASSERT_EQ(x.exitCode, 0) << x.output.toStdString();
  // lhasa writes the names' CP932 bytes as they are.
  std::vector<QByteArray> want;
  // rawNames returns sorted byte names, so the expected names are sorted the same way.
  for (const auto& [name, data] : expected()) want.push_back(text::toCp932(name));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(rawNames(dir.filePath("x")), want);
  for (const auto& [name, data] : expected()) {
    EXPECT_TRUE(readRaw(dir.filePath("x"), text::toCp932(name)) == data) << name.toStdString();
  }
  // Removes the extracted files by their raw byte names before the temporary folder goes away.
  removeRaw(dir.filePath("x"));
}

TEST_F(OurArchives, AreListedAndExtractedByBsdtar) {
  const QString bsdtar = tool("bsdtar");
  if (bsdtar.isEmpty()) GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed";
  // hdrcharset=CP932 makes bsdtar decode the names, and run() sets LC_ALL to C.UTF-8, so the
  // listing can be searched for the UTF-8 names.
  const Result listing =
      run(bsdtar, {"-t", "--options", "hdrcharset=CP932", "-f", arc}, dir.path());
  ASSERT_EQ(listing.exitCode, 0) << listing.output.toStdString();
  for (const auto& [name, data] : expected()) {
    EXPECT_TRUE(listing.output.contains(name.toUtf8())) << name.toStdString();
  }
  QDir().mkpath(dir.filePath("b"));
  const Result x =
      run(bsdtar, {"-x", "--options", "hdrcharset=CP932", "-f", arc}, dir.filePath("b"));
  ASSERT_EQ(x.exitCode, 0) << x.output.toStdString();
  for (const auto& [name, data] : expected()) {
    EXPECT_TRUE(readFile(dir.filePath("b/" + name)) == data) << name.toStdString();
  }
}

}  // namespace
