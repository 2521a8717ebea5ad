// The update-date applier: a row is added when missing and overwritten only by a later D010.

#include "appliers/makeupddate.h"

#include "applier_fixture.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"

using namespace vqm;
using namespace appliertest;
using db::FieldType;
using sample::field;
using sample::index;

namespace {

// Builds T110 with the key Key00 on (L000, A000). With requiredExtra set, a required A020 text
// field is appended. The incoming rows carry only four values, so a row saved into such a target
// lacks A020; the failed-save test depends on this.
db::TableDef datedRows(bool requiredExtra = false) {
  std::vector<db::FieldDef> fields{field("L000", FieldType::Long),
                                   field("A000", FieldType::Text, 20),
                                   field("D010", FieldType::Date), field("C000", FieldType::Long)};
  if (requiredExtra) {
    db::FieldDef extra = field("A020", FieldType::Text, 20);
    extra.required = true;
    fields.push_back(extra);
  }
  return sample::table("T110", fields, {index("Key00", {"L000", "A000"})});
}

// The one log record expected when the incoming update number is not above the target's 12. The
// {in} placeholder becomes incomingPath() in run. The "lower" case swaps only the first 0012, the
// incoming side, for 0011.
const QString kSerial = QStringLiteral(
    "1|差分連番|[0013.mdb]差分連番0012 [標準.mdb]差分連番0012 "
    "既に差分がかかっている為、更新の必要はありませんでした。|{in}|T110|");

// One scenario: the incoming description and rows, and the target rows. Then the expected target
// rows as text, with Null printed as "-", the target description afterwards, and the expected log
// lines.
struct Case {
  const char* name;
  QString incomingDesc;
  Rows incoming;
  Rows target;
  QStringList rows;
  QString desc;
  QStringList log;
};

class MakeUpdDateTest : public ApplierTest {
 protected:
  // Every case starts from the same target description desc(12, 1), so whether the update runs
  // depends on incomingDesc alone. makeupddate is always called as makeupddate(0, 10).
  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    open(datedRows(), c.incomingDesc, c.incoming, desc(12, 1), c.target);
    makeupddate(0, 10);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(targetDescription(), c.desc);
    QStringList expected;
    // line is taken by value so that replace edits a copy and not the const Case.
    for (QString line : c.log) expected << line.replace("{in}", incomingPath());
    EXPECT_EQ(log(), expected);
    // Even the cases that skip a row and log it must leave intMainteErr at 0, so a logged row is
    // not an error.
    EXPECT_EQ(g().intMainteErr, 0);
  }
};

TEST_F(MakeUpdDateTest, AddsMissingRowsAndOverwritesOnlyWithALaterDate) {
  const QVariant jan1 = day(2024, 1, 1);
  const QVariant jan2 = day(2024, 1, 2);
  // Across these cases the target description advances to desc(13, 1) only when at least one row
  // was added or overwritten, and it keeps kind 1 even when the incoming kind is 2. When every row
  // is skipped, or there are none, it stays desc(12, 1). For example, equal dates jan1/jan1 keep
  // 100, log both dates and leave 12.
  const Case cases[] = {
      {"later date overwrites",
       desc(13, 1),
       {{1, "a", jan2, 200}},
       {{1, "a", jan1, 100}},
       {"1,a,2024-01-02,200"},
       desc(13, 1),
       {}},
      {"equal date is not newer",
       desc(13, 1),
       {{1, "a", jan1, 200}},
       {{1, "a", jan1, 100}},
       {"1,a,2024-01-01,100"},
       desc(12, 1),
       {"1|更新日|[差分ﾃﾞｰﾀ更新日2024/01/01] [更新先の更新日2024/01/01]|||a"}},
      {"Null target date is never overwritten",
       desc(13, 1),
       {{1, "a", jan2, 200}},
       {{1, "a", kNull, 100}},
       {"1,a,-,100"},
       desc(12, 1),
       {"1|更新日|[差分ﾃﾞｰﾀ更新日2024/01/02] [更新先の更新日]|||a"}},
      {"Null incoming date over a row is not newer",
       desc(13, 1),
       {{1, "a", kNull, 200}},
       {{1, "a", jan1, 100}},
       {"1,a,2024-01-01,100"},
       desc(12, 1),
       {"1|更新日|[差分ﾃﾞｰﾀ更新日] [更新先の更新日2024/01/01]|||a"}},
      {"missing key is added even with a Null date; same A000 under another L000 is another row",
       desc(13, 1),
       {{1, "a", kNull, 200}},
       {{2, "a", jan1, 100}},
       {"1,a,-,200", "2,a,2024-01-01,100"},
       desc(13, 1),
       {}},
      {"older and newer rows: each older one is logged, the newer applied",
       desc(13, 1),
       {{1, "a", jan1, 201}, {1, "b", jan2, 202}, {1, "c", jan1, 203}},
       {{1, "a", jan2, 101}, {1, "b", jan1, 102}, {1, "c", jan1, 103}},
       {"1,a,2024-01-02,101", "1,b,2024-01-02,202", "1,c,2024-01-01,103"},
       desc(13, 1),
       {"1|更新日|[差分ﾃﾞｰﾀ更新日2024/01/01] [更新先の更新日2024/01/02]|||a",
        "1|更新日|[差分ﾃﾞｰﾀ更新日2024/01/01] [更新先の更新日2024/01/01]|||c"}},
      {"update number equal: applied already",
       desc(12, 1),
       {{1, "a", jan2, 200}},
       {{1, "a", jan1, 100}},
       {"1,a,2024-01-01,100"},
       desc(12, 1),
       {kSerial}},
      {"update number lower",
       desc(11, 1),
       {{1, "a", jan2, 200}},
       {{1, "a", jan1, 100}},
       {"1,a,2024-01-01,100"},
       desc(12, 1),
       {QString(kSerial).replace("差分連番0012 [", "差分連番0011 [")}},
      {"no kind test: kinds sharing no bit still apply",
       desc(13, 2),
       {{1, "a", jan2, 200}},
       {{1, "a", jan1, 100}},
       {"1,a,2024-01-02,200"},
       desc(13, 1),
       {}},
      {"empty incoming table: the text is written back unchanged",
       desc(13, 1),
       {},
       {{1, "a", jan1, 100}},
       {"1,a,2024-01-01,100"},
       desc(12, 1),
       {}},
  };
  // restart() runs before each case so that one case's rows, description and log do not carry into
  // the next.
  for (const Case& c : cases) {
    restart();
    run(c);
  }
}

