/*
 * Tests vqm::makechk, which checks whether the incoming row's validity period (D000 to D001)
 * overlaps another row of the same key in a target table. Each test follows the same steps.
 * prepare fills the diff slot with the incoming row and another slot with target rows, and stands
 * the diff recordset on its row. check then calls makechk, and the test reads the returned code,
 * g().intMainteErr, the logged records and the progress texts. One table of periods runs both
 * against the dated-group table of code 22 and against the item table of code 14. The other tests
 * cover each code's key walk, code 27, the user and standard-revision slots, and the inverted,
 * Null, preset-error and unknown-code paths.
 */
#include "check_fixture.h"

#include "support/db_fixture.h"

#include "appliers/makechk.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"

#include <QVariantMap>

namespace {

using appliertest::day;
using db::FieldType;
using sample::field;
using sample::index;
using vqm::g;

// kOverlap is the message of an overlap record and kInverted that of an inverted-period record;
// the expected records below splice them in verbatim.
const QString kOverlap = QStringLiteral("有効期間が重なるﾃﾞｰﾀが存在");
const QString kInverted = QStringLiteral("運用開始日より有効終了日の方が前に設定");

// A dated-group table of the code: every field any code's key or label uses, Key00 on the
// code's key.
db::TableDef datedTable(int code, const QStringList& key) {
  // Every code gets the same twelve fields, so whichever fields a code keys or labels on exist;
  // only Key00's field list varies between codes.
  return sample::describedTable(
      sample::table(QStringLiteral("T1%1").arg(code),
                    {field("L000", FieldType::Long), field("D000", FieldType::Date),
                     field("D001", FieldType::Date), field("L001", FieldType::Long),
                     field("L002", FieldType::Long), field("L003", FieldType::Long),
                     field("L004", FieldType::Long), field("S000", FieldType::Integer),
                     field("A000", FieldType::Text, 20), field("A001", FieldType::Text, 20),
                     field("A010", FieldType::Text, 20), field("A011", FieldType::Text, 20)},
                    {index("Key00", key)}),
      13, 1, QStringLiteral("期間"));
}

// A000 both ends code 22's key and labels its rows, so an overlap record for this table names the
// row's A000 value.
db::TableDef dated22() { return datedTable(22, {"L000", "D000", "D001", "A000"}); }

// The item table of code 14; code 27's carries a numeric fifth part in Key01.
db::TableDef itemTable(int code) {
  db::TableDef t = sample::itemTableDef(QStringLiteral("T1%1").arg(code));
  // Only code 27 is widened: L005 is appended to the fields and to the first two indexes, so rows
  // of one period can differ by a numeric last part.
  if (code == 27) {
    t.fields.push_back(field("L005", FieldType::Long));
    t.indexes[0].fields << "L005";
    t.indexes[1].fields << "L005";
  }
  return t;
}

// Sets only the four fields of code 22's Key00; A000 doubles as the row's label in overlap
// records.
QVariantMap dated(qint32 l000, const QVariant& start, const QVariant& end, const QString& a000) {
  return {{"L000", l000}, {"D000", start}, {"D001", end}, {"A000", a000}};
}

// A000 defaults to the code followed by L000, e.g. item(5, "S", ...) gets "S5", the value the
// user-side test places Key00 on; A004 holds the item code that labels overlap records.
QVariantMap item(qint32 l000, const QString& code, const QVariant& start, const QVariant& end,
                 const QString& a000 = QString()) {
  return {{"L000", l000},
          {"A000", a000.isEmpty() ? code + QString::number(l000) : a000},
          {"A004", code},
          {"D000", start},
          {"D001", end}};
}

class MakechkTest : public appliertest::SlotTest {
 protected:
  // The incoming table in slot 20 (0013.mdb) and its target in slot 11 (vq標準.mdb), the
  // incoming row under test placed by Key00.
  void prepare(const db::TableDef& def, const QVariantMap& incoming,
               const std::vector<QVariantMap>& target) {
    // Both databases get the same definition, so the incoming and target recordsets share field
    // names and Key00.
    openDatabase(vqm::slotDiff, "0013.mdb", {def});
    openDatabase(vqm::slotStd, "vq標準.mdb", {def});
    addRecord(vqm::slotDiff, def.name, incoming);
    for (const QVariantMap& row : target) addRecord(vqm::slotStd, def.name, row);
    openTable(vqm::slotDiff, vqm::slotDiff, def.name);
    openTable(vqm::slotStd, vqm::slotStd, def.name);
    // The diff slot holds just the incoming row; moveFirst makes it the current record before
    // makechk runs.
    g().rsSlot[vqm::slotDiff].moveFirst();
  }

