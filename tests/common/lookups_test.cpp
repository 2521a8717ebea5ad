// Where a registered table and a unit-price data file lie.

#include "common/lookups.h"
#include "common/state.h"

#include "support/vqm_test.h"

#include <QDir>
#include <QFile>

using namespace vqm;
using namespace vqmtest;

namespace {

class LookupsTest : public VqmTest {
 protected:
  void registerTable(int position, const QString& id, const QString& file) {
    // Position indexes the two parallel lists of table ids and table files; the cast is needed
    // because those lists are indexed by std::size_t.
    g().strTblName[static_cast<std::size_t>(position)] = id;
    g().strTblFile[static_cast<std::size_t>(position)] = file;
  }

  QStringList lookup(const QString& id) {
    // Prefilled with "kept" so a test can tell outputs left untouched from outputs cleared to
    // empty; the order is file, id, counterpart file, counterpart id.
    QStringList out(4, QStringLiteral("kept"));
    m000filmntsys(id, out[0], out[1], out[2], out[3]);
    return out;
  }

  void touch(const QString& relative) {
    // Missing parent folders are created first, then an empty file is opened for writing.
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
};

TEST_F(LookupsTest, TablesGiveTheirFileAndTheirCounterpartOnTheOtherSide) {
  registerTable(0, "LINK", "/d/link.mdb");
  registerTable(5, "T114", "/d/std.mdb");
  registerTable(6, "T214", "/d/user.mdb");
  registerTable(7, "T330", "/d/learn.mdb");
  registerTable(8, "T400", "/d/other.mdb");
  registerTable(9, "T000", "/d/sys.mdb");
  registerTable(10, "T090", "/d/sys2.mdb");
  // T114 and T214 form a pair, and either id yields both sides; T120 has no registered partner, so
  // its counterpart outputs come back empty.
  registerTable(11, "T120", "/d/std.mdb");  // no T220 registered

  struct Case {
    QString id;
    QStringList out;
  };
  const QStringList none = {"", "", "", ""};
  for (const Case& c : {
           Case{"T114", {"/d/std.mdb", "T114", "/d/user.mdb", "T214"}},
           Case{"T214", {"/d/std.mdb", "T114", "/d/user.mdb", "T214"}},
           Case{"T120", {"/d/std.mdb", "T120", "", ""}},
           Case{"T330", {"/d/learn.mdb", "T330", "", ""}},
           Case{"T400", {"/d/other.mdb", "T400", "", ""}},
           Case{"T000", {"/d/sys.mdb", "T000", "", ""}},
           Case{"T090", {"/d/sys2.mdb", "T090", "", ""}},
           Case{"LINK", {"/d/link.mdb", "LINK", "", ""}},
           Case{"t114", none},  // the list holds upper case
           Case{"T999", none},
           Case{"", {"kept", "kept", "kept", "kept"}},
       }) {
    EXPECT_EQ(lookup(c.id), c.out) << c.id.toStdString();
  }
  // None of these lookups shows a warning box.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LookupsTest, ARegisteredIdOfNoKnownKindWarnsAndGivesNothing) {
  registerTable(3, "T095", "/d/x.mdb");
  // An id that is registered but of an unrecognised kind clears the outputs and shows one warning
  // box naming the id.
  EXPECT_EQ(lookup("T095"), QStringList({"", "", "", ""}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "予期しない select 文です。[vqmm000] 30 (m000filmntsys) left$(tbw, 4) = T095");
}

TEST_F(LookupsTest, DataFilesAreFoundAmongTheChosenSetsThenInTheirFolders) {
  touch("Tanka/2024年度基礎単価B.MDB");
  touch("Tanka/2024年度損料単価.mdb");
  ProcessState& s = g();
  s.strSetFileName[0] = {"2024年度基礎単価a.mdb"};
  s.strSetFilePath[0] = {"/chosen/2024年度基礎単価A.mdb"};
  // The folder is stored in lower case, yet the lookup still finds files in it.
  s.strSetFolder[0] = {path("Tanka/").toLower()};
  s.lngSetCount = {1, 0, 1, 0};

  struct Case {
    QString name;
    int kind;
    QString found;
  };
  for (const Case& c : {
           // Chosen names are matched ignoring case and extension, so an .LZH name finds the
           // chosen .mdb path.
           Case{"2024年度基礎単価A.LZH", 0, "/chosen/2024年度基礎単価A.mdb"},
           Case{"2024年度基礎単価a.mdb", 0, "/chosen/2024年度基礎単価A.mdb"},
           // In a folder of the kind: the name as the disk spells it.
           Case{"2024年度基礎単価b.lzh", 0, path("Tanka/2024年度基礎単価B.MDB")},
           Case{"2024年度損料単価.mdb", 0, path("Tanka/2024年度損料単価.mdb")},
           Case{"missing.mdb", 0, ""},
           Case{"2024年度基礎単価A.mdb", 1, ""},
           Case{"2024年度基礎単価A.mdb", 2, ""},
           Case{"", 0, ""},
       }) {
    EXPECT_EQ(M000FilPath(c.name, c.kind), c.found) << c.name.toStdString() << " " << c.kind;
  }
}

TEST_F(LookupsTest, ShortPathsOfOneFileCompareEqual) {
  touch("Long Folder/Data File.MDB");
  const QString a = M000ShortPath(path("Long Folder/Data File.MDB"));
  EXPECT_EQ(a, QDir(appPath()).canonicalPath() + "/Long Folder/Data File.MDB");
  // Case differences and "." segments still reach the same file, and the result is the canonical
  // path in the disk's own spelling.
  EXPECT_EQ(M000ShortPath(path("long folder/./DATA FILE.mdb")), a);
  ASSERT_TRUE(QFile::link(path("Long Folder"), path("alias")));
  // A path through a symbolic link resolves to the same canonical path.
  EXPECT_EQ(M000ShortPath(path("alias/Data File.MDB")), a);
  // A missing file or an empty path yields an empty string.
  EXPECT_EQ(M000ShortPath(path("Long Folder/missing.mdb")), "");
  EXPECT_EQ(M000ShortPath(""), "");
}

TEST_F(LookupsTest, ShortPathsOfNamesThatDifferOnlyInCaseStayApart) {
  touch("A.mdb");
  touch("a.mdb");
  // When both spellings exist on disk, each exact spelling resolves to itself rather than to the
  // other.
  EXPECT_EQ(M000ShortPath(path("A.mdb")), QDir(appPath()).canonicalPath() + "/A.mdb");
  EXPECT_EQ(M000ShortPath(path("a.mdb")), QDir(appPath()).canonicalPath() + "/a.mdb");
}

}  // namespace
