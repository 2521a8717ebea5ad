// The companion files a design-document file links both ways.

#include "datafiles_fixture.h"

#include "common/state.h"
#include "update/maintelink.h"

#include "sample/databases.h"
#include "sample/tables.h"

#include <QDir>
#include <QFile>

using namespace vqm;
using db::FieldType;

namespace {

// A T030 row: L000, L013, M014 (an invalid QVariant is Null).
struct Link {
  int l000;
  int l013;
  QVariant m014;
};

class MaintelinkTest : public updatetest::DataFilesTest {
 protected:
  // A design-document file (letter A unless given) with its links.
  QString design(const QString& name, const std::vector<Link>& links, const QString& letter = "A") {
    const QString file = path(name);
    QDir().mkpath(QFileInfo(file).path());
    const db::TableDef t030 = sample::table(
        "T030",
        {sample::field("L000", FieldType::Long), sample::field("L013", FieldType::Long),
         sample::field("M014", FieldType::Memo)},
        {sample::index("Key00", {"L000"})});
    const QString password = updatetest::passwordOf(letter);
    sample::createDatabase(file, password, {t030});
    db::Workspace ws;
    db::Database d = ws.openDatabase(file, false, false, password);
    std::vector<QVariantList> rows;
    for (const Link& l : links) rows.push_back({l.l000, l.l013, l.m014});
    sample::addRows(d, "T030", rows);
    ws.close();
    return file;
  }

  QString list;
};

TEST_F(MaintelinkTest, ListsTheCompanionsLinkedFromBothSides) {
  const QString c = path("work/kojifiles/");
  design("work/kojifiles/a.mdb", {{10, 1, "koji.mdb"}});
  design("work/kojifiles/b.mdb", {{20, 99, "koji.mdb"}});  // links back to another row
  design("work/kojifiles/c.mdb", {{31, 3, "koji.mdb"}});   // has no row 30
  design("work/kojifiles/d.mdb", {{40, 4, "koji.mdb"}});
  const QString file = design("work/koji.mdb", {{1, 10, "a.mdb"},
                                                {2, 20, "b.mdb"},
                                                {3, 30, "c.mdb"},
                                                {4, 40, "D.MDB"},  // any letter case
                                                {5, 10, "a.mdb"},  // listed once
                                                {6, 60, "missing.mdb"},
                                                {7, 70, QVariant()}});
  EXPECT_EQ(maintelink(file, list), 0);
  EXPECT_EQ(list, c + "a.mdb|" + c + "D.MDB|");
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(g().dbSlot[91].isSet());
  EXPECT_FALSE(g().dbSlot[92].isSet());
}

TEST_F(MaintelinkTest, AnEmptyTableOrAMissingCompanionFolderListsNothing) {
  EXPECT_EQ(maintelink(design("w/empty.mdb", {}), list), 0);
  EXPECT_EQ(list, "");
  EXPECT_EQ(maintelink(design("w/alone.mdb", {{1, 2, "x.mdb"}}), list), 0);
  EXPECT_EQ(list, "");
}

// Only the part before the first "." names the companion folder.
TEST_F(MaintelinkTest, TheCompanionFolderDropsEverythingFromTheFirstDot) {
  design("w/afiles/p.mdb", {{2, 1, "a.b.mdb"}});
  EXPECT_EQ(maintelink(design("w/a.b.mdb", {{1, 2, "p.mdb"}}), list), 0);
  EXPECT_EQ(list, path("w/afiles/p.mdb|"));
}

// A name from the table never leads out of the companion folder: only its last part counts
// there, and a link inside the folder is not followed.
TEST_F(MaintelinkTest, ANameNeverLeadsOutOfTheCompanionFolder) {
  design("w/outside.mdb", {{9, 1, "../k.mdb"}});
  design("w/sub/deep.mdb", {{9, 2, "k.mdb"}});
  QDir().mkpath(path("w/kfiles"));
  ASSERT_TRUE(QFile::link(path("w/outside.mdb"), path("w/kfiles/linked.mdb")));
  const QString file = design("w/k.mdb", {{1, 9, "../outside.mdb"},
                                          {2, 9, "sub/deep.mdb"},
                                          {3, 9, path("w/outside.mdb")},
                                          {4, 9, "linked.mdb"},
                                          {5, 9, ".."}});
  EXPECT_EQ(maintelink(file, list), 0);
  EXPECT_EQ(list, "");
  // The same last part inside the companion folder is what counts.
  design("w/kfiles/outside.mdb", {{9, 1, "k.mdb"}});
  EXPECT_EQ(maintelink(file, list), 0);
  EXPECT_EQ(list, path("w/kfiles/outside.mdb|"));
}

TEST_F(MaintelinkTest, AFileThatCannotBeOpenedEndsTheWalkWithItsError) {
  design("w/mfiles/good.mdb", {{10, 1, "m.mdb"}});
  design("w/mfiles/locked.mdb", {{20, 2, "m.mdb"}}, "another password");
  design("w/mfiles/late.mdb", {{30, 3, "m.mdb"}});
  const QString file =
      design("w/m.mdb", {{1, 10, "good.mdb"}, {2, 20, "locked.mdb"}, {3, 30, "late.mdb"}});
  EXPECT_EQ(maintelink(file, list), 3031);
  EXPECT_EQ(list, path("w/mfiles/good.mdb|"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "確認[VQM]");
  EXPECT_EQ(beeps(), 1);
  EXPECT_FALSE(g().dbSlot[91].isSet());
  EXPECT_FALSE(g().dbSlot[92].isSet());

  EXPECT_EQ(maintelink(design("w/nolinks.mdb", {}, "another password"), list), 3031);
  EXPECT_EQ(list, "");
}

}  // namespace