  // result starts at 0 and makechk writes it by reference; the tests expect 0 on a pass, -21 on an
  // overlap, -20 on an inverted period and 94 on a runtime error.
  qint32 check(int mode, int ind, int target = vqm::slotStd, int other = 0) {
    qint32 result = 0;
    vqm::makechk(mode, ind, target, other, result);
    return result;
  }

  // Fields are joined by '|': 0, the target database path, the table, the row's label, the
  // message, then the incoming period fixed at 2024/04/01～2024/09/30 and, after '^', the target
  // row's period, then 1.
  QString overlapRecord(const QString& table, const QString& label, const QString& rowPeriod) {
    return "0|" + path("vq標準.mdb") + "|" + table + "|" + label + "|" + kOverlap +
           "|0013.mdb:[2024/04/01～2024/09/30]^vq標準.mdb:[" + rowPeriod + "]|1";
  }
};

// One target row of the key against the incoming period 2024/04/01 to 2024/09/30.
struct PeriodCase {
  // Becomes the suffix of the test name through caseName, so it holds only letters.
  const char* name;
  QVariant start;
  QVariant end;
  // Whether the code 22 suite expects this row reported as overlapping.
  bool datedOverlaps;
  // Whether the code 14 suite expects this row reported as overlapping.
  bool itemOverlaps;
  QString shown;  // the row's period in the overlap message
};

// Both ends count as days of the period: a row ending 2024/04/01, the incoming start, overlaps,
// while one ending 2024/03/31 does not. A row starting on 2024/04/01 is passed over, except in the
// dated table when it ends earlier. A Null end is shown as "start～" and is reported for every
// start but 2024/04/01, even 2024/11/01.
const PeriodCase kPeriods[] = {
    {"EndsTheDayBefore", day(2023, 4, 1), day(2024, 3, 31), false, false, ""},
    {"EndsOnTheStartDay", day(2023, 4, 1), day(2024, 4, 1), true, true, "2023/04/01～2024/04/01"},
    {"StartsOnTheEndDay", day(2024, 9, 30), day(2025, 3, 31), true, true, "2024/09/30～2025/03/31"},
    {"StartsTheDayAfter", day(2024, 10, 1), day(2025, 3, 31), false, false, ""},
    {"SamePeriod", day(2024, 4, 1), day(2024, 9, 30), false, false, ""},
    {"SameStartOpenEnd", day(2024, 4, 1), day(2099, 12, 31), false, false, ""},
    {"SameStartEarlierEnd", day(2024, 4, 1), day(2024, 6, 30), true, false,
     "2024/04/01～2024/06/30"},
    {"Inside", day(2024, 5, 1), day(2024, 6, 30), true, true, "2024/05/01～2024/06/30"},
    {"Around", day(2023, 1, 1), day(2025, 12, 31), true, true, "2023/01/01～2025/12/31"},
    {"NullEndSameStart", day(2024, 4, 1), QVariant(), false, false, ""},
    {"NullEndEarlierStart", day(2023, 4, 1), QVariant(), true, true, "2023/04/01～"},
    {"NullEndLaterStart", day(2024, 11, 1), QVariant(), true, true, "2024/11/01～"},
};

// The dated tables hold their end date in the primary key: never Null there.
std::vector<PeriodCase> datedPeriods() {
  // Drops the three Null-end cases, leaving nine for the dated suite.
  std::vector<PeriodCase> out;
  for (const PeriodCase& c : kPeriods) {
    if (!db::isNull(c.end)) out.push_back(c);
  }
  return out;
}

// The two empty subclasses let one PeriodCase parameter be instantiated as separate suites with
// different case lists.
class PeriodTest : public MakechkTest, public ::testing::WithParamInterface<PeriodCase> {};
class DatedPeriodTest : public PeriodTest {};
class ItemPeriodTest : public PeriodTest {};

TEST_P(DatedPeriodTest, RowOfTheKey) {
  const PeriodCase& c = GetParam();
  // The L000 2 row lies inside the incoming period, yet it is never reported: L000 bounds the rows
  // compared.
  prepare(dated22(), dated(1, day(2024, 4, 1), day(2024, 9, 30), "new"),
          {dated(1, c.start, c.end, "old"), dated(2, day(2024, 5, 1), day(2024, 5, 2), "other")});
  const qint32 result = check(0, 22);
  if (c.datedOverlaps) {
    EXPECT_EQ(result, -21);
    EXPECT_EQ(g().intMainteErr, -21);
    // The label is the target row's A000, "old".
    EXPECT_EQ(records(), QStringList{overlapRecord("T122", "old", c.shown)});
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g().intMainteErr, 0);
    EXPECT_EQ(records(), QStringList());
  }
}

