#include "tables_fixture.h"

#include "update/maintehyokaihen.h"

#include "common/slots.h"
#include "common/state.h"

#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"

#include <memory>
#include <vector>

namespace {

using db::FieldType;
using vqm::g;

// The user tables the conversion walks: T214 keyed by (L000, A000), T253 by six fields.
db::TableDef userTable(const QString& name) {
  if (name == "T253") {
    return dbtest::table(
        name,
        {dbtest::field("L000", FieldType::Long), dbtest::field("A000", FieldType::Text, 27),
         dbtest::field("I000", FieldType::Integer), dbtest::field("L010", FieldType::Long),
         dbtest::field("L003", FieldType::Long), dbtest::field("L011", FieldType::Long)},
        {sample::index("Key00", {"L000", "A000", "I000", "L010", "L003", "L011"})});
  }
  return dbtest::table(
      name, {dbtest::field("L000", FieldType::Long), dbtest::field("A000", FieldType::Text, 27)},
      {sample::index("Key00", {"L000", "A000"})});
}

class MainteHyoKaiHenTest : public updatetest::TablesTest {
 protected:
  // The user data file with one table of the given codes (for T253 the other key fields
  // tell rows of one code apart), open in slot 12 as the driver leaves it.
  void open(const QString& table, const std::vector<std::pair<int, QString>>& rows,
            bool readOnly = false) {
    table_ = table;
    std::vector<QVariantList> values;
    for (const auto& [l000, a000] : rows) {
      values.push_back({l000, a000});
      if (table == "T253") values.back() << 1 << int(values.size()) << 0 << 0;
    }
    const QString file = makeFile("ﾕｰｻﾞｰ.mdb", "C", {{userTable(table), "", values}});
    int err = 0;
    QString msg;
    vqm::dbopen(file, vqm::slotUser, readOnly, err, false, msg);
    vqm::rsopen(table, vqm::slotUser, vqm::slotUser, err, false, msg);
    ASSERT_EQ(err, 0) << msg;
  }

  int run(int mode) {
    int found = -1;
    vqm::maintehyokaihen(table_ == "T253" ? 53 : 14, mode, found);
    return found;
  }

  // Every row as "L000|A000", in key order.
  QStringList rows() const {
    QStringList out;
    const db::QueryResult r = g().dbSlot[vqm::slotUser].query(
        "SELECT L000, A000 FROM " + table_ + " ORDER BY L000, A000 COLLATE BINARY");
    for (const QVariantList& row : r.rows) out << row[0].toString() + "|" + row[1].toString();
    return out;
  }

  static QStringList records() {
    return vqmtest::logRecords("I000, A010, A011, A012, M010, M011, I001");
  }

