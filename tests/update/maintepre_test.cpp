// The work on the user data before a standard revision: the cleanup of the rental-price table
// T224, the deletion of district agency rows, and the driver's steps that run them.

#include "tables_fixture.h"

#include "update/maintephases.h"
#include "update/maintepre.h"
#include "update/mainterun.h"

#include "common/progress.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <QDate>
#include <QFile>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

using db::FieldType;
using vqm::g;

// T224 as the user file has it, with the option list the district deletion reads.
db::TableDef rentalTable(const QString& name = "T224") {
  return sample::table(
      name,
      {sample::field("L000", FieldType::Long), sample::field("A000", FieldType::Text, 27),
       sample::field("A004", FieldType::Text, 20), sample::field("D000", FieldType::Date),
       sample::field("D001", FieldType::Date), sample::field("M900", FieldType::Memo)},
      {sample::index("Key00", {"L000", "A000"}),
       sample::index("Key01", {"L000", "A004", "D000", "D001"})});
}

// An item code: 23 characters of the item, then the rest.
QString item(char item, const QString& rest) { return QString(23, QChar(item)) + rest; }

struct Row {
  int l000;
  QString a000;
  QString a004;
  int from;        // day of 2024-01
  int until = 31;  // day of 2099-12
  QVariant m900 = {};
};

std::vector<QVariantList> valuesOf(const std::vector<Row>& rows) {
  std::vector<QVariantList> values;
  for (const Row& r : rows) {
    values.push_back(
        {r.l000, r.a000, r.a004, QDate(2024, 1, r.from), QDate(2099, 12, r.until), r.m900});
  }
  return values;
}

// A progress window that keeps the texts shown in its panel.
class Panel : public QWidget, public vqm::Progress {
 public:
  void setProgressText(const QString& panel, const QString& line) override {
    texts << panel + "|" + line;
  }
  void setCancelEnabled(bool) override {}
  bool cancelEnabled() const override { return true; }
  void unload() override {}
  QStringList texts;
};

class PreRevisionTest : public updatetest::TablesTest {
 protected:
  // The user file ﾕｰｻﾞｰ.mdb with the tables, open in slot 12 with `table` in recordset 12.
  void open(const std::vector<updatetest::TableSpec>& tables, const QString& table,
            bool readOnly = false) {
    user_ = makeFile("ﾕｰｻﾞｰ.mdb", "C", tables);
    int err = 0;
    QString msg;
    vqm::dbopen(user_, vqm::slotUser, readOnly, err, false, msg);
    vqm::rsopen(table, vqm::slotUser, vqm::slotUser, err, false, msg);
    ASSERT_EQ(err, 0) << msg;
  }

  // The rows' A000 in Key00 order.
  static QStringList codes(const QString& table) {
    QStringList out;
    for (const QString& row : rowsOf(vqm::slotUser, table)) out << row.section(',', 1, 1);
    return out;
  }

  static QStringList records() {
    return vqmtest::logRecords("I000, A010, A011, A012, M010, M011, I001");
  }

  QString user_;
};