TEST_P(ItemPeriodTest, RowOfTheKey) {
  const PeriodCase& c = GetParam();
  // The rows of code Y and of L000 2 both lie inside the incoming period but go unreported; only
  // the row with L000 1 and code X counts, labelled by its code X.
  prepare(itemTable(14), item(1, "X", day(2024, 4, 1), day(2024, 9, 30), "new"),
          {item(1, "X", c.start, c.end), item(1, "Y", day(2024, 5, 1), day(2024, 5, 2)),
           item(2, "X", day(2024, 5, 1), day(2024, 5, 2))});
  const qint32 result = check(0, 14);
  if (c.itemOverlaps) {
    EXPECT_EQ(result, -21);
    EXPECT_EQ(g().intMainteErr, -21);
    EXPECT_EQ(records(), QStringList{overlapRecord("T114", "X", c.shown)});
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g().intMainteErr, 0);
    EXPECT_EQ(records(), QStringList());
  }
}

std::string caseName(const ::testing::TestParamInfo<PeriodCase>& info) { return info.param.name; }
// The dated suite runs the nine cases datedPeriods keeps, the item suite all twelve.
INSTANTIATE_TEST_SUITE_P(Periods, DatedPeriodTest, ::testing::ValuesIn(datedPeriods()), caseName);
INSTANTIATE_TEST_SUITE_P(Periods, ItemPeriodTest, ::testing::ValuesIn(kPeriods), caseName);

TEST_F(MakechkTest, NoRowOfTheKeyPasses) {
  // The target holds L000 1 and 3 rows spanning the whole period, but none of the incoming L000 2,
  // so nothing is compared.
  prepare(dated22(), dated(2, day(2024, 4, 1), day(2024, 9, 30), "new"),
          {dated(1, day(2024, 1, 1), day(2025, 1, 1), "a"),
           dated(3, day(2024, 1, 1), day(2025, 1, 1), "c")});
  EXPECT_EQ(check(0, 22), 0);
  // prepare reopens both slots, here with an empty item target.
  prepare(itemTable(14), item(1, "X", day(2024, 4, 1), day(2024, 9, 30), "new"), {});
  EXPECT_EQ(check(0, 14), 0);
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(g().intMainteErr, 0);
}

