/*
 * Tests make00, which carries an incoming difference table into the standard file and then into
 * the user file. Each test builds three fresh databases: the incoming one in the diff slot at
 * update 13, and the standard and user files at update 12. Make00Test::prepare creates, fills and
 * opens the tables, and run calls make00 with the code and the Mente folder. The tests then
 * compare table rows, table descriptions, log records, intMainteErr and strUpdTables.
 * Parameterised suites cover the update-number and kind checks, the choice of codes, and code 74's
 * choice of labour tables; CascadeTest adds dependent tables.
 */
#include "check_fixture.h"

#include "appliers/make00.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"

namespace {

using appliertest::day;
using appliertest::kNull;
using db::FieldType;
using sample::field;
using sample::index;
using vqm::g;
using Rows = std::vector<QVariantList>;

// A detail code: head, item serial (20 digits) and branch.
QString code(const QString& head, int serial, int branch) {
  // Example: code("K01", 3, 1) is "K01", 3 padded to 20 digits, then "0001", 27 characters in all.
  // With an empty head it gives the 24-character tail that the marked rows put their own head in
  // front of.
  return head + QString::number(serial).rightJustified(20, '0') +
         QString::number(branch).rightJustified(4, '0');
}

// The tests expect a row with this code to keep it in the standard table and to survive the user
// clean-up.
const QString kSpecial = QStringLiteral("B0 00000000000000000000");

// L000, A000, A001, A004, D000, D001, D010, B000, C000, C001 (and I010 for the labour codes).
db::TableDef detailTable(const QString& name, int updateNo, int kinds, bool labour = false) {
  // This field order fixes the positions of the rows the tests write. For labour codes I010 is
  // appended, so their rows carry an eleventh value.
  std::vector<db::FieldDef> fields = {
      field("L000", FieldType::Long),     field("A000", FieldType::Text, 27),
      field("A001", FieldType::Text, 40), field("A004", FieldType::Text, 27),
      field("D000", FieldType::Date),     field("D001", FieldType::Date),
      field("D010", FieldType::Date),     field("B000", FieldType::Byte),
      field("C000", FieldType::Long),     field("C001", FieldType::Long)};
  if (labour) fields.push_back(field("I010", FieldType::Integer));
  // With updateNo 13 and kinds 1 the description becomes kText13, "0013      0001 明細". Its
  // characters 11 to 14 are the kind number kindNumber reads.
  return sample::describedTable(sample::table(name, fields,
                                              {index("Key00", {"L000", "A000"}, true),
                                               index("Key01", {"L000", "A004", "D000", "D001"})}),
                                updateNo, kinds, QStringLiteral("明細"));
}

class Make00Test : public appliertest::SlotTest {
 protected:
  // The table of the code in the incoming database (update 13), the standard file (update 12)
  // and, as "T2" + code, the user file (update 12), opened as the driver leaves them.
  void prepare(const Rows& incoming, const Rows& standard, const Rows& user, int ind = 14,
               int incomingNo = 13, int incomingKinds = 1) {
    ind_ = ind;
    std_ = "T1" + QString::number(ind);
    user_ = "T2" + QString::number(ind);
    // Only codes 54 and 64 add I010, and they add it to all three tables.
    const bool labour = ind == 54 || ind == 64;
    // The incoming table alone takes the given number and kinds, so StartTest can vary both
    // against the fixed 12 and 1 of the other files.
    openDatabase(vqm::slotDiff, "0013.mdb", {detailTable(std_, incomingNo, incomingKinds, labour)});
    openDatabase(vqm::slotStd, "vq標準.mdb", {detailTable(std_, 12, 1, labour)});
    openDatabase(vqm::slotUser, "ﾕｰｻﾞｰ.mdb", {detailTable(user_, 12, 1, labour)});
    addRows(vqm::slotDiff, std_, incoming);
    addRows(vqm::slotStd, std_, standard);
    addRows(vqm::slotUser, user_, user);
    openTable(vqm::slotDiff, vqm::slotDiff, std_);
    openTable(vqm::slotStd, vqm::slotStd, std_);
    openTable(vqm::slotUser, vqm::slotUser, user_);
  }
  // mode and flag go straight to make00. The cases use mode 2 for a unit-price revision and flag 1
  // to leave out the clean-up pass.
  void run(int mode = 0, int flag = 0) { vqm::make00(mode, ind_, path("Mente"), flag); }

