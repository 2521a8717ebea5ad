#include "carry_fixture.h"

#include "appliers/maintehyokailist.h"

#include "common/slots.h"
#include "common/state.h"

#include "support/db_fixture.h"

#include <QFile>

#include <memory>

namespace {

using appliertest::code;
using appliertest::day;
using appliertest::item;
using appliertest::kNull;
using appliertest::sideRow;
using vqm::g;

const QVariant kFrom = day(2024, 4, 1);
const QVariant kTo = day(2099, 12, 31);

QStringList listed(qint32 l000, const QString& a000, const QString& a004, const QString& list) {
  return {"Key1" + QString::number(l000),
          "Key2" + a000,
          "Key3" + a004,
          "Key42024/04/01",
          "Key52099/12/31",
          "List" + list};
}

class MainteHyoKaiListTest : public appliertest::CarryTest {
 protected:
  void list() { vqm::MainteHyoKaiList(workFolder()); }
};

// Every user row that copies a standard row is listed, in Key01 order, with the fields that
// differ; Null and its default read alike; every row of one item and period is examined, and a
// code with a quotation mark and a line break comes back as it was.
TEST_F(MainteHyoKaiListTest, ListsEveryCopyWithTheFieldsThatDiffer) {
  QString odd = code(9, 1);
  odd[2] = '"';
  odd[3] = '\n';
  prepare(14,
          {item(1, code(1, 1), "X", kFrom, kTo), item(1, code(2, 1), "Y", kFrom, kTo, 0, 1, "", ""),
           item(1, code(3, 1), "Z", kFrom, kTo), item(2, code(4, 1), "V", kFrom, kTo),
           item(2, code(4, 2), "V", kFrom, kTo), item(3, odd, "Q", kFrom, kTo)},
          {item(1, code(1, 1), "X", kFrom, kTo, 150, 1, "a=1;"),
           item(1, code(2, 1), "Y", kFrom, kTo, kNull, 1, kNull, kNull),
           item(1, code(3, 1, '@'), "Z", kFrom, kTo),  // carried by an earlier revision
           item(1, code(5, 1), "W", kFrom, kTo),       // no standard twin
           item(2, code(4, 1), "V", kFrom, kTo), item(2, code(4, 2), "V", kFrom, kTo, 7),
           item(3, odd, "Q", kFrom, kTo)});
  list();
  QStringList expected{"T214"};
  expected << listed(1, code(1, 1), "X", " C000 M900") << listed(1, code(2, 1), "Y", "")
           << listed(2, code(4, 1), "V", "") << listed(2, code(4, 2), "V", " C000")
           << listed(3, odd, "Q", "") << "End T214";
  EXPECT_EQ(listItems(), expected);
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(records(), QStringList());
  QFile file(listPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("\"T214\"\r\n\"Key11\"\r\n"));
  EXPECT_TRUE(bytes.contains("\"Key2D1\\\"\\n"));
}

// The side block of T254 lists every side group that has a standard twin, with the twin's
// I010, also when its user row is not listed; the blocks of later calls follow.
TEST_F(MainteHyoKaiListTest, SideBlockOfT254AndAppendedBlocks) {
  prepare(
      54,
      {item(1, code(1, 1), "X", kFrom, kTo, 100, 3), item(1, code(8, 1), "Y", kFrom, kTo, 100, 4)},
      {item(1, code(1, 1), "X", kFrom, kTo, 100, 3)},
      {sideRow(1, code(1, 1), 1), sideRow(1, code(1, 1), 2), sideRow(1, code(6, 1), 1),
       sideRow(1, code(7, 1, '@'), 1), sideRow(1, code(8, 1), 1)});
  list();
  QStringList expected{"T254"};
  QStringList first = listed(1, code(1, 1), "X", "");
  expected << first << "End T254"
           << "T253";
  first.last() = "List3";
  QStringList second = listed(1, code(8, 1), "Y", "");
  second.last() = "List4";
  expected << first << second << "End T253";
  EXPECT_EQ(listItems(), expected);

  // A user twin the revision did not find gives an empty block, and an empty twin too.
  int err = 0;
  QString msg;
  vqm::rsclose(vqm::slotUser, err, false, msg);
  list();
  g().dbSlot[vqm::slotUser].execute("DELETE FROM T254");
  vqm::rsopen("T254", vqm::slotUser, vqm::slotUser, err, false, msg);
  list();
  expected << "T254"
           << "End T254"
           << "T254"
           << "End T254"
           << "T253" << first << second << "End T253";
  EXPECT_EQ(listItems(), expected);
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(records(), QStringList());
}

TEST_F(MainteHyoKaiListTest, SideTableThatCannotBeOpenedIsLogged) {
  prepare(54, {item(1, code(1, 1), "X", kFrom, kTo)}, {item(1, code(1, 1), "X", kFrom, kTo)});
  g().dbSlot[vqm::slotUser].execute("DROP TABLE T253");
  list();
  QStringList expected{"T254"};
  expected << listed(1, code(1, 1), "X", "") << "End T254";
  EXPECT_EQ(listItems(), expected);
  EXPECT_EQ(g().intMainteErr, -10);
  const QStringList r = records();
  ASSERT_EQ(r.size(), 1);
  EXPECT_TRUE(
      r[0].startsWith("1|" + path("ﾕｰｻﾞｰ.mdb") + "|T253|" + code(1, 1) + "|ｵｰﾌﾟﾝ|ｺｰﾄﾞ=3078 内容="))
      << r[0].toStdString();
  EXPECT_TRUE(r[0].endsWith("|1"));
}

// A cancel ends the block with its End line and writes no side block.
TEST_F(MainteHyoKaiListTest, CancelEndsTheBlock) {
  prepare(54, {item(1, code(1, 1), "X", kFrom, kTo), item(1, code(2, 1), "Y", kFrom, kTo)},
          {item(1, code(1, 1), "X", kFrom, kTo), item(1, code(2, 1), "Y", kFrom, kTo)},
          {sideRow(1, code(1, 1), 1)});
  auto yields = std::make_shared<int>(0);
  g().events.addBeforeYield([yields] {
    if (++*yields == 2) g().intCancel = -1;
  });
  list();
  QStringList expected{"T254"};
  expected << listed(1, code(1, 1), "X", "") << "End T254";
  EXPECT_EQ(listItems(), expected);
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(progressTexts().last(), "更新中...^ﾕｰｻﾞｰ.mdb[T254] → vq標準.mdb[T154]^X/更新中...");
}

}  // namespace