// The walk passes over the newer rows of the key one at a time, rows that differ only in their
// last key field included, and reports the older row that overlaps, by that row's label.
TEST_F(MakechkTest, EveryDatedCodeStepsBackByItsWholeKeyAndLabelsItsRows) {
  struct Code {
    int ind;
    QStringList key;
    QString label;  // the field that labels a row
  };
  // Each code's Key00 ends in a different field type and position; e.g. code 21 keys on six fields
  // ending in L002 and labels by L001.
  const Code codes[] = {
      {21, {"L000", "D000", "D001", "L001", "S000", "L002"}, "L001"},
      {22, {"L000", "D000", "D001", "A000"}, "A000"},
      {28, {"L000", "D000", "D001", "A000", "L003", "L004"}, "A010"},
      {80, {"L000", "D000", "D001", "A000", "L003"}, "A011"},
      {81, {"L000", "D000", "D001", "A000", "L003", "A001", "A010", "L001"}, "A000"},
  };
  for (const Code& c : codes) {
    SCOPED_TRACE(c.ind);
    const QString last = c.key.last();
    // Fields starting with A are declared Text in datedTable, so the last key's number is written
    // as a string for them.
    const bool textKey = last.startsWith('A');
    auto row = [&](const QVariant& start, const QVariant& end, int lastKey, const QString& name) {
      QVariantMap r{{"L000", 1},   {"D000", start}, {"D001", end}, {"L001", 1},
                    {"L002", 1},   {"L003", 1},     {"L004", 1},   {"S000", 1},
                    {"A000", "k"}, {"A001", "k"},   {"A010", "k"}, {"A011", "k"}};
      // A label field outside the key takes the row's name; one inside keeps the shared or
      // last-key value, e.g. code 22's older row is labelled "1" and code 81's "k".
      if (!c.key.contains(c.label)) r[c.label] = name;
      r[last] = textKey ? QVariant(QString::number(lastKey)) : QVariant(lastKey);
      return r;
    };
    // newer2 and newer1 share a 2025 period and differ only in the last key field, which the walk
    // must step over one row at a time; older overlaps from 2024/04/01 to 2024/05/31.
    const QVariantMap newer2 = row(day(2025, 4, 1), day(2025, 9, 30), 2, "newer2");
    const QVariantMap newer1 = row(day(2025, 4, 1), day(2025, 9, 30), 1, "newer1");
    const QVariantMap older = row(day(2024, 1, 1), day(2024, 5, 31), 1, "older");
    auto label = [&](const QVariantMap& r) {
      // Code 21 prefixes its label with a fixed text, so its older row reads that text followed by
      // "1".
      return (c.ind == 21 ? QStringLiteral("係数ﾗﾝｸ") : QString()) + r[c.label].toString();
    };

    // Records and intMainteErr carry over between codes; a nonzero intMainteErr left by the
    // previous check would stop makechk comparing rows, as RunCodeSetOnEntry shows.
    clearRecords();
    g().intMainteErr = 0;
    // The incoming last key 9 sorts above every target row of the key, so the walk starts at
    // newer2.
    prepare(datedTable(c.ind, c.key), row(day(2024, 4, 1), day(2024, 9, 30), 9, "new"),
            {older, newer1, newer2});
    EXPECT_EQ(check(0, c.ind), -21);
    const QString table = QStringLiteral("T1%1").arg(c.ind);
    EXPECT_EQ(records(), QStringList{overlapRecord(table, label(older), "2024/01/01～2024/05/31")});
    QStringList shown;
    // The walk shows one progress text per row visited, from the highest last key down, the
    // overlapping older row included.
    for (const QVariantMap& r : {newer2, newer1, older}) {
      shown << "有効期間ﾁｪｯｸ中^" + label(r) + "/有効期間ﾁｪｯｸ中";
    }
    EXPECT_EQ(progressTexts(), shown);
  }
}

// Code 27 starts at the highest fifth part of the newest period and steps back a whole period
// at a time; only rows lying wholly after the new period show progress in the item-keyed shape.
TEST_F(MakechkTest, Code27StepsBackOnePeriodAtATime) {
  // A000 is "X" followed by the part, and L005 holds the part; every row is labelled by its item
  // code X.
  auto row = [](const QVariant& start, const QVariant& end, qint32 part) {
    QVariantMap r = item(1, "X", start, end, QStringLiteral("X%1").arg(part));
    r["L005"] = part;
    return r;
  };
  // Trace: the walk starts at part 2, the highest of the 2025 period, and skips part 1 with its
  // period. It then visits part 3 (2024/10/01 onward) and reaches part 4, which overlaps and is
  // reported. Only parts 2 and 3 show progress.
  prepare(itemTable(27), row(day(2024, 4, 1), day(2024, 9, 30), 0),
          {row(day(2025, 4, 1), day(2025, 9, 30), 1), row(day(2025, 4, 1), day(2025, 9, 30), 2),
           row(day(2024, 10, 1), day(2025, 3, 31), 3), row(day(2024, 1, 1), day(2024, 5, 31), 4),
           row(day(2023, 1, 1), day(2023, 3, 31), 5)});
  EXPECT_EQ(check(0, 27), -21);
  EXPECT_EQ(records(), QStringList{overlapRecord("T127", "X", "2024/01/01～2024/05/31")});
  EXPECT_EQ(progressTexts(),
            QStringList({"有効期間ﾁｪｯｸ中^X/有効期間ﾁｪｯｸ中", "有効期間ﾁｪｯｸ中^X/有効期間ﾁｪｯｸ中"}));

  clearRecords();
  g().intMainteErr = 0;
  // Part 1 lies after the period and part 5 ends 2024/03/31, the day before it starts, so the
  // check passes.
  prepare(itemTable(27), row(day(2024, 4, 1), day(2024, 9, 30), 0),
          {row(day(2025, 4, 1), day(2025, 9, 30), 1), row(day(2023, 1, 1), day(2024, 3, 31), 5)});
  EXPECT_EQ(check(0, 27), 0);
  EXPECT_EQ(records(), QStringList());
}