  QStringList standardRows() { return rows(vqm::slotStd, std_); }
  QStringList userRows() { return rows(vqm::slotUser, user_); }
  QString standardText() { return description(vqm::slotStd, std_); }
  QString userText() { return description(vqm::slotUser, user_); }
  // The log records name this path as the source of a refusal.
  QString diffPath() const { return path("0013.mdb"); }

  int ind_ = 14;
  QString std_;
  QString user_;
};

const QString kText12 = QStringLiteral("0012      0001 明細");
const QString kText13 = QStringLiteral("0013      0001 明細");

// ---------------------------------------------------------------------------------------
// The update-number and update-kind tests.

struct StartCase {
  const char* name;
  int mode;
  int incomingNo;
  int kinds;
  bool applied;
  QStringList records;
};

class StartTest : public Make00Test, public ::testing::WithParamInterface<StartCase> {};

// Each case sets the mode, the incoming number and the kinds. $M and $D in the expected records
// are replaced with the mode and the incoming path. For example, 12 against 12 in mode 0 is
// refused with I001 1, while mode 2 with equal numbers logs the same text with I001 0 and still
// applies.
TEST_P(StartTest, AppliesOnlyANewerTableOfACommonKind) {
  const StartCase& c = GetParam();
  const QString k = code("K01", 1, 0);
  prepare({{1, k, "新", "X1", day(2020, 4, 1), day(2099, 12, 31), day(2021, 1, 1), 0, 200, 0}},
          {{1, k, "旧", "X1", day(2020, 4, 1), day(2099, 12, 31), day(2020, 1, 1), 0, 100, 0}}, {},
          14, c.incomingNo, c.kinds);
  run(c.mode);
  QStringList expected = c.records;
  for (QString& r : expected) {
    r.replace("$M", QString::number(c.mode)).replace("$D", diffPath());
  }
  EXPECT_EQ(records(), expected);
  // Section 2 of the standard row is A001, which is "新" only when the incoming row was applied.
  EXPECT_EQ(standardRows().value(0).section('|', 2, 2), c.applied ? "新" : "旧");
  const QString number = QString::number(c.incomingNo).rightJustified(4, '0');
  // The description takes the incoming number, padded to four digits (for example "0013"), only
  // when the table was applied.
  EXPECT_EQ(standardText().left(4), c.applied ? number : QString("0012"));
  EXPECT_EQ(g().intMainteErr, 0);
}

const QString kSerial12 =
    "[0012.mdb]差分連番0012 [vq標準.mdb]差分連番0012 "
    "既に差分がかかっている為、更新の必要はありませんでした。";

// BothFail shows that a refused number and a refused kind are each logged, the number first.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartTest,
    ::testing::Values(
        StartCase{"Newer", 0, 13, 1, true, {}},
        StartCase{"EqualInUpdate",
                  0,
                  12,
                  1,
                  false,
                  {"$M|$D|T114||差分連番|[0013.mdb]差分連番0012 [vq標準.mdb]差分連番0012 "
                   "既に差分がかかっている為、更新の必要はありませんでした。|1"}},
        StartCase{"EqualInUnitPriceRevision",
                  2,
                  12,
                  1,
                  true,
                  {"$M|$D|T114||差分連番|[0013.mdb]差分連番0012 [vq標準.mdb]差分連番0012 "
                   "既に差分がかかっている為、更新の必要はありませんでした。|0"}},
        StartCase{"LowerInUnitPriceRevision",
                  2,
                  11,
                  1,
                  false,
                  {"$M|$D|T114||差分連番|[0013.mdb]差分連番0011 [vq標準.mdb]差分連番0012 "
                   "既に差分がかかっている為、更新の必要はありませんでした。|1"}},
        StartCase{"NoCommonKind",
                  0,
                  13,
                  2,
                  false,
                  {"$M|$D|T114||更新種類|[差分ﾃﾞｰﾀ更新種類番号2] [更新先の更新種類番号1]|1"}},
        StartCase{"BothFail",
                  1,
                  11,
                  2,
                  false,
                  {"$M|$D|T114||差分連番|[0013.mdb]差分連番0011 [vq標準.mdb]差分連番0012 "
                   "既に差分がかかっている為、更新の必要はありませんでした。|1",
                   "$M|$D|T114||更新種類|[差分ﾃﾞｰﾀ更新種類番号2] [更新先の更新種類番号1]|1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// New items and versions on the standard side.

struct NumberCase {
  const char* name;
  Rows standard;
  QVariantList incoming;
  QStringList expected;  // the standard rows afterwards: L000|A000|A001|B000
  // Only these two columns are kept from each record, so cases state just the kind of event and
  // the code or key it names.
  QStringList records;   // M010|A012 of each record
};

class NumberTest : public Make00Test, public ::testing::WithParamInterface<NumberCase> {};

// Takes sections 0, 1, 2 and 7 of each standard row (L000, A000, A001, B000) and sections 4 and 3
// of each record (M010, A012). In every case the description reaches kText13, including when the
// standard row is kept.
TEST_P(NumberTest, WritesUnderTheRightCode) {
  const NumberCase& c = GetParam();
  prepare({c.incoming}, c.standard, {});
  run();
  QStringList got;
  for (const QString& r : standardRows()) {
    got << QStringList{r.section('|', 0, 0), r.section('|', 1, 1), r.section('|', 2, 2),
                       r.section('|', 7, 7)}
               .join('|');
  }
  EXPECT_EQ(got, c.expected);
  QStringList recs;
  for (const QString& r : records()) recs << r.section('|', 4, 4) + "|" + r.section('|', 3, 3);
  EXPECT_EQ(recs, c.records);
  EXPECT_EQ(standardText(), kText13);
}

// D010 is fixed at 2021-01-01, so a standard row with a later D010, such as 2022-01-01, counts as
// newer. The cases pass b000 1 for name-only rows.
QVariantList incomingRow(int l000, const QString& a000, const QString& a004, const QVariant& d000,
                         int b000 = 0, const QString& name = "新") {
  return {l000, a000, name, a004, d000, day(2099, 12, 31), day(2021, 1, 1), b000, 1, 0};
}
// D010 defaults to Null. In the cases that keep the default, the incoming version replaces the
// standard row.
QVariantList standardRow(int l000, const QString& a000, const QString& a004, const QVariant& d000,
                         const QVariant& d001 = day(2099, 12, 31), const QVariant& d010 = kNull) {
  return {l000, a000, "旧", a004, d000, d001, d010, 0, 1, 0};
}

// In ContinuesTheHighestSerial, incoming K01 serial 5 in book 1 becomes serial 42, one above book
// 1's 41, at branch 0; book 2's serial 50 is not counted. In ALowerBookContinues a book-2 row also
// gets 42 after book 1's 41. In NewVersionTakesTheNextBranch a new start date for item 3 takes
// branch 4, one above the highest branch 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTest,
    ::testing::Values(
        NumberCase{"FirstOfItsHead",
                   {standardRow(1, code("K02", 7, 0), "Y", day(2020, 4, 1))},
                   incomingRow(1, code("K01", 99, 3), "X", day(2020, 4, 1)),
                   {"1|" + code("K01", 1, 0) + "|新|0", "1|" + code("K02", 7, 0) + "|旧|0"},
                   {}},
        NumberCase{"ContinuesTheHighestSerial",
                   {standardRow(1, code("K01", 41, 2), "Y", day(2020, 4, 1)),
                    standardRow(2, code("K01", 50, 0), "Z", day(2020, 4, 1))},
                   incomingRow(1, code("K01", 5, 0), "X", day(2020, 4, 1)),
                   {"1|" + code("K01", 41, 2) + "|旧|0", "1|" + code("K01", 42, 0) + "|新|0",
                    "2|" + code("K01", 50, 0) + "|旧|0"},
                   {}},
        NumberCase{"ALowerBookContinues",
                   {standardRow(1, code("K01", 41, 0), "Y", day(2020, 4, 1))},
                   incomingRow(2, code("K01", 5, 0), "X", day(2020, 4, 1)),
                   {"1|" + code("K01", 41, 0) + "|旧|0", "2|" + code("K01", 42, 0) + "|新|0"},
                   {}},
        NumberCase{"SpecialRowKeepsItsCode",
                   {},
                   incomingRow(1, kSpecial, kSpecial, day(2020, 4, 1)),
                   {"1|" + kSpecial + "|新|0"},
                   {}},
        NumberCase{"NameOnlyNewItem",
                   {},
                   incomingRow(1, code("K01", 5, 0), "X", day(2020, 4, 1), 1),
                   {"1|" + code("K01", 1, 0) + "|新|0"},
                   {"名称ﾃﾞｰﾀだけ更新|" + code("K01", 1, 0)}},
        // A row of another item is no row this one replaces: no dates to compare.
        NumberCase{"NameOnlyNewItemBesideAnother",
                   {standardRow(1, code("K01", 4, 0), "Y", day(2020, 4, 1), day(2099, 12, 31),
                                day(2022, 1, 1))},
                   incomingRow(1, code("K01", 9, 0), "X", day(2020, 4, 1), 1),
                   {"1|" + code("K01", 4, 0) + "|旧|0", "1|" + code("K01", 5, 0) + "|新|0"},
                   {"名称ﾃﾞｰﾀだけ更新|" + code("K01", 5, 0)}},
        NumberCase{"SameVersionIsReplaced",
                   {standardRow(1, code("K01", 3, 1), "X", day(2020, 4, 1))},
                   incomingRow(1, code("K01", 9, 9), "X", day(2020, 4, 1)),
                   {"1|" + code("K01", 3, 1) + "|新|0"},
                   {}},
        NumberCase{"NewerStandardRowIsKept",
                   {standardRow(1, code("K01", 3, 1), "X", day(2020, 4, 1), day(2099, 12, 31),
                                day(2022, 1, 1))},
                   incomingRow(1, code("K01", 3, 1), "X", day(2020, 4, 1)),
                   {"1|" + code("K01", 3, 1) + "|旧|0"},
                   {"更新日|X"}},
        NumberCase{"NewVersionTakesTheNextBranch",
                   {standardRow(1, code("K01", 3, 0), "X", day(2019, 4, 1), day(2020, 3, 31)),
                    standardRow(1, code("K01", 3, 3), "X", day(2020, 4, 1), day(2021, 3, 31))},
                   incomingRow(1, code("K01", 3, 0), "X", day(2021, 4, 1)),
                   {"1|" + code("K01", 3, 0) + "|旧|0", "1|" + code("K01", 3, 3) + "|旧|0",
                    "1|" + code("K01", 3, 4) + "|新|0"},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The record gives the incoming D010 and the standard D010 in that order, with the incoming path
// as the source and I001 1.
TEST_F(Make00Test, UpdateDateRecordNamesBothDates) {
  const QString k = code("K01", 3, 1);
  prepare({incomingRow(1, k, "X", day(2020, 4, 1))},
          {standardRow(1, k, "X", day(2020, 4, 1), day(2099, 12, 31), day(2022, 1, 1))}, {});
  run();
  EXPECT_EQ(records(), QStringList({"0|" + diffPath() +
                                    "|T114|X|更新日|[差分ﾃﾞｰﾀ更新日2021/01/01] "
                                    "[更新先の更新日2022/01/01]|1"}));
}

// ---------------------------------------------------------------------------------------
// The user's rows over a new version of their item.

TEST_F(Make00Test, UserRowIsSplitWithTheVersionsAndKeepsItsOwnValues) {
  const QString k0 = code("K01", 1, 0);
  const QString k1 = code("K01", 1, 1);
  prepare({{1, k0, "名B", "X1", day(2020, 4, 1), day(2021, 3, 31), day(2021, 1, 1), 0, 100, 5},
           {1, k1, "名B", "X1", day(2021, 4, 1), day(2099, 12, 31), day(2021, 2, 1), 0, 120, 5}},
          {{1, k0, "名A", "X1", day(2020, 4, 1), day(2099, 12, 31), day(2020, 1, 1), 0, 100, 5}},
          {{1, k0, "名A", "X1", day(2020, 4, 1), day(2099, 12, 31), day(2020, 1, 1), 0, 100, 7}});
  run();
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(standardRows(),
            QStringList({"1|" + k0 + "|名B|X1|2020-04-01|2021-03-31|2021-01-01|0|100|5",
                         "1|" + k1 + "|名B|X1|2021-04-01|2099-12-31|2021-02-01|0|120|5"}));
  EXPECT_EQ(userRows(),
            QStringList({"1|" + k0 + "|名B|X1|2020-04-01|2021-03-31|2021-01-01|0|100|7",
                         "1|" + k1 + "|名B|X1|2021-04-01|2099-12-31|2021-02-01|0|120|7"}));
  EXPECT_EQ(standardText(), kText13);
  EXPECT_EQ(userText(), kText13);
}

// The user's own two-line A001 and Null C000 are copied onto the new branch k1, while D010 comes
// from the incoming row. The old row keeps its Null D010, shown as "-".
TEST_F(Make00Test, UserValuesCarriedOverKeepNullAndLineBreaks) {
  // The user holds the old branch with an own name of two lines and no amount; the new
  // standard branch is met by a user row of the same branch.
  const QString k0 = code("K01", 1, 0);
  const QString k1 = code("K01", 1, 1);
  prepare({{1, k0, "名B", "X1", day(2021, 4, 1), day(2099, 12, 31), day(2021, 2, 1), 0, 120, 5}},
          {{1, k0, "名A", "X1", day(2020, 4, 1), day(2021, 3, 31), kNull, 0, 100, 5}},
          {{1, k0, "一行\r\n二行", "X1", day(2020, 4, 1), day(2021, 3, 31), kNull, 0, kNull, 5},
           {1, k1, "名A", "X1", day(2021, 4, 1), day(2099, 12, 31), kNull, 0, 100, 5}});
  run();
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(userRows(),
            QStringList({"1|" + k0 + "|一行\r\n二行|X1|2020-04-01|2021-03-31|-|0|-|5",
                         "1|" + k1 + "|一行\r\n二行|X1|2021-04-01|2099-12-31|2021-02-01|0|-|5"}));
  EXPECT_EQ(standardText(), kText13);
}

// The user keeps the item under a branch of their own; the incoming version starts with it and
// ends elsewhere. The row follows the version as one under the standard branch would.
TEST_F(Make00Test, UserRowUnderAnotherBranchFollowsANewEndDate) {
  const QString k0 = code("K01", 1, 0);
  const QString k1 = code("K01", 1, 1);
  prepare({{1, k0, "名B", "X1", day(2020, 4, 1), day(2099, 12, 31), day(2021, 1, 1), 0, 120, 5}},
          {{1, k0, "名A", "X1", day(2020, 4, 1), day(2021, 3, 31), kNull, 0, 100, 5}},
          {{1, k1, "名A", "X1", day(2020, 4, 1), day(2021, 3, 31), kNull, 0, 100, 7}});
  run();
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(userRows(),
            QStringList({"1|" + k0 + "|名B|X1|2020-04-01|2099-12-31|2021-01-01|0|120|7"}));
  EXPECT_EQ(userText(), kText13);
  EXPECT_EQ(standardText(), kText13);
}

// ---------------------------------------------------------------------------------------
// The clean-up pass over the user side.

TEST_F(Make00Test, CleanUpWithAnEmptyIncomingTable) {
  const auto row = [](int l, const QString& a, const QVariant& d0, const QVariant& d1) {
    return QVariantList{l, a, "n", "X", d0, d1, kNull, 0, 1, 0};
  };
  const QString special = kSpecial;
  prepare({},
          {row(1, code("K01", 1, 0), day(2020, 4, 1), day(2099, 12, 31)),
           row(1, code("K01", 2, 2), day(2020, 4, 1), day(2099, 12, 31)),
           row(1, code("K01", 3, 2), day(2020, 4, 1), day(2099, 12, 31)),
           row(1, code("K01", 4, 0), day(2019, 4, 1), day(2099, 12, 31)),
           row(1, special, day(2020, 4, 1), day(2099, 12, 31))},
          {row(1, code("K01", 1, 0), day(2020, 4, 1), day(2099, 12, 31)),       // stays
           row(1, code("K01", 2, 1), day(2020, 4, 1), day(2099, 12, 31)),       // renamed to 0002
           row(1, code("K01", 3, 1), day(2020, 4, 1), day(2099, 12, 31)),       // 0002 taken: stays
           row(1, code("K01", 3, 2), day(2020, 4, 1), day(2099, 12, 31)),       // stays
           row(1, code("K01", 4, 0), day(2020, 4, 1), day(2099, 12, 31)),       // other dates: goes
           row(1, code("K01", 5, 0), day(2020, 4, 1), day(2099, 12, 31)),       // no item: goes
           row(1, "KZ1" + code("", 6, 0), day(2020, 4, 1), day(2099, 12, 31)),  // marked
           row(1, "K@1" + code("", 6, 0), day(2020, 4, 1), day(2099, 12, 31)),  // marked
           row(1, code("K01", 7, 0), day(2100, 1, 1), day(2100, 12, 31)),       // far
           row(1, special, day(2020, 4, 1), day(2099, 12, 31))});               // its own code
  // The result is in Key00 order. kSpecial begins with "B" and sorts first, "K01" sorts before
  // "K@1" because "0" comes before "@", and "K@1" sorts before "KZ1".
  run();
  QStringList codes;
  for (const QString& r : userRows()) codes << r.section('|', 1, 1);
  EXPECT_EQ(codes, QStringList({kSpecial, code("K01", 1, 0), code("K01", 2, 2), code("K01", 3, 1),
                                code("K01", 3, 2), code("K01", 7, 0), "K@1" + code("", 6, 0),
                                "KZ1" + code("", 6, 0)}));
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(standardText(), kText13);
}

// Flag 1 leaves the user row without a standard item in place, but the update number still moves
// to 13.
TEST_F(Make00Test, CleanUpIsLeftOutWhenAsked) {
  const QVariantList row{
      1, code("K01", 5, 0), "n", "X", day(2020, 4, 1), day(2099, 12, 31), kNull, 0, 1, 0};
  prepare({}, {}, {row});
  run(0, 1);
  EXPECT_EQ(userRows().size(), 1);
  EXPECT_EQ(standardText(), kText13);
}

// ---------------------------------------------------------------------------------------
// Code 27: its rows carry a third key part (I000) and a fifth (L001); a code's rows go and
// come all together, the user's side is left alone and there is no clean-up pass.

TEST_F(Make00Test, Code27ReplacesAllRowsOfTheCodeAndLeavesTheUserSide) {
  const auto table = [](const QString& name, int updateNo) {
    return sample::describedTable(
        sample::table(name,
                      {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                       field("I000", FieldType::Integer), field("A001", FieldType::Text, 40),
                       field("A004", FieldType::Text, 27), field("D000", FieldType::Date),
                       field("D001", FieldType::Date), field("D010", FieldType::Date),
                       field("B000", FieldType::Byte), field("L001", FieldType::Long)},
                      {index("Key00", {"L000", "A000", "I000"}, true),
                       index("Key01", {"L000", "A004", "D000", "D001", "L001"})}),
        updateNo, 1, QStringLiteral("明細"));
  };
  const QString k = code("K01", 3, 0);
  // part serves as both I000 and L001, so each row of the code has its own key.
  const auto row = [&](int part, const char* name, const QVariant& d010) {
    return QVariantList{1, k, part, name, "X", day(2020, 4, 1), day(2099, 12, 31), d010, 0, part};
  };
  // The fixture fields are set by hand because prepare's tables have neither I000 nor L001.
  ind_ = 27;
  std_ = "T127";
  user_ = "T227";
  openDatabase(vqm::slotDiff, "0013.mdb", {table(std_, 13)});
  openDatabase(vqm::slotStd, "vq標準.mdb", {table(std_, 12)});
  openDatabase(vqm::slotUser, "ﾕｰｻﾞｰ.mdb", {table(user_, 12)});
  addRows(vqm::slotDiff, std_,
          {row(0, "新0", day(2021, 1, 1)), row(1, "新1", day(2021, 1, 1)),
           row(2, "新2", day(2021, 1, 1))});
  addRows(vqm::slotStd, std_, {row(0, "旧0", day(2020, 1, 1)), row(1, "旧1", day(2020, 1, 1))});
  // A user row without its standard item: the clean-up pass of the other codes removes it.
  const QVariantList own{
      1, code("K01", 8, 0), 0, "自", "Y", day(2020, 4, 1), day(2099, 12, 31), kNull, 0, 0};
  addRows(vqm::slotUser, user_, {own});
  openTable(vqm::slotDiff, vqm::slotDiff, std_);
  openTable(vqm::slotStd, vqm::slotStd, std_);
  openTable(vqm::slotUser, vqm::slotUser, user_);
  run();
  EXPECT_EQ(records(), QStringList());
  QStringList names;
  for (const QString& r : standardRows()) names << r.section('|', 1, 3);
  EXPECT_EQ(names, QStringList({k + "|0|新0", k + "|1|新1", k + "|2|新2"}));
  EXPECT_EQ(userRows().size(), 1);
  EXPECT_EQ(standardText(), kText13);
  EXPECT_EQ(userText(), kText12);
  EXPECT_EQ(g().intMainteErr, 0);
}

// ---------------------------------------------------------------------------------------
// Name-only rows and the labour-rate cascade.

TEST_F(Make00Test, NameOnlyChangeIsRecordedAndStoredAsAnOrdinaryRow) {
  const QString k = code("K01", 3, 1);
  prepare({incomingRow(1, code("K01", 9, 0), "X", day(2020, 4, 1), 1)},
          {standardRow(1, k, "X", day(2020, 4, 1))}, {});
  run();
  EXPECT_EQ(standardRows(),
            QStringList({"1|" + k + "|新|X|2020-04-01|2099-12-31|2021-01-01|0|1|0"}));
  EXPECT_EQ(records(), QStringList({"0|||" + k + "|名称ﾃﾞｰﾀだけ更新||1"}));
}

// Dependent table keyed by L000, A000 and L001. Its rows are {L000, A000, L001, C000}.
db::TableDef labourTable(const QString& name, int updateNo) {
  return sample::describedTable(
      sample::table(name,
                    {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                     field("L001", FieldType::Long), field("C000", FieldType::Long)},
                    {index("Key00", {"L000", "A000", "L001"}, true)}),
      updateNo, 1, QStringLiteral("歩掛"));
}

class CascadeTest : public Make00Test {
 protected:
  // The code's table with its dependent tables in the incoming database and the standard
  // file, and the user tables in the user file.
  void prepareDependent(int ind, const Rows& incoming, const Rows& standard,
                        const QStringList& dependent, const QStringList& userDependent = {}) {
    ind_ = ind;
    std_ = "T1" + QString::number(ind);
    user_ = "T2" + QString::number(ind);
    const bool labour = ind == 54 || ind == 64;
    std::vector<db::TableDef> in{detailTable(std_, 13, 1, labour)};
    std::vector<db::TableDef> st{detailTable(std_, 12, 1, labour)};
    std::vector<db::TableDef> us{detailTable(user_, 12, 1, labour)};
    // Dependent tables are made in the incoming and standard files but left empty for the test to
    // fill. The user file gets only the tables in userDependent.
    for (const QString& t : dependent) {
      in.push_back(labourTable(t, 13));
      st.push_back(labourTable(t, 12));
    }
    for (const QString& t : userDependent) us.push_back(labourTable(t, 12));
    openDatabase(vqm::slotDiff, "0013.mdb", in);
    openDatabase(vqm::slotStd, "vq標準.mdb", st);
    openDatabase(vqm::slotUser, "ﾕｰｻﾞｰ.mdb", us);
    addRows(vqm::slotDiff, std_, incoming);
    addRows(vqm::slotStd, std_, standard);
    openTable(vqm::slotDiff, vqm::slotDiff, std_);
    openTable(vqm::slotStd, vqm::slotStd, std_);
    openTable(vqm::slotUser, vqm::slotUser, user_);
  }
  void prepareLabour(const Rows& incoming, const Rows& standard) {
    // Code 54 with standard tables T150 to T153 and the user's T250 to T253.
    prepareDependent(54, incoming, standard, {"T150", "T151", "T152", "T153"},
                     {"T250", "T251", "T252", "T253"});
  }
};

// Each standard dependent table ends with only the incoming rate, moved onto the standard code
// K01-3-1; both old rows (L001 1 and 2) go, and the table's description reaches 0013. In the user
// file only T253's rate is deleted and logged, while T250 keeps its 600. Afterwards the standard
// and user slots are back on T154 and T254.
TEST_F(CascadeTest, LabourTablesFollowTheItemAndUserRatesGo) {
  const QString in = code("K01", 9, 0);
  const QString k = code("K01", 3, 1);
  prepareLabour({{1, in, "新", "X", day(2020, 4, 1), day(2099, 12, 31), kNull, 0, 1, 0, 1}},
                {{1, k, "旧", "X", day(2020, 4, 1), day(2099, 12, 31), kNull, 0, 1, 0, 0}});
  for (int i = 0; i < 4; ++i) {
    // 10 * i gives each table its own rate, so the check can tell the tables apart.
    addRows(vqm::slotDiff, QString("T15%1").arg(i), {{1, in, 1, 10 * i}});
    addRows(vqm::slotStd, QString("T15%1").arg(i), {{1, k, 1, 99}, {1, k, 2, 98}});
  }
  addRows(vqm::slotUser, "T253", {{1, k, 1, 500}});
  addRows(vqm::slotUser, "T250", {{1, k, 1, 600}});
  run();
  for (int i = 0; i < 4; ++i) {
    const QString t = QString("T15%1").arg(i);
    EXPECT_EQ(rows(vqm::slotStd, t), QStringList({"1|" + k + "|1|" + QString::number(10 * i)}))
        << t.toStdString();
    EXPECT_EQ(description(vqm::slotStd, t).left(4), "0013");
  }
  EXPECT_EQ(rows(vqm::slotUser, "T253"), QStringList());
  EXPECT_EQ(rows(vqm::slotUser, "T250"), QStringList({"1|" + k + "|1|600"}));
  EXPECT_EQ(records(), QStringList({"0|" + path("ﾕｰｻﾞｰ.mdb") + "|T253|" + k + "|ﾕｰｻﾞ歩掛削除||0"}));
  EXPECT_EQ(standardRows().value(0).section('|', 2, 2), "新");
  EXPECT_EQ(standardText().left(4), "0013");
  EXPECT_EQ(g().rsSlot[vqm::slotStd].name(), "T154");
  EXPECT_EQ(g().rsSlot[vqm::slotUser].name(), "T254");
  EXPECT_EQ(g().intMainteErr, 0);
}

// Even with no rows, all four dependent tables move to update 0013.
TEST_F(CascadeTest, AnEmptyTableStillBringsTheLabourTablesInStep) {
  prepareLabour({}, {});
  run();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(description(vqm::slotStd, QString("T15%1").arg(i)).left(4), "0013");
  }
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(standardText().left(4), "0013");
}

struct TurnCase {
  const char* name;
  QString head;
  QStringList touched;
};

class Code74Test : public CascadeTest, public ::testing::WithParamInterface<TurnCase> {};

// The head of the incoming code chooses the tables. Head R01 writes T170 to T173 and head Q01
// writes only T178. Because the standard table is empty, each row is moved onto serial 1 of its
// head.
TEST_P(Code74Test, TheCodeChoosesTheLabourTables) {
  const TurnCase& c = GetParam();
  const QStringList all = {"T170", "T171", "T172", "T173", "T178"};
  const QString in = code(c.head, 9, 0);
  prepareDependent(74, {{1, in, "新", "X", day(2020, 4, 1), day(2099, 12, 31), kNull, 0, 1, 0}}, {},
                   all);
  for (const QString& t : all) addRows(vqm::slotDiff, t, {{1, in, 1, 5}});
  run();
  const QString target = code(c.head, 1, 0);
  for (const QString& t : all) {
    EXPECT_EQ(rows(vqm::slotStd, t),
              c.touched.contains(t) ? QStringList({"1|" + target + "|1|5"}) : QStringList())
        << t.toStdString();
  }
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(standardText().left(4), "0013");
}

INSTANTIATE_TEST_SUITE_P(Cases, Code74Test,
                         ::testing::Values(TurnCase{"R", "R01", {"T170", "T171", "T172", "T173"}},
                                           TurnCase{"Q", "Q01", {"T178"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no rows there is no head to choose tables by; the run still succeeds and the update number
// moves to 13.
TEST_F(Make00Test, AnEmptyCode74TableHasNoLabourTablesToChoose) {
  prepare({}, {}, {}, 74);
  run();
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(standardText(), kText13);
}

// ---------------------------------------------------------------------------------------
// Failures and cancelling.

TEST_F(Make00Test, FailurePartWayKeepsTheOldUpdateNumber) {
  prepare({incomingRow(1, code("K01", 1, 0), "X1", day(2020, 4, 1)),
           incomingRow(1, code("K01", 2, 0), "X2", day(2020, 4, 1))},
          {},
          {{1, code("K01", 9, 0), "n", "X", day(2020, 4, 1), day(2099, 12, 31), kNull, 0, 1, 0}});
  // The second new item cannot be written.
  g().dbSlot[vqm::slotStd].execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON T114 WHEN NEW.A001 = '新' AND "
      "(SELECT COUNT(*) FROM T114) > 0 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  run();
  EXPECT_EQ(standardRows().size(), 1);
  EXPECT_EQ(standardText(), kText12);
  EXPECT_EQ(userRows().size(), 1) << "no clean-up after a failure";
  const QStringList recs = records();
  ASSERT_EQ(recs.size(), 1);
  EXPECT_TRUE(recs[0].startsWith("0|" + path("vq標準.mdb") + "|T114|X2|ﾚｺｰﾄﾞの更新|"))
      << recs[0].toStdString();
  EXPECT_EQ(g().intMainteErr, -2);
}

// The yield hook sets intCancel on every call. Only the first of the two rows is written, and the
// update number stays at 12.
TEST_F(Make00Test, CancelStopsAfterTheCurrentRow) {
  prepare({incomingRow(1, code("K01", 1, 0), "X1", day(2020, 4, 1)),
           incomingRow(1, code("K01", 2, 0), "X2", day(2020, 4, 1))},
          {}, {});
  g().events.addBeforeYield([] { g().intCancel = -1; });
  run();
  EXPECT_EQ(standardRows().size(), 1);
  EXPECT_EQ(standardText(), kText12);
}

// T114 is appended to the existing list once, even though two rows were written. When the list
// holds the removed mark, it is left unchanged.
TEST_F(Make00Test, UpdatedTablesAreListedOnce) {
  prepare({incomingRow(1, code("K01", 1, 0), "X1", day(2020, 4, 1)),
           incomingRow(1, code("K01", 2, 0), "X2", day(2020, 4, 1))},
          {}, {});
  g().strUpdTables = "T254";
  run();
  EXPECT_EQ(g().strUpdTables, "T254:T114");
  prepare({incomingRow(1, code("K01", 1, 0), "X1", day(2020, 4, 1))}, {}, {});
  g().strUpdTables = "削除済み";
  run();
  EXPECT_EQ(g().strUpdTables, "削除済み");
}

}  // namespace