  QString table_;
};

const std::vector<std::pair<int, QString>> kRows{{1, "A@1"},   {1, "B0x"}, {1, "X"},  {2, "C@\r1"},
                                                 {2, "C0\r2"}, {3, "D@2"}, {3, "E02"}};

// Each mode on both key shapes: a code with a line break is left alone except in T253, a code
// shorter than two characters never matches, the check stops at its first row.
TEST_F(MainteHyoKaiHenTest, ModesOnBothKeyShapes) {
  struct Case {
    QString table;
    int mode;
    int found;
    QStringList rows;
    QStringList records;
  };
  const QString del = "1|ﾕｰｻﾞｰ.mdb|%1|%2|ﾚｺｰﾄﾞの削除|ﾕｰｻﾞﾃﾞｰﾀの削除|0";
  const std::vector<Case> cases{
      {"T214", -1, 0, {"1|A01", "1|B0x", "1|X", "2|C0\r2", "2|C@\r1", "3|D02", "3|E02"}, {}},
      {"T253", -1, 0, {"1|A01", "1|B0x", "1|X", "2|C0\r1", "2|C0\r2", "3|D02", "3|E02"}, {}},
      {"T214", -2, 1, {"1|A@1", "1|B0x", "1|X", "2|C0\r2", "2|C@\r1", "3|D@2", "3|E02"}, {}},
      {"T214",
       -3,
       0,
       {"1|A@1", "1|X", "2|C0\r2", "2|C@\r1", "3|D@2"},
       {del.arg("T214", "B0x"), del.arg("T214", "E02")}},
      {"T253",
       -3,
       0,
       {"1|A@1", "1|X", "2|C@\r1", "3|D@2"},
       {del.arg("T253", "B0x"), del.arg("T253", "C0\r2"), del.arg("T253", "E02")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.toStdString() + " mode " + std::to_string(c.mode));
    restart();
    ASSERT_NO_FATAL_FAILURE(open(c.table, kRows));
    EXPECT_EQ(run(c.mode), c.found);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(records(), c.records);
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

// The check looks no further than its first row; the code a conversion made is found by the
// check and removed by the deletion; an empty table gives nothing in any mode.
TEST_F(MainteHyoKaiHenTest, ConvertedCodesAreFoundAndDeleted) {
  ASSERT_NO_FATAL_FAILURE(open("T214", {{1, "A@1"}, {2, "B11"}}));
  int yields = 0;
  g().events.addBeforeYield([&yields] { ++yields; });
  EXPECT_EQ(run(-2), 0);
  EXPECT_EQ(yields, 2);
  EXPECT_EQ(run(-1), 0);
  yields = 0;
  EXPECT_EQ(run(-2), 1);
  EXPECT_EQ(yields, 1);
  EXPECT_EQ(run(-3), 0);
  EXPECT_EQ(rows(), QStringList{"2|B11"});
  EXPECT_EQ(records(), QStringList{"1|ﾕｰｻﾞｰ.mdb|T214|A01|ﾚｺｰﾄﾞの削除|ﾕｰｻﾞﾃﾞｰﾀの削除|0"});

  restart();
  ASSERT_NO_FATAL_FAILURE(open("T253", {}));
  for (const int mode : {-1, -2, -3}) EXPECT_EQ(run(mode), 0);
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(g().intMainteErr, 0);
}

// A conversion onto a code that the user already has under the same keys is refused by the
// key: both rows stay as they were, the failure is recorded and stops the run.
TEST_F(MainteHyoKaiHenTest, ConversionOntoAnExistingCodeLosesNoRow) {
  for (const QString table : {"T214", "T253"}) {
    SCOPED_TRACE(table.toStdString());
    restart();
    ASSERT_NO_FATAL_FAILURE(open(table, {{1, "A01"}, {1, "A@1"}, {1, "Z@9"}}));
    if (table == "T253") {
      // The same six key values but the code's second character.
      g().dbSlot[vqm::slotUser].execute("UPDATE T253 SET L010 = 1");
    }
    run(-1);
    EXPECT_EQ(rows(), (QStringList{"1|A01", "1|A@1", "1|Z@9"}));
    const QStringList r = records();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].startsWith("1|ﾕｰｻﾞｰ.mdb|" + table + "|A01|ﾚｺｰﾄﾞの更新|")) << r[0];
    EXPECT_TRUE(r[0].endsWith("|1")) << r[0];
    EXPECT_NE(r[0].section('|', 5, 5), "") << "the engine's text of the duplicate key";
    EXPECT_EQ(g().intMainteErr, -2);
  }
}

// A row that cannot be deleted is recorded with the engine's text and stops the walk; a cancel
// ends it before the next row's work.
TEST_F(MainteHyoKaiHenTest, FailedDeletionAndCancel) {
  ASSERT_NO_FATAL_FAILURE(open("T214", {{1, "A01"}, {1, "B01"}}, true));
  run(-3);
  EXPECT_EQ(rows(), (QStringList{"1|A01", "1|B01"}));
  QStringList r = records();
  ASSERT_EQ(r.size(), 1);
  EXPECT_TRUE(r[0].startsWith("1|ﾕｰｻﾞｰ.mdb|T214|A01|ﾚｺｰﾄﾞの削除|")) << r[0];
  EXPECT_TRUE(r[0].endsWith("|1"));
  EXPECT_EQ(g().intMainteErr, -4);

  restart();
  ASSERT_NO_FATAL_FAILURE(open("T214", {{1, "A@1"}, {1, "B@1"}, {1, "C@1"}}));
  auto yields = std::make_shared<int>(0);
  g().events.addBeforeYield([yields] {
    if (++*yields == 2) g().intCancel = -1;
  });
  run(-1);
  EXPECT_EQ(rows(), (QStringList{"1|A01", "1|B01", "1|C@1"}));
  EXPECT_EQ(records(), QStringList());
}

// A mode the driver never passes is warned about once, in the tool's layout, and touches no
// row.
TEST_F(MainteHyoKaiHenTest, UnexpectedModeIsWarnedOnce) {
  for (const QString table : {"T214", "T253"}) {
    restart();
    ASSERT_NO_FATAL_FAILURE(open(table, {{1, "A@1"}, {1, "B01"}}));
    EXPECT_EQ(run(-4), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString("予期しない select 文です。[vqmsabn] %1 (maintehyokaihen) "
                                     "mode = -4")
                                 .arg(table == "T253" ? 35 : 36));
    EXPECT_EQ(rows(), (QStringList{"1|A@1", "1|B01"}));
  }
}

}  // namespace