// A row of the same item code under another L000 is another key: the whole key decides.
TEST_F(MakechkTest, ItemKeyedRowOfAnotherL000IsAnotherKey) {
  prepare(itemTable(14), item(2, "X", day(2024, 4, 1), day(2024, 9, 30), "new"),
          {item(1, "X", day(2024, 1, 1), day(2025, 1, 1))});
  EXPECT_EQ(check(0, 14), 0);
  EXPECT_EQ(records(), QStringList());
}

// On the user side the item code comes from the user row the caller stands on and the L000
// from its standard-side row; the dates from the incoming row.
TEST_F(MakechkTest, UserSideTakesItsItemCodeAndL000FromTheCallersRows) {
  prepare(itemTable(14), item(1, "X", day(2024, 4, 1), day(2024, 9, 30), "new"),
          {item(5, "S", day(2020, 1, 1), day(2020, 1, 2))});
  db::TableDef user = itemTable(14);
  user.name = "T214";
  openDatabase(vqm::slotUser, "ﾕｰｻﾞｰ.mdb", {user});
  addRecord(vqm::slotUser, "T214", item(5, "U", day(2024, 9, 1), day(2024, 12, 31), "mine"));
  addRecord(vqm::slotUser, "T214", item(1, "X", day(2024, 1, 1), day(2024, 12, 31), "theirs"));
  openTable(vqm::slotUser, vqm::slotUser, "T214");
  // Stands the user slot on the row with Key00 values 5 and "mine", and the standard slot on the
  // row of L000 5 and A000 "S5".
  placeOn(vqm::slotUser, "Key00", {5, "mine"});
  placeOn(vqm::slotStd, "Key00", {5, "S5"});

  // The user slot is the target and the standard slot the other slot.
  EXPECT_EQ(check(0, 14, vqm::slotUser, vqm::slotStd), -21);
  // The reported row is "mine" itself: L000 5, code U, 2024/09/01 to 2024/12/31. "theirs" has the
  // incoming L000 1 and code X, yet is not reported.
  EXPECT_EQ(records(), QStringList{"0|" + path("ﾕｰｻﾞｰ.mdb") + "|T214|U|" + kOverlap +
                                   "|0013.mdb:[2024/04/01～2024/09/30]^ﾕｰｻﾞｰ.mdb:[2024/09/01～2024/"
                                   "12/31]|1"});
}

TEST_F(MakechkTest, InvertedPeriodFailsBeforeAnyRowIsCompared) {
  // The start 2024/10/01 falls after the end 2024/09/30.
  prepare(dated22(), dated(1, day(2024, 10, 1), day(2024, 9, 30), "new"),
          {dated(1, day(2024, 1, 1), day(2025, 12, 31), "old")});
  EXPECT_EQ(check(0, 22), -20);
  EXPECT_EQ(g().intMainteErr, -20);
  // This record names the incoming database with an empty label. No progress text follows because
  // no target row is visited.
  EXPECT_EQ(records(), QStringList{"0|" + path("0013.mdb") + "|T122||" + kInverted +
                                   "|設定有効期間[2024/10/01～2024/09/30]|1"});
  EXPECT_EQ(progressTexts(), QStringList());
}

TEST_F(MakechkTest, OneDayPeriodPasses) {
  // A start equal to the end is not inverted, and the old row ends the day before it, so mode 2
  // passes.
  prepare(dated22(), dated(1, day(2024, 4, 1), day(2024, 4, 1), "new"),
          {dated(1, day(2024, 1, 1), day(2024, 3, 31), "old")});
  EXPECT_EQ(check(2, 22), 0);
  EXPECT_EQ(records(), QStringList());
}

TEST_F(MakechkTest, RunCodeSetOnEntryComparesNoRowButStillTestsThePeriod) {
  prepare(dated22(), dated(1, day(2024, 4, 1), day(2024, 9, 30), "new"),
          {dated(1, day(2024, 1, 1), day(2025, 12, 31), "old")});
  // With -3 preset, check returns 0, keeps -3 and logs nothing, although the old row covers the
  // whole incoming period.
  g().intMainteErr = -3;
  EXPECT_EQ(check(0, 22), 0);
  EXPECT_EQ(g().intMainteErr, -3);
  EXPECT_EQ(records(), QStringList());

  // Moving D000 to 2024/12/01, after D001, makes the period inverted; -20 and one record follow
  // despite the preset code.
  g().rsSlot[vqm::slotDiff].edit();
  g().rsSlot[vqm::slotDiff].setValue("D000", day(2024, 12, 1));
  g().rsSlot[vqm::slotDiff].update();
  EXPECT_EQ(check(0, 22), -20);
  EXPECT_EQ(records().size(), 1);
}