// The target has the required A020, so saving row "a" fails with -3. The walk stops there: "b" is
// never tried, only one record is written, and it ends with the target path, T110 and key "a". The
// description keeps 12 so that the update can run again.
TEST_F(MakeUpdDateTest, AFailedSaveStopsTheWalkAndKeepsTheUpdateNumber) {
  open(datedRows(), desc(13, 1), {{1, "a", day(2024, 1, 2), 200}, {1, "b", day(2024, 1, 2), 300}},
       datedRows(true), desc(12, 1), {});
  makeupddate(0, 10);
  EXPECT_EQ(g().intMainteErr, -3);
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_EQ(targetDescription(), desc(12, 1));
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|ﾚｺｰﾄﾞの更新|")) << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|" + targetPath() + "|T110|a")) << records[0].toStdString();
}

// The incoming C000 is text holding "not a number" while the target's C000 is Long, so copying the
// value fails while the row is being written. The error code is logged, and the target row keeps
// jan1 and 100 rather than getting only some of the new values.
TEST_F(MakeUpdDateTest, ARuntimeErrorIsLoggedAndTheRowNotSavedHalfFilled) {
  db::TableDef textKey = datedRows();
  textKey.fields[3] = field("C000", FieldType::Text, 20);
  open(textKey, desc(13, 1), {{1, "a", day(2024, 1, 2), "not a number"}}, datedRows(), desc(12, 1),
       {{1, "a", day(2024, 1, 1), 100}});
  makeupddate(0, 10);
  EXPECT_NE(g().intMainteErr, 0);
  EXPECT_EQ(rows(), QStringList{"1,a,2024-01-01,100"});
  EXPECT_EQ(targetDescription(), desc(12, 1));
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(
      records[0].startsWith("1|ｴﾗｰ発生|ｺｰﾄﾞ=" + QString::number(g().intMainteErr) + " 内容="))
      << records[0].toStdString();
}

// Deleting the target's Description property makes reading T110's state fail with 3270. No row is
// added, the property is not recreated, and one error record is written.
TEST_F(MakeUpdDateTest, AMissingTableStateIsAnErrorAndChangesNothing) {
  open(datedRows(), desc(13, 1), {{1, "a", day(2024, 1, 2), 200}}, desc(12, 1), {});
  g().dbSlot[slotStd].deleteProperty("T110", "", "Description");
  makeupddate(0, 10);
  EXPECT_EQ(g().intMainteErr, 3270);
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_FALSE(g().dbSlot[slotStd].hasProperty("T110", "", "Description"));
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|ｴﾗｰ発生|ｺｰﾄﾞ=3270 内容=")) << records[0].toStdString();
}

// The yield hook sets intCancel on the first yield, while row "a" is in progress. "a" is still
// saved and "b" is not. The description stays at 12 and nothing is logged.
TEST_F(MakeUpdDateTest, CancelEndsTheWalkWithoutRecordOrNewUpdateNumber) {
  open(datedRows(), desc(13, 1), {{1, "a", day(2024, 1, 2), 200}, {1, "b", day(2024, 1, 2), 300}},
       desc(12, 1), {});
  int yields = 0;
  g().events.addBeforeYield([&] {
    if (++yields == 1) g().intCancel = -1;  // the button, pressed during the first row
  });
  makeupddate(0, 10);
  EXPECT_EQ(rows(), QStringList{"1,a,2024-01-02,200"});
  EXPECT_EQ(targetDescription(), desc(12, 1));
  EXPECT_TRUE(log().isEmpty());
}

}  // namespace
