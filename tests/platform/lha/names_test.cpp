// Names that differ only between the members of a CP932 pair (U+301C, what input methods here
// type, and U+FF5E, what CP932 gives back, ...) are one name for every look-up, and a file on
// disk keeps its own spelling when extraction writes it again.

#include "lha/lha.h"
#include "lha/library.h"
#include "lha_test_util.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace lhatest;

struct Pair {
  char16_t typed;   // what a Linux user types
  char16_t stored;  // what the archive gives back
};

const Pair kPairs[] = {{0x301C, 0xFF5E}, {0x2212, 0xFF0D}, {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1},
                       {0x00AC, 0xFFE2}, {0x2014, 0x2015}, {0x2016, 0x2225}, {0x00A6, 0xFFE4}};

QString name(const char* before, char16_t c, const char* after) {
  return QString::fromUtf8(before) + QChar(c) + QString::fromUtf8(after);
}

QStringList names(const QString& archive) {
  QStringList n;
  for (const lha::Entry& e : lha::list(archive)) n << e.name;
  return n;
}

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(LhaNames, PairsOfCp932AreOneNameForEveryLookup) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(static_cast<int>(p.typed));
    QTemporaryDir dir;
    const QString arc = dir.filePath("arc.lzh");
    const QString typed = name("単価", p.typed, "表.txt");
    const QString stored = name("単価", p.stored, "表.txt");
    QDir().mkpath(dir.filePath("a"));
    QDir().mkpath(dir.filePath("b"));
    writeFile(dir.filePath("a/" + typed), "first");
    writeFile(dir.filePath("b/" + stored.toUpper()), "second");
    writeFile(dir.filePath("c.txt"), "c");

    lha::addFile(arc, dir.filePath("a/" + typed));
    lha::addFile(arc, dir.filePath("b/" + stored.toUpper()));  // replaces the first
    lha::addFile(arc, dir.filePath("c.txt"));
    EXPECT_EQ(names(arc), QStringList({stored.toUpper(), "c.txt"}));

    // A file of the typed spelling is found and overwritten under its own name.
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    writeFile(out + "/" + typed, "old");
    EXPECT_EQ(lha::extract(arc, out, typed), 1);
    EXPECT_EQ(filesIn(out), QStringList{typed});
    EXPECT_EQ(readFile(out + "/" + typed), "second");
    writeFile(out + "/" + typed, "old");
    EXPECT_EQ(lha::extract(arc, out), 2);
    EXPECT_EQ(filesIn(out), QStringList({"c.txt", typed}));
    EXPECT_EQ(readFile(out + "/" + typed), "second");

    lha::Library lib;
    const uint32_t h = lib.UnlhaOpenArchive(arc, 0);
    lha::Entry e;
    EXPECT_EQ(lib.UnlhaFindFirst(h, name("*", p.typed, "*"), e), 0);
    EXPECT_EQ(e.name, stored.toUpper());
    lib.UnlhaCloseArchive(h);

    EXPECT_EQ(errorOf([&] { lha::renameEntry(arc, "c.txt", typed); }), lha::ErrorKind::Exists);
    lha::renameEntry(arc, typed, name("x", p.typed, ""));
    EXPECT_EQ(names(arc), QStringList({name("x", p.stored, ""), "c.txt"}));
  }
}

TEST(LhaNames, PatternsFoldThePairs) {
  struct Case {
    QString pattern;
    QString name;
    bool match;
  } const cases[] = {
      {u"*\u301C*"_qs, u"a\uFF5Eb"_qs, true},
      {u"a?b"_qs, u"a\uFF5Eb"_qs, true},
      {u"\u2212*.TXT"_qs, u"\uFF0D1.txt"_qs, true},
      {u"\u301C"_qs, u"~"_qs, false},  // the ASCII tilde is another character
  };
  for (const Case& c : cases) {
    lha::Entry e;
    e.name = c.name;
    EXPECT_EQ(lha::matches(c.pattern, e), c.match) << c.pattern.toStdString();
  }
}

}  // namespace