TEST_F(MakechkTest, EmptyIncomingDateIsARuntimeError) {
  // A Null start makes check return 94 and store it in intMainteErr; the logged record leaves
  // path, table and label empty.
  prepare(itemTable(14), item(1, "X", QVariant(), day(2024, 9, 30), "new"),
          {item(1, "X", day(2024, 1, 1), day(2025, 12, 31))});
  EXPECT_EQ(check(0, 14), 94);
  EXPECT_EQ(g().intMainteErr, 94);
  EXPECT_EQ(records(), QStringList{"0||||ｴﾗｰ発生|ｺｰﾄﾞ=94 内容=Null の使い方が不正です。|1"});
}

TEST_F(MakechkTest, CodeOrModeOfNoShapeWarnsAndChecksNothing) {
  prepare(itemTable(14), item(1, "X", day(2024, 10, 1), day(2024, 9, 30), "new"), {});
  // Neither call changes result from 5; each raises one box naming the offending value, and
  // nothing is logged.
  qint32 result = 5;
  vqm::makechk(0, 74, vqm::slotStd, 0, result);
  vqm::makechk(3, 14, vqm::slotStd, 0, result);
  EXPECT_EQ(result, 5);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmsabn] 5 (makechk) ind = 74");
  EXPECT_EQ(boxes[1].text, "予期しない select 文です。[vqmsabn] 2 (makechk) mode = 3");
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(g().intMainteErr, 0);
}

// A standard revision checks against the user table; the row under test is the new standard's
// (slot 20), or the installed standard's (slot 11) while "ｺﾋﾟｰする" is ticked.
TEST_F(MakechkTest, StandardRevisionTakesItsRowByTheCopyBox) {
  // The user table takes the name T114 as well, and the standard slot's row is inverted.
  db::TableDef user = itemTable(14);
  user.name = "T114";
  openDatabase(vqm::slotUser, "ﾕｰｻﾞｰ.mdb", {user});
  addRecord(vqm::slotUser, "T114", item(1, "X", day(2024, 1, 1), day(2024, 4, 30)));
  openTable(vqm::slotUser, vqm::slotUser, "T114");
  g().rsSlot[vqm::slotUser].moveFirst();
  openDatabase(vqm::slotStd, "vq標準.mdb", {itemTable(14)});
  addRecord(vqm::slotStd, "T114", item(1, "X", day(2024, 10, 1), day(2024, 9, 30)));
  openTable(vqm::slotStd, vqm::slotStd, "T114");
  g().rsSlot[vqm::slotStd].moveFirst();

  // While the box is ticked, the row from slot 11 is checked, giving -20 in mode 1; the record
  // leads with 1 rather than 0.
  g().panel.Check5(1).setValue(1);
  EXPECT_EQ(check(1, 14, 99, 99), -20);
  // Slot 20 holds nothing to name.
  EXPECT_EQ(records(),
            QStringList{"1||||" + kInverted + "|設定有効期間[2024/10/01～2024/09/30]|1"});

  g().intMainteErr = 0;
  g().panel.Check5(1).setValue(0);
  // With the box cleared, the slot 20 row (2024/04/01 to 2024/09/30) meets the user row ending
  // 2024/04/30. The check returns -21, and the new record is appended after the first.
  openDatabase(vqm::slotDiff, "vq標準新.mdb", {itemTable(14)});
  addRecord(vqm::slotDiff, "T114", item(1, "X", day(2024, 4, 1), day(2024, 9, 30)));
  openTable(vqm::slotDiff, vqm::slotDiff, "T114");
  g().rsSlot[vqm::slotDiff].moveFirst();
  EXPECT_EQ(check(1, 14, 99, 99), -21);
  EXPECT_EQ(records().last(), "1|" + path("ﾕｰｻﾞｰ.mdb") + "|T114|X|" + kOverlap +
                                  "|vq標準新.mdb:[2024/04/01～2024/09/30]^ﾕｰｻﾞｰ.mdb:[2024/01/"
                                  "01～2024/04/30]|1");
}

}  // namespace
