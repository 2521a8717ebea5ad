// The unit-price district table (kind 18): an added file's rows from the kind's book upward go
// into the target key by key, each key's T131 rows in place of the target's.

#include "prices_fixture.h"

#include "hierarchy_parts/m200mnt18.h"

#include "common/slots.h"
#include "common/state.h"

using namespace vqm;
using namespace pricetest;
using db::FieldType;

namespace {

// The kind's book; source main rows below it, such as kBook - 1, are not copied.
constexpr qint32 kBook = 20000000;

// Main table T130, keyed on L000 without uniqueness.
db::TableDef mainDef() {
  return dbtest::table(
      "T130", {dbtest::field("L000", FieldType::Long), dbtest::field("A010", FieldType::Text, 50)},
      {dbtest::index("Key00", {"L000"})});
}

// primary: the target's key refuses a second row of the same key and number.
db::TableDef rowsDef(bool primary) {
  db::TableDef t =
      dbtest::table("T131",
                    {dbtest::field("L000", FieldType::Long), dbtest::field("L001", FieldType::Long),
                     dbtest::field("A010", FieldType::Text, 50)},
                    {dbtest::index("Key00", {"L000", "L001"})});
  // Only the target passes true, so only the target refuses a repeated L000 and L001; the source
  // may hold duplicates.
  t.indexes[0].primary = primary;
  t.indexes[0].unique = primary;
  return t;
}

QVariantList row(qint32 key, const QString& text) { return {key, text}; }
QVariantList sub(qint32 key, qint32 n, const QString& text) { return {key, n, text}; }

class Kind18Test : public PriceTest {
 protected:
  // Source is upd.mdb in slotUpdUser and target usr.mdb in slotUser. T130 and T131 open as
  // recordsets 40, 41 and 60, 61, the first two entries of the src and target arrays run() passes.
  void open(const Rows& srcMain, const Rows& srcRows, const Rows& tgtMain, const Rows& tgtRows,
            bool targetReadOnly = false) {
    build(path("upd.mdb"), slotUpdUser, {{mainDef(), srcMain}, {rowsDef(false), srcRows}});
    build(path("usr.mdb"), slotUser, {{mainDef(), tgtMain}, {rowsDef(true), tgtRows}});
    ASSERT_NO_FATAL_FAILURE(openDb(path("upd.mdb"), slotUpdUser, true));
    ASSERT_NO_FATAL_FAILURE(openDb(path("usr.mdb"), slotUser, targetReadOnly));
    for (int i = 0; i < 2; ++i) {
      const QString table = i == 0 ? "T130" : "T131";
      ASSERT_NO_FATAL_FAILURE(openRs(table, 40 + i, slotUpdUser));
      ASSERT_NO_FATAL_FAILURE(openRs(table, 60 + i, slotUser));
    }
  }
  int run(int inttiku = 0) {
    // Twin slots 30 and up and other slots 50 and up are passed, but nothing opens them here.
    M200Slots twin{}, src{}, other{}, target{};
    for (int i = 0; i < 10; ++i) {
      twin[i] = 30 + i;
      src[i] = 40 + i;
      other[i] = 50 + i;
      target[i] = 60 + i;
    }
    qint32 book = kBook;
    // Passes kind 18 as intla1, kBook as the book and intmode 0.
    return m200mnt_18("upd.mdb", slotUpdUser, 18, twin, src, other, target, book, path("std.mdb"),
                      path("usr.mdb"), slotStd, slotUser, inttiku, 0);
  }
  QStringList main() const { return rowsOf(slotUser, "T130"); }
  QStringList rows() const { return rowsOf(slotUser, "T131"); }
};

TEST_F(Kind18Test, EachKeyTakesTheSourceRowAndTheRowsOfItsOwnKey) {
  ASSERT_NO_FATAL_FAILURE(
      open({row(kBook - 1, "below"), row(kBook + 1, "one new"), row(kBook + 2, "two new"),
            row(kBook + 3, "three new"), row(kBook + 5, "five new")},
           {sub(kBook - 1, 0, "below"), sub(kBook + 1, 0, "1a new"), sub(kBook + 1, 7, "1b new"),
            sub(kBook + 3, 1, "3a new")},
           {row(kBook - 1, "old"), row(kBook + 1, "one old"), row(kBook + 2, "two old"),
            row(kBook + 4, "four old"), row(kBook + 5, "five old")},
           {sub(kBook - 1, 0, "old"), sub(kBook + 1, 0, "1a old"), sub(kBook + 1, 1, "1b old"),
            sub(kBook + 1, 2, "1c old"), sub(kBook + 2, 0, "2a old"), sub(kBook + 4, 0, "4a old"),
            sub(kBook + 5, 0, "5a old")}));
  EXPECT_EQ(run(), 0);
  // Key 2's main row takes "two new" and key 3 is added. kBook - 1 and key 4, which the source
  // lacks in the book, keep their target values.
  EXPECT_EQ(main(), QStringList({"19999999,old", "20000001,one new", "20000002,two new",
                                 "20000003,three new", "20000004,four old", "20000005,five new"}));
  // Key 1: exactly the source's two rows. Key 3: added. Keys 2 and 5 have no source rows of
  // their own, whether later keys have some or not: the target's stay.
  EXPECT_EQ(rows(), QStringList({"19999999,0,old", "20000001,0,1a new", "20000001,7,1b new",
                                 "20000002,0,2a old", "20000003,1,3a new", "20000004,0,4a old",
                                 "20000005,0,5a old"}));
  EXPECT_TRUE(log().isEmpty());
  EXPECT_EQ(g().intMainteErr, 0);
}

TEST_F(Kind18Test, ADistrictFileOrAFileOfNoKnownClassChangesNothing) {
  struct Case {
    int inttiku;
    QStringList boxes;
  };
  // A district file (-1) changes nothing silently; an unknown sort (1) also shows one warning box
  // naming it.
  const Case cases[] = {
      {-1, {}},
      {1, {"予期しない select 文です。[vqmm200] 22 (m200mnt_18) inttiku = 1"}},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(open({row(kBook + 1, "new")}, {sub(kBook + 1, 0, "new")},
                                 {row(kBook + 1, "old")}, {sub(kBook + 1, 0, "old")}));
    EXPECT_EQ(run(c.inttiku), 0) << c.inttiku;
    EXPECT_EQ(boxTexts(), c.boxes) << c.inttiku;
    EXPECT_EQ(main(), QStringList({"20000001,old"})) << c.inttiku;
    EXPECT_EQ(rows(), QStringList({"20000001,0,old"})) << c.inttiku;
    EXPECT_TRUE(log().isEmpty()) << c.inttiku;
    // Each case starts over so the next open builds fresh files.
    restart();
  }
}

TEST_F(Kind18Test, NoSourceRowInTheBookWritesNothing) {
  // Only source main rows in the book drive the copy, so with only kBook - 5 the T131 row of kBook
  // + 1 is not copied.
  ASSERT_NO_FATAL_FAILURE(open({row(kBook - 5, "below")}, {sub(kBook + 1, 0, "new")},
                               {row(kBook + 1, "old")}, {sub(kBook + 1, 0, "old")}));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(main(), QStringList({"20000001,old"}));
  EXPECT_EQ(rows(), QStringList({"20000001,0,old"}));
}

// A refused row of key 1 is recorded once, by the step that failed: the rows written before it
// stay, the key's main row keeps its old values and no later key is copied.
TEST_F(Kind18Test, ARefusedRowIsRecordedOnceAndEndsTheCallBeforeTheKeysMainRow) {
  const QString file = path("usr.mdb");
  struct Case {
    const char* name;
    bool refuseDelete;
    QString record;
    QStringList rows;
    int mainteErr;
  };
  // In the add case, target row 5 is deleted and "1a" written, then the repeated key 1 number 0 is
  // refused with 3022. In the delete case, the trigger refuses removal of row 5 and nothing is
  // written.
  const Case cases[] = {
      // The second row of key 1 is refused by the target's key.
      {"add", false, "1|更新失敗|" + file + "|T131|", {"20000001,0,1a"}, 3022},
      {"delete", true, "1|削除失敗|" + file + "|T131|", {"20000001,5,1 old"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    ASSERT_NO_FATAL_FAILURE(
        open({row(kBook + 1, "one new"), row(kBook + 2, "two new")},
             {sub(kBook + 1, 0, "1a"), sub(kBook + 1, 0, "1a twice"), sub(kBook + 2, 0, "2a")},
             {row(kBook + 1, "one old")}, {sub(kBook + 1, 5, "1 old")}));
    if (c.refuseDelete) {
      g().dbSlot[slotUser].execute(
          "CREATE TRIGGER refuse BEFORE DELETE ON T131 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(log(), QStringList(c.record));
    // Key 1's main row keeps "one old", and key 2 is never reached.
    EXPECT_EQ(main(), QStringList({"20000001,one old"}));
    EXPECT_EQ(rows(), c.rows);
    // Only the add case checks the exact number; both cases check that it is nonzero.
    if (c.mainteErr != 0) {
      EXPECT_EQ(g().intMainteErr, c.mainteErr);
    }
    EXPECT_NE(g().intMainteErr, 0);
  }
}

TEST_F(Kind18Test, ATargetThatCannotBeWrittenIsReportedAndKeptAsItWas) {
  // The target opens read-only, so adding key 1's main row fails and is recorded as a failed add
  // on T130.
  ASSERT_NO_FATAL_FAILURE(open({row(kBook + 1, "one new")}, {}, {}, {}, true));
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log(), QStringList({"1|新規失敗|" + path("usr.mdb") + "|T130|"}));
  EXPECT_TRUE(main().isEmpty());
}

}  // namespace
