// The keyed applier: each incoming row overwrites the target row of its key or is added.

#include "appliers/make06.h"

#include "applier_fixture.h"

#include "common/state.h"

#include "sample/tables.h"

using namespace vqm;
using namespace appliertest;
using db::FieldType;
using sample::field;
using sample::index;

namespace {

// The incoming shape lacks D010: the target keeps its own.
db::TableDef incomingKeyed() {
  // Key00 is L000 alone, so each incoming row matches at most one target row.
  return sample::table("T130",
                       {field("L000", FieldType::Long), field("A010", FieldType::Text, 100),
                        field("C000", FieldType::Currency)},
                       {index("Key00", {"L000"})});
}

db::TableDef pairKeyed(bool requiredText = false) {
  db::FieldDef a010 = field("A010", FieldType::Text, 100);
  a010.required = requiredText;
  return sample::table("T131",
                       {field("L000", FieldType::Long), field("L001", FieldType::Long), a010},
                       {index("Key00", {"L000", "L001"})});
}

// %1 takes the incoming number; the installed number is 0012 in every case.
const QString kSerial = QStringLiteral(
    "1|差分連番|[0013.mdb]差分連番%1 [標準.mdb]差分連番0012 "
    "既に差分がかかっている為、更新の必要はありませんでした。|{in}|T130|");

// mode is the first argument to make06.
struct Case {
  const char* name;
  int mode;
  QString incomingDesc;
  Rows incoming;
  QStringList rows;
  QString desc;
  QStringList log;
};

class Make06Test : public ApplierTest {};

TEST_F(Make06Test, OverwritesOrAddsByKeyUnderBothTests) {
  const Rows target{{1, "old1", 10, day(2024, 1, 1)}, {2, "old2", 20, day(2024, 1, 2)}};
  const QStringList untouched{"1,old1,10,2024-01-01", "2,old2,20,2024-01-02"};
  // Key -1 is skipped. Key 2 is overwritten but keeps its D010 of 2024-01-02, and key 3 is added
  // with D010 shown as "-". Kinds 3 and 6 share bit 2, so the result is desc(13, 6): the number
  // comes from the update and the kind from the target.
  const Case cases[] = {
      {"existing key overwritten by name, fields the update lacks kept; new key added",
       0,
       desc(13, 3),
       {{-1, "neg", 0}, {2, "new2", 22}, {3, "new3", 33}},
       {"1,old1,10,2024-01-01", "2,new2,22,2024-01-02", "3,new3,33,-"},
       desc(13, 6),
       {}},
      {"only negative keys: nothing, and the number stays",
       0,
       desc(13, 3),
       {{-1, "neg", 0}},
       untouched,
       desc(12, 6),
       {}},
      {"empty update", 0, desc(13, 3), {}, untouched, desc(12, 6), {}},
      {"kinds sharing no bit in a differential update",
       0,
       desc(13, 1),
       {{1, "new", 1}},
       untouched,
       desc(12, 6),
       {"1|更新種類|[差分ﾃﾞｰﾀ更新種類番号1] [更新先の更新種類番号6]|||"}},
      {"the same tables in another mode: no kind test",
       2,
       desc(13, 1),
       {{1, "new", 1}},
       {"1,new,1,2024-01-01", "2,old2,20,2024-01-02"},
       desc(13, 6),
       {}},
      {"update number equal: no kind test after it",
       0,
       desc(12, 1),
       {{1, "new", 1}},
       untouched,
       desc(12, 6),
       {kSerial.arg("0012")}},
      {"update number lower",
       0,
       desc(11, 2),
       {{1, "new", 1}},
       untouched,
       desc(12, 6),
       {kSerial.arg("0011")}},
  };
  for (const Case& c : cases) {
    restart();
    SCOPED_TRACE(c.name);
    // Every case starts from the same two target rows under desc(12, 6).
    open(incomingKeyed(), c.incomingDesc, c.incoming, sample::keyedTableDef("T130"), desc(12, 6),
         target);
    make06(c.mode, 30);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(targetDescription(), c.desc);
    QStringList expected;
    for (QString l : c.log) expected << l.replace("{in}", incomingPath());
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

TEST_F(Make06Test, PairKeysKeepRowsOfOneL000ApartAndShowEachRowsL000) {
  loadProgress();
  // Both rows have L000 5 but different L001 values, so neither replaces the other, and the
  // progress text shows 5 once per row.
  open(pairKeyed(), desc(13, 1), {{5, 1, "a"}, {5, 2, "b"}}, desc(12, 1), {{5, 2, "old"}});
  make06(0, 31);
  EXPECT_EQ(rows(), (QStringList{"5,1,a", "5,2,b"}));
  EXPECT_EQ(targetDescription(), desc(13, 1));
  const QString header = "更新中...\r0013.mdb[T131] → 標準.mdb[T131]\r";
  EXPECT_EQ(progressTexts, (QStringList{header + "5 / 更新中...", header + "5 / 更新中..."}));
}

TEST_F(Make06Test, AFailedSaveDoesNotStopTheOtherRows) {
  // Row 2 fails with -3 and a "ﾚｺｰﾄﾞの更新" record ending in its L000. Rows 1 and 3 are still saved,
  // and the number stays 12.
  open(pairKeyed(), desc(13, 1), {{1, 1, "a"}, {2, 1, kNull}, {3, 1, "c"}}, pairKeyed(true),
       desc(12, 1), {});
  make06(0, 31);
  EXPECT_EQ(g().intMainteErr, -3);
  EXPECT_EQ(rows(), (QStringList{"1,1,a", "3,1,c"}));
  EXPECT_EQ(targetDescription(), desc(12, 1));
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|ﾚｺｰﾄﾞの更新|")) << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|" + targetPath() + "|T131|2")) << records[0].toStdString();
}

TEST_F(Make06Test, FailedAdditionsAreLoggedAndBoxedUnlessUnattended) {
  for (const int lab12 : {0, 2}) {
    restart();
    SCOPED_TRACE(lab12);
    // With Lab12 set to 2, no box is shown. Otherwise each of the two failed additions shows one
    // box, and records[1] belongs to L000 2.
    g().panel.Lab12 = lab12;  // 2: a chained step
    open(pairKeyed(), desc(13, 1), {{1, 1, "a"}, {2, 1, "b"}}, desc(12, 1), {});
    reopenTargetReadOnly();
    make06(0, 31);
    EXPECT_EQ(g().intMainteErr, -2);
    const QStringList records = log();
    ASSERT_EQ(records.size(), 2);  // the walk goes on after a failed row
    EXPECT_TRUE(records[1].startsWith("1|ﾚｺｰﾄﾞの追加|")) << records[1].toStdString();
    EXPECT_TRUE(records[1].endsWith("|" + targetPath() + "|T131|2")) << records[1].toStdString();
    EXPECT_EQ(boxes.size(), lab12 == 2 ? 0u : 2u);
  }
}

TEST_F(Make06Test, CancelKeepsTheRowsDoneAndTheOldNumber) {
  open(pairKeyed(), desc(13, 1), {{1, 1, "a"}, {2, 1, "b"}}, desc(12, 1), {});
  // Only row 1 is written before the cancel. The description and log show that no number change or
  // record follows.
  cancelAtYield(1);  // pressed while the first row is shown
  make06(0, 31);
  EXPECT_EQ(rows(), QStringList{"1,1,a"});
  EXPECT_EQ(targetDescription(), desc(12, 1));
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(Make06Test, AnUnknownCodeWritesNoRow) {
  open(pairKeyed(), desc(13, 1), {{1, 1, "a"}}, desc(12, 1), {});
  // Code 32 shows a box naming the code and writes no row.
  make06(0, 32);
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_EQ(targetDescription(), desc(12, 1));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmsabn] 6 (make06) ind = 32");
}

}  // namespace
