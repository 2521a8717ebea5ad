#include "carry_fixture.h"

#include "appliers/maintehyokailist.h"
#include "appliers/make10.h"
#include "appliers/updatelist.h"

#include "common/slots.h"
#include "common/state.h"

namespace {

using appliertest::code;
using appliertest::day;
using appliertest::item;
using appliertest::kNull;
using appliertest::sideRow;
using vqm::g;

// The listed user row: item X of book 1 for the period 2024/04/01 to 2025/03/31.
const QVariant kFrom = day(2024, 4, 1);
const QVariant kTo = day(2025, 3, 31);

QStringList block(const QString& table, const QString& a000, const QString& list,
                  const QString& end = "2025/03/31") {
  return {table,        "Key11",       "Key2" + a000, "Key3X", "Key42024/04/01",
          "Key5" + end, "List" + list, "End " + table};
}

// A user row as the fixture's rows() shows it.
QString row(const QString& a000, const QString& a001, const QString& start, const QString& end,
            const QString& c000, int i010, const QString& m900, int l000 = 1,
            const QString& a004 = "X") {
  return QStringList{QString::number(l000), a000, a001, a004, start, end, c000,
                     QString::number(i010), m900}
      .join('|');
}

QString withMark(QString a000) {
  a000[1] = '@';
  return a000;
}

const QString kUser = row(code(1, 1), "旧名", "2024-04-01", "2025-03-31", "150", 1, "u");
const QString kOldSerial = "0012      0001 表";
const QString kNewSerial = "0013      0001 表";

class Make10Test : public appliertest::CarryTest {
 protected:
  void SetUp() override {
    CarryTest::SetUp();
    g().panel.Check5(1).setValue(1);
  }
  // The user table of the code holds the listed row (and more); the list says its C000 differs.
  void prepareListed(int ind, const std::vector<QVariantList>& standard,
                     std::vector<QVariantList> user = {}, const QString& list = " C000") {
    user.insert(user.begin(), item(1, code(1, 1), "X", kFrom, kTo, 150, 1, "u", "旧名"));
    prepare(ind, standard, user);
    vqm::appendUpdateList(listPath(), block(userTable, code(1, 1), list));
  }
  void carry(int ind = 14) { vqm::make10(ind, workFolder()); }
  QStringList userRows() { return rows(vqm::slotUser, userTable); }
  QString userSerial() { return description(vqm::slotUser, userTable); }
};

struct ClassCase {
  const char* name;
  QVariantList revised;
  QStringList after;  // the user table
};

QVariantList revised(const QVariant& start, const QVariant& end, const QString& a004 = "X") {
  return item(1, code(1, 2), a004, start, end, 200, 2, "s", "新名");
}

const ClassCase kClasses[] = {
    // The revised version keeps the listed period: the row takes its code under "@", A001
    // and the unlisted fields, and keeps its C000.
    {"SamePeriod",
     revised(kFrom, kTo),
     {row(code(1, 2, '@'), "新名", "2024-04-01", "2025-03-31", "150", 2, "s")}},
    // The same start with another end: checked first, then carried with the new dates.
    {"SameStartOtherEnd",
     revised(kFrom, day(2026, 3, 31)),
     {row(code(1, 2, '@'), "新名", "2024-04-01", "2026-03-31", "150", 2, "s")}},
    {"LaterStart", revised(day(2024, 5, 1), kTo), {kUser}},
    {"OtherItem", revised(kFrom, kTo, "Y"), {kUser}},
};

class ClassTest : public Make10Test, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ClassTest, ListedRow) {
  const ClassCase& c = GetParam();
  prepareListed(14, {c.revised});
  carry();
  EXPECT_EQ(userRows(), c.after);
  EXPECT_EQ(userSerial(), c.after.first() == kUser ? kOldSerial : kNewSerial);
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(records(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Classes, ClassTest, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.name); });