// Which rows of T224 the cleanup keeps.
TEST_F(PreRevisionTest, MixedGroupsKeepOnlyTheirLastRow) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    QStringList kept;
  };
  const std::vector<Case> cases{
      {"one item, whatever follows its 23 characters and its dates",
       {{1, item('A', "1"), "G", 5}, {1, item('A', "2"), "G", 1}, {1, item('A', "3"), "G", 9}},
       {item('A', "1"), item('A', "2"), item('A', "3")}},
      {"the second of three is another item",
       {{1, item('A', "1"), "G", 1}, {1, item('B', "2"), "G", 2}, {1, item('A', "3"), "G", 3}},
       {item('A', "3")}},
      {"two mixed groups and a group of one",
       {{1, item('A', "1"), "G", 1},
        {1, item('B', "2"), "G", 2},
        {1, item('C', "3"), "H", 1},
        {1, item('A', "4"), "J", 1},
        {1, item('D', "5"), "J", 2}},
       {item('B', "2"), item('C', "3"), item('D', "5")}},
      // The walk passes over rows of equal keys; the deletion counts them like any other.
      {"equal keys, not compared",
       {{1, item('A', "1"), "G", 1}, {1, item('B', "2"), "G", 1}},
       {item('A', "1"), item('B', "2")}},
      {"equal keys in a mixed group",
       {{1, item('A', "1"), "G", 1}, {1, item('B', "2"), "G", 1}, {1, item('C', "3"), "G", 2}},
       {item('C', "3")}},
      // The next L000 that begins with the same A004 is another group.
      {"one A004 under two L000",
       {{1, item('A', "1"), "G", 1}, {2, item('B', "2"), "G", 1}},
       {item('A', "1"), item('B', "2")}},
      {"a mixed group followed by the same A004 under the next L000",
       {{1, item('A', "1"), "G", 1}, {1, item('B', "2"), "G", 2}, {2, item('C', "3"), "G", 1}},
       {item('B', "2"), item('C', "3")}},
      {"an empty table", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    ASSERT_NO_FATAL_FAILURE(open({{rentalTable(), "", valuesOf(c.rows)}}, "T224"));
    vqm::maintepretbl();
    EXPECT_EQ(codes("T224"), c.kept);
    EXPECT_EQ(records(), QStringList());
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

// One progress text and yield per group; a cancel keeps what was deleted and touches no
// further group.
TEST_F(PreRevisionTest, CancelStopsBeforeTheNextGroup) {
  ASSERT_NO_FATAL_FAILURE(open({{rentalTable(), "",
                                 valuesOf({{1, item('A', "1"), "G", 1},
                                           {1, item('B', "2"), "G", 2},
                                           {1, item('A', "3"), "H", 1},
                                           {1, item('B', "4"), "H", 2}})}},
                               "T224"));
  vqmtest::ensureWidgetApplication();
  auto panel = std::make_unique<Panel>();
  Panel* shown = panel.get();
  g().frmProgress = std::move(panel);
  int yields = 0;
  g().events.addBeforeYield([&yields] {
    if (++yields == 2) g().intCancel = 1;
  });
  vqm::maintepretbl();
  EXPECT_EQ(codes("T224"), QStringList({item('A', "3"), item('B', "2"), item('B', "4")}));
  EXPECT_EQ(shown->texts, QStringList{"更新中...\rﾕｰｻﾞｰ.mdb[T224]\rG|更新中..."});
  EXPECT_EQ(g().intMainteErr, 0);
}

// A deletion that fails is recorded with the row the group began at and fails the run; no
// row is lost.
TEST_F(PreRevisionTest, AFailedDeletionIsRecordedAndStopsTheRun) {
  const std::vector<Row> rows{{1, item('A', "1"), "G", 1}, {1, item('B', "2"), "G", 2}};
  ASSERT_NO_FATAL_FAILURE(open({{rentalTable(), "", valuesOf(rows)}}, "T224", true));
  vqm::maintepretbl();
  EXPECT_EQ(codes("T224"), QStringList({item('A', "1"), item('B', "2")}));
  EXPECT_NE(g().intMainteErr, 0);
  const QStringList r = records();
  ASSERT_EQ(r.size(), 1);
  EXPECT_TRUE(r[0].startsWith("1|||" + item('A', "1") + "|ｴﾗｰ発生|ｺｰﾄﾞ=")) << r[0];
  EXPECT_TRUE(r[0].endsWith("|1")) << r[0];
}

TEST_F(PreRevisionTest, AgencyRowsAreDeleted) {
  const std::vector<Row> rows{
      {1, "a", "G", 1, 31, "代理店=X;"},     {1, "b", "G", 1, 31, "代理店=;"},
      {1, "c", "G", 1, 31, "他=1;"},         {1, "d", "G", 1, 31, {}},
      {1, "e", "G", 1, 31, "他=1;代理店=Y"}, {1, "f", "G", 1, 31, "x代理店=Y;"},
  };
  ASSERT_NO_FATAL_FAILURE(open({{rentalTable("T214"), "", valuesOf(rows)}}, "T214"));
  vqm::maintedairidel();
  EXPECT_EQ(codes("T214"), QStringList({"b", "c", "d", "f"}));
  EXPECT_EQ(g().intMainteErr, 0);

  restart();
  ASSERT_NO_FATAL_FAILURE(open({{rentalTable("T214"), "", valuesOf({rows[0], rows[4]})}}, "T214"));
  vqm::maintedairidel();
  EXPECT_EQ(codes("T214"), QStringList());
  EXPECT_EQ(records(), QStringList());
}

// A table without the option list has no agency rows: left as it is, without a box.
TEST_F(PreRevisionTest, ATableWithoutOptionsIsLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(open({{updatetest::keyedTable("T230"), "", {{1, "x"}}}}, "T230"));
  vqm::maintedairidel();
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(records(), QStringList());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(rowsOf(vqm::slotUser, "T230").size(), 1);
}

// The driver's steps over the rows of the standard revision's grid.
class PreRevisionStepsTest : public PreRevisionTest {
 protected:
  // Each row names the standard file and the user file (or the given one).
  void grid(int rows, const QString& user = QString()) {
    ui::Sheet& ss = g().panel.hasSS(1) ? g().panel.SS(1) : g().panel.loadSS(1);
    ss.setMaxCols(4);
    ss.setMaxRows(rows + 1);
    for (int row = 1; row <= rows; ++row) {
      ss.SetText(3, row, standard_);
      ss.SetText(4, row, user.isEmpty() ? user_ : user);
    }
  }

  // The standard file and the user file with a mixed T224 group, agency rows in T214 and
  // T224, and a table whose code the district deletion passes over.
  void files() {
    standard_ = makeFile("vq標準.mdb", "B", {{updatetest::keyedTable("T114"), "", {}}});
    const std::vector<Row> rows{{1, item('A', "1"), "G", 1, 31, "代理店=X;"},
                                {1, item('B', "2"), "G", 2},
                                {1, item('C', "3"), "H", 1, 31, "代理店=X;"}};
    user_ = makeFile("ﾕｰｻﾞｰ.mdb", "C",
                     {{rentalTable(), "", valuesOf(rows)},
                      {rentalTable("T214"), "", valuesOf({rows[0], rows[1]})},
                      {rentalTable("T228"), "", valuesOf({rows[0]})}});
  }

  void run(int cdc) {
    vqm::MainteRun run(1, cdc);
    run.start();
    vqm::maintePreRevision(run);
    EXPECT_EQ(run.dbSlots, (std::array<int, 5>{-20, -11, -12, 0, 0}));
    EXPECT_EQ(run.rsSlots, (std::array<int, 5>{-20, -11, -12, 0, 0}));
  }

  // Every table of the user file as "table:A000 ...".
  QStringList userRows() {
    int err = 0;
    QString msg;
    vqm::dbopen(user_, vqm::slotUser, false, err, false, msg);
    QStringList out;
    for (const QString table : {"T214", "T224", "T228"}) {
      QStringList shortCodes;
      for (const QString& code : codes(table)) shortCodes << code.left(1) + code.right(1);
      out << table + ":" + shortCodes.join(' ');
    }
    vqm::dbclose(vqm::slotUser, err, false, msg);
    return out;
  }

  static QString tiku() { return vqm::GetSetting(vqm::regApp(), "RJMainte", "Tiku"); }

  QString standard_;
};

const QString kPrepared = "1||||標準改訂前準備処理||0";
const QString kDistrict = "1||||地区データの全削除(標準+地区 同時ﾒﾝﾃﾅﾝｽ実行時処理)||0";

// Every call cleans T224 on every row; the district deletion runs once, where the sibling
// program asked for it in its own editions.
TEST_F(PreRevisionStepsTest, EveryCallCleansAndTheDistrictRequestIsCarriedOutOnce) {
  struct Case {
    int edition;
    QString request;
    int cdc;
    QStringList rows;
    QString requestAfter;
  };
  const QStringList cleaned{"T214:A1 B2", "T224:B2 C3", "T228:A1"};
  const QStringList district{"T214:B2", "T224:B2", "T228:A1"};
  const std::vector<Case> cases{
      {15, "", -1, cleaned, ""},  {1, "1", 2, cleaned, "1"},   {15, "1", -2, district, "0"},
      {3, "1", 3, district, "0"}, {18, "0", -3, cleaned, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.edition) + " " + c.request.toStdString());
    restart();
    files();
    grid(2);
    g().ProKubu = c.edition;
    if (!c.request.isEmpty()) vqm::SaveSetting(vqm::regApp(), "RJMainte", "Tiku", c.request);
    run(c.cdc);
    EXPECT_EQ(userRows(), c.rows);
    EXPECT_EQ(tiku(), c.requestAfter);
    QStringList expected{kPrepared};
    if (c.requestAfter == "0" && c.request == "1") expected << kDistrict;
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

// A user file that cannot be opened: recorded, and the district request stands for the next
// revision.
TEST_F(PreRevisionStepsTest, AMissingUserFileKeepsTheDistrictRequest) {
  files();
  grid(1, path("なし.mdb"));
  g().ProKubu = 15;
  vqm::SaveSetting(vqm::regApp(), "RJMainte", "Tiku", "1");
  run(2);
  const QStringList r = records();
  ASSERT_EQ(r.size(), 4);
  EXPECT_EQ(r[0], kPrepared);
  EXPECT_TRUE(r[1].startsWith("1|" + path("なし.mdb") + "|||ｵｰﾌﾟﾝ|")) << r[1];
  EXPECT_EQ(r[2], kDistrict);
  EXPECT_TRUE(r[3].startsWith("1|" + path("なし.mdb") + "|||ｵｰﾌﾟﾝ|")) << r[3];
  EXPECT_EQ(tiku(), "1");
  EXPECT_EQ(userRows(), QStringList({"T214:A1 B2", "T224:A1 B2 C3", "T228:A1"}));
}

}  // namespace