// Later versions that start within the listed period and end in it, or start after it, get
// user copies with the listed values; one that runs on past the listed end does not.
TEST_F(Make10Test, LaterVersions) {
  struct Case {
    QVariant secondEnd;
    bool secondCarried;
  };
  for (const Case& c : {Case{kTo, true}, Case{day(2026, 3, 31), false}}) {
    SCOPED_TRACE(c.secondCarried);
    prepareListed(
        14, {item(1, code(1, 2), "X", kFrom, day(2024, 9, 30), 200, 2, "s2", "名2"),
             item(1, code(1, 3), "X", day(2024, 10, 1), c.secondEnd, 300, 3, "s3", "名3"),
             item(1, code(1, 4), "X", day(2026, 4, 1), day(2099, 12, 31), 400, 4, "s4", "名4"),
             item(1, code(2, 1), "Y", day(2026, 4, 1), day(2099, 12, 31))});
    carry();
    QStringList expected{row(code(1, 2, '@'), "名2", "2024-04-01", "2024-09-30", "150", 2, "s2")};
    if (c.secondCarried) {
      expected << row(code(1, 3, '@'), "名3", "2024-10-01", "2025-03-31", "150", 3, "s3");
    }
    expected << row(code(1, 4, '@'), "名4", "2026-04-01", "2099-12-31", "150", 4, "s4");
    EXPECT_EQ(userRows(), expected);
    EXPECT_EQ(records(), QStringList());
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

// A user branch of the item that starts after the listed start keeps later versions back, and
// a later version whose "@" row exists is left as it is.
TEST_F(Make10Test, LaterVersionsHeldBack) {
  const std::vector<QVariantList> standard{
      item(1, code(1, 2), "X", kFrom, kTo, 200, 2, "s", "新名"),
      item(1, code(1, 4), "X", day(2025, 4, 1), day(2099, 12, 31), 400, 4, "s4", "名4")};
  const QString carried = row(code(1, 2, '@'), "新名", "2024-04-01", "2025-03-31", "150", 2, "s");

  prepareListed(14, standard, {item(1, code(1, 5), "X", day(2025, 4, 1), day(2099, 12, 31), 9)});
  carry();
  EXPECT_EQ(userRows(),
            QStringList({row(code(1, 5), "名", "2025-04-01", "2099-12-31", "9", 1, ""), carried}));

  prepareListed(14, standard,
                {item(1, code(1, 4, '@'), "X", day(2025, 4, 1), day(2099, 12, 31), 8)});
  carry();
  EXPECT_EQ(
      userRows(),
      QStringList({carried, row(code(1, 4, '@'), "名", "2025-04-01", "2099-12-31", "8", 1, "")}));
  EXPECT_EQ(records(), QStringList());
}

// Check5(1) chooses where the revised rows are read: the installed standard file or the new one.
TEST_F(Make10Test, SourceByCheck5) {
  for (const int check : {1, 0}) {
    SCOPED_TRACE(check);
    g().panel.Check5(1).setValue(check);
    prepare(14, {revised(kFrom, kTo)}, {item(1, code(1, 1), "X", kFrom, kTo, 150, 1, "u", "旧名")},
            {}, {item(1, code(1, 3), "X", kFrom, kTo, 300, 3, "n", "新版")});
    g().dbSlot[vqm::slotDiff].setProperty(stdTable, "", "Description", "0014      0001 表");
    vqm::appendUpdateList(listPath(), block(userTable, code(1, 1), " C000"));
    carry();
    if (check != 0) {
      EXPECT_EQ(userRows(), QStringList{row(code(1, 2, '@'), "新名", "2024-04-01", "2025-03-31",
                                            "150", 2, "s")});
      EXPECT_EQ(userSerial(), kNewSerial);
    } else {
      EXPECT_EQ(userRows(), QStringList{row(code(1, 3, '@'), "新版", "2024-04-01", "2025-03-31",
                                            "150", 3, "n")});
      EXPECT_EQ(userSerial(), "0014      0001 表");
    }
  }
}

// The period check refuses the revised version: it reports, and the row stays as it was.
TEST_F(Make10Test, RefusedPeriodLeavesTheRow) {
  const QVariantList other = item(1, code(1, 7), "X", day(2025, 4, 1), day(2025, 12, 31), 7);
  prepareListed(14, {revised(kFrom, day(2025, 9, 30))}, {other});
  carry();
  EXPECT_EQ(userRows(),
            QStringList({kUser, row(code(1, 7), "名", "2025-04-01", "2025-12-31", "7", 1, "")}));
  EXPECT_EQ(userSerial(), kOldSerial);
  EXPECT_EQ(g().intMainteErr, -21);
  EXPECT_EQ(records(), QStringList{"1|" + path("ﾕｰｻﾞｰ.mdb") +
                                   "|T214|X|有効期間が重なるﾃﾞｰﾀが存在|vq標準.mdb:[2024/04/01～"
                                   "2025/09/30]^ﾕｰｻﾞｰ.mdb:[2025/04/01～2025/12/31]|1"});
}

// Listed values go to later versions as the user row held them: Null stays Null, a line break
// stays; code 54 drops the package entries of the option list wherever they stand.
TEST_F(Make10Test, CarriedValuesKeepNullAndLineBreaks) {
  for (const int ind : {14, 54}) {
    SCOPED_TRACE(ind);
    const QString options = "施工パッケージ=1;x=a\nb;施工パッケージ一覧=2;施工パッケージ追加=3;";
    prepare(ind,
            {revised(kFrom, kTo),
             item(1, code(1, 4), "X", day(2025, 4, 1), day(2099, 12, 31), 400, 2, "s4", "名4")},
            {item(1, code(1, 1), "X", kFrom, kTo, kNull, 2, options, "旧名")});
    vqm::appendUpdateList(listPath(), block(userTable, code(1, 1), " C000 M900"));
    carry(ind);
    EXPECT_EQ(
        userRows(),
        QStringList({row(code(1, 2, '@'), "新名", "2024-04-01", "2025-03-31", "-", 2, options),
                     row(code(1, 4, '@'), "名4", "2025-04-01", "2099-12-31", "-", 2,
                         ind == 54 ? "x=a\nb;" : options)}));
    EXPECT_EQ(records(), QStringList());
  }
}

// The block of the user table alone is read: a line of another head is warned about and passed
// over, a listed row that is gone is passed over, a key that does not convert is reported and
// its row not carried, and a block cut short still carries the rows read.
TEST_F(Make10Test, ReadsItsOwnBlock) {
  prepare(14,
          {revised(kFrom, kTo), item(2, code(2, 2), "X", kFrom, kTo, 200, 2, "s", "新名"),
           item(3, code(3, 2), "X", kFrom, kTo, 200, 2, "s", "新名")},
          {item(1, code(1, 1), "X", kFrom, kTo, 150, 1, "u", "旧名"),
           item(2, code(2, 1), "X", kFrom, kTo, 150, 1, "u", "旧名"),
           item(3, code(3, 1), "X", kFrom, kTo, 150, 1, "u", "旧名")});
  QStringList items = block("T213", code(1, 1), "");
  QStringList own = block(userTable, code(1, 1), " C000");
  own.removeLast();  // cut short
  own << "Bad!"
      << "Key11"
      << "Key2" + code(9, 1) << "List"  // gone
      << "Key1x"
      << "Key2" + code(2, 1) << "Key3X"
      << "List"  // bad key
      << "Key13"
      << "Key2" + code(3, 1) << "Key3X"
      << "Key5" + QString("2025/03/31") << "List";
  vqm::appendUpdateList(listPath(), items + own);
  carry();
  EXPECT_EQ(
      userRows(),
      QStringList({row(code(1, 2, '@'), "新名", "2024-04-01", "2025-03-31", "150", 2, "s"),
                   row(code(2, 1), "旧名", "2024-04-01", "2025-03-31", "150", 1, "u", 2),
                   row(code(3, 2, '@'), "新名", "2024-04-01", "2025-03-31", "200", 2, "s", 3)}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmsabn] 23 (make10) left$(txt, 4) = Bad!");
  const QStringList r = records();
  ASSERT_EQ(r.size(), 1);
  // The record names the code listed last.
  EXPECT_TRUE(r[0].startsWith("1|||" + code(9, 1) + "|ｴﾗｰ発生|ｺｰﾄﾞ=13 内容="))
      << r[0].toStdString();
  EXPECT_EQ(g().intMainteErr, 13);
}

TEST_F(Make10Test, NothingToCarry) {
  // No block of the table.
  prepareListed(14, {revised(kFrom, kTo)});
  QFile::remove(listPath());
  vqm::appendUpdateList(listPath(), block("T213", code(1, 1), ""));
  carry();
  EXPECT_EQ(userRows(), QStringList{kUser});
  // A user twin that the revision did not find.
  int err = 0;
  QString msg;
  vqm::rsclose(vqm::slotUser, err, false, msg);
  carry();
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(userSerial(), kOldSerial);
  // No list at all: reported, nothing changed.
  vqm::rsopen(userTable, vqm::slotUser, vqm::slotUser, err, false, msg);
  QFile::remove(listPath());
  carry();
  EXPECT_EQ(userRows(), QStringList{kUser});
  ASSERT_EQ(records().size(), 1);
  EXPECT_TRUE(records()[0].startsWith("1||||ｴﾗｰ発生|ｺｰﾄﾞ=")) << records()[0].toStdString();
}

// The list written before the revision is read back after it, a code with a quotation mark,
// a line break and characters that CP932 does not give back included.
TEST_F(Make10Test, ReadsBackTheListingsList) {
  QString odd = code(1, 1);
  odd[2] = '"';
  odd[3] = '\n';
  odd[4] = QChar(0x301C);                                    // CP932 writes it as U+FF5E
  odd.replace(5, 2, QString::fromUtf8("\xF0\xA0\xAE\xB7"));  // no CP932 form at all
  QString revisedCode = odd;
  revisedCode.replace(23, 4, "0002");
  prepare(14, {item(1, odd, "X", kFrom, kTo, 100, 1, "s", "名")},
          {item(1, odd, "X", kFrom, kTo, 150, 1, "s", "名")});
  vqm::MainteHyoKaiList(workFolder());
  g().dbSlot[vqm::slotStd].execute("DELETE FROM T114");
  addRows(vqm::slotStd, "T114", {item(1, revisedCode, "X", kFrom, kTo, 200, 2, "r", "新名")});
  carry();
  EXPECT_EQ(userRows(), QStringList{row(withMark(revisedCode), "新名", "2024-04-01", "2025-03-31",
                                        "150", 2, "r")});
  EXPECT_EQ(records(), QStringList());
}

// ---------------------------------------------------------------------------------------
// Side rows of T254: they follow a carried row, or go when the user's I010 is below the
// revised standard's; the side block knows the I010 they were made from.

struct SideCase {
  const char* name;
  QString sideList;  // the side block's List value; none: no side block
  int userI010;
  QVariant revisedStart;
  bool moved;
  bool removed;
};

const SideCase kSides[] = {
    {"EqualI010", "2", 1, kFrom, true, false},
    {"LowerI010", "1", 2, kFrom, false, true},
    {"UserRowI010WithoutSideBlock", "", 2, kFrom, true, false},
    {"RowNotCarried", "2", 2, day(2024, 5, 1), false, false},
};

class SideTest : public Make10Test, public ::testing::WithParamInterface<SideCase> {};

TEST_P(SideTest, FollowTheCarriedRow) {
  const SideCase& c = GetParam();
  prepare(54, {item(1, code(1, 2), "X", c.revisedStart, kTo, 200, 2, "s", "新名")},
          {item(1, code(1, 1), "X", kFrom, kTo, 150, c.userI010, "u", "旧名")},
          {sideRow(1, code(1, 1), 1), sideRow(1, code(1, 1), 2), sideRow(1, code(2, 1), 1),
           sideRow(2, code(1, 1), 1)});
  QStringList items = block("T254", code(1, 1), " C000");
  if (!c.sideList.isEmpty()) items += block("T253", code(1, 1), c.sideList);
  vqm::appendUpdateList(listPath(), items);
  carry(54);
  const QString a000 = c.moved ? code(1, 2, '@') : code(1, 1);
  QStringList side;
  if (!c.removed) {
    side << "1|" + a000 + "|1|0|0|0|5"
         << "1|" + a000 + "|2|0|0|0|5";
  }
  side << "1|" + code(2, 1) + "|1|0|0|0|5"
       << "2|" + code(1, 1) + "|1|0|0|0|5";
  side.sort();
  QStringList shown = rows(vqm::slotUser, "T253");
  shown.sort();
  EXPECT_EQ(shown, side);
  const QString notice = "1|||" + code(1, 1) + "|ﾕｰｻﾞｰ歩掛削除|ﾕｰｻﾞｰ歩掛削除|0";
  EXPECT_EQ(records(), c.removed ? QStringList({notice, notice}) : QStringList());
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(userRows().size(), 1);
  EXPECT_EQ(userRows()[0].section('|', 1, 1), c.moved || c.removed ? code(1, 2, '@') : code(1, 1));
}

// A user row that cannot be stored takes no side rows along; the rows of a listed side group
// have followed the revised version before the table block was read.
TEST_F(Make10Test, FailedStoreOfTheUserRow) {
  for (const bool sideBlock : {false, true}) {
    SCOPED_TRACE(sideBlock);
    prepare(54, {revised(kFrom, kTo)}, {item(1, code(1, 1), "X", kFrom, kTo, 150, 2, "u", "旧名")},
            {sideRow(1, code(1, 1), 1)});
    clearRecords();
    g().intMainteErr = 0;
    QFile::remove(listPath());
    QStringList items = block("T254", code(1, 1), " C000");
    if (sideBlock) items += block("T253", code(1, 1), "2");
    vqm::appendUpdateList(listPath(), items);
    g().dbSlot[vqm::slotUser].execute(
        "CREATE TRIGGER refuse BEFORE UPDATE ON T254 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    carry(54);
    EXPECT_EQ(userRows(),
              QStringList{row(code(1, 1), "旧名", "2024-04-01", "2025-03-31", "150", 2, "u")});
    EXPECT_EQ(rows(vqm::slotUser, "T253"),
              QStringList{"1|" + (sideBlock ? code(1, 2, '@') : code(1, 1)) + "|1|0|0|0|5"});
    EXPECT_EQ(userSerial(), kOldSerial);
    EXPECT_EQ(g().intMainteErr, -2);
    const QStringList r = records();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].startsWith("1|" + path("ﾕｰｻﾞｰ.mdb") + "|T254|" + code(1, 1) + "|ﾚｺｰﾄﾞの更新|"))
        << r[0].toStdString();
    EXPECT_TRUE(r[0].contains("refused"));
  }
}

// The side block is worked through before the table block, whether or not the user row it
// belongs to is carried: here the user row is gone.
TEST_F(Make10Test, ListedSideRowsOfARowNotCarried) {
  for (const QString& list : {QString("1"), QString("2")}) {
    SCOPED_TRACE(list.toStdString());
    const bool lower = list == "1";
    prepare(54, {revised(kFrom, kTo)}, {},
            {sideRow(1, code(1, 1), 1), sideRow(1, code(1, 1), 2), sideRow(1, code(2, 1), 1)});
    clearRecords();
    QFile::remove(listPath());
    vqm::appendUpdateList(listPath(),
                          block("T254", code(1, 1), " C000") + block("T253", code(1, 1), list));
    carry(54);
    QStringList side;
    if (!lower)
      side << "1|" + code(1, 2, '@') + "|1|0|0|0|5"
           << "1|" + code(1, 2, '@') + "|2|0|0|0|5";
    side << "1|" + code(2, 1) + "|1|0|0|0|5";
    side.sort();
    QStringList shown = rows(vqm::slotUser, "T253");
    shown.sort();
    EXPECT_EQ(shown, side);
    const QString notice = "1|||" + code(1, 1) + "|ﾕｰｻﾞｰ歩掛削除|ﾕｰｻﾞｰ歩掛削除|0";
    EXPECT_EQ(records(), lower ? QStringList({notice, notice}) : QStringList());
    EXPECT_EQ(g().intMainteErr, 0);
    EXPECT_EQ(userRows(), QStringList());
    EXPECT_EQ(userSerial(), kOldSerial);
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, SideTest, ::testing::ValuesIn(kSides),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
