// The standard revision's phases on a small installation: the version check of the CD's files,
// the hierarchy files and the carry-over of the user rows after the last row, the download-list
// registration, and the user-data passes after the CDs.

#include "diff_fixture.h"

#include "common/slots.h"
#include "common/state.h"
#include "support/sysdb_fixture.h"
#include "update/maintephases.h"
#include "update/mainterun.h"

#include "lha/lha.h"
#include "os/files.h"
#include "sample/databases.h"
#include "sample/tables.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vqm;
using updatetest::DiffTest;
using updatetest::Table;

namespace {

const QVariant kDay = QDateTime(QDate(2024, 4, 1), QTime());
const QVariant kEnd = QDateTime(QDate(2099, 12, 31), QTime());

Table item(const QString& name, const QStringList& codes = {}) {
  Table t{sample::itemTableDef(name), 12};
  qint32 l = 0;
  for (const QString& c : codes) t.rows.push_back({++l, c, "a", "名", kDay, kEnd, kDay, 0, 1, 100});
  return t;
}

class StdRunTest : public DiffTest {
 protected:
  void SetUp() override {
    DiffTest::SetUp();
    cd = source + "追加/00/";
    temp = g().strAppPath + "/Temp/";
    QDir().mkpath(cd);
    QDir().mkpath(temp);
    QDir().mkpath(g().strAppPath + "/Mente");
    EXPECT_TRUE(os::writeFileAtomic(g().strAppPath + "/Mente/UpDate.Txt", QByteArray()).ok());
    g().strMainte[13] = "1";
    g().panel.loadSS(1).setMaxCols(4);
    g().panel.SS(1).setMaxRows(1);
    g().panel.Check5(1).setValue(1);
    g().panel.ImText6(1).setText(path("root/data"));
    install({item("T114"), item("T124")}, {item("T214")});
    g().callees.M200Mnt = [this](const QString& file, QString& other, QString& target,
                                 QString& link, int& kindPos, int tiku, int kind) {
      calls << QStringList{file,
                           other,
                           target,
                           link,
                           QString::number(kindPos),
                           QString::number(tiku),
                           QString::number(kind)}
                   .join('|');
      return 0;
    };
  }

  void addRow(const QString& file) {
    ui::Sheet& grid = g().panel.SS(1);
    const int row = grid.MaxRows();
    grid.setMaxRows(row + 1);
    grid.SetText(1, row, file);
    grid.SetText(3, row, stdFile);
    grid.SetText(4, row, userFile);
  }
  // A hierarchy file of the CD (letter B, data version 2 unless given).
  QString cdFile(const QString& name, int version = 2, const std::vector<Table>& tables = {}) {
    return makeFile("root/Mainte/追加/00/" + name, "B", "書出_基礎単価", tables, version);
  }
  void phases(int cdc, bool check = true) {
    MainteRun run(1, cdc);
    run.start();
    if (check) mainteStdCheck(run);
    if (g().intMainteErr == -3) g().intMainteErr = 0;
    g().intSkipFile = 0;
    mainteStdApply(run);
    cdcAfter = run.cdc;
  }

  QString cd;
  QString temp;
  QStringList calls;
  int cdcAfter = 0;
};

// A single file row is also the last: its hierarchy file is applied, and without the copy
// option the carry-over reads the new standard rows from the set beside the CD's files.
TEST_F(StdRunTest, ASingleRowIsAppliedCarriedOverAndRegistered) {
  const QString prices = cdFile("基礎単価1.mdb");
  const QString set = makeFile("root/Mainte/追加/00/vq標準.mdb", "B", "基本_標準",
                               {item("T114"), item("T124"), item("T130")});
  supplyListOf("追加/00/", {"基礎単価1.mdb"});
  g().panel.Check5(1).setValue(0);
  addRow(prices);
  phases(2);
  EXPECT_EQ(calls, QStringList{prices + "|" + userFile + "|" + stdFile + "||0|0|101"});
  EXPECT_EQ(records(), QStringList{"1|" + set + "|T214|開始||0"});
  EXPECT_EQ(registered(), QStringList{"基礎単価1.mdb"});
  EXPECT_EQ(g().intMainteErr, 0);
}

// A row whose file is missing still takes part: the carry-over of the last row and the
// registration. The user-side kinds apply to the user file.
TEST_F(StdRunTest, AMissingFileStillCarriesOverAndIsRegistered) {
  const QString user = cdFile("ﾕｰｻﾞｰ単価表1.mdb");
  supplyListOf("追加/00/", {"ﾕｰｻﾞｰ単価表1.mdb", "基礎単価9.mdb"});
  addRow(user);
  addRow(cd + "基礎単価9.mdb");
  phases(2);
  EXPECT_EQ(calls, QStringList{user + "|" + stdFile + "|" + userFile + "||0|0|206"});
  EXPECT_EQ(records(), QStringList{"1|" + stdFile + "|T214|開始||0"});
  EXPECT_EQ(registered(), QStringList({"ﾕｰｻﾞｰ単価表1.mdb", "基礎単価9.mdb"}));
}

// A file that fails in the hierarchy maintenance ends the CD there: no file of the CD is
// registered, not even those applied before it (the run is written back from its escape
// backup), and the rows after it are not reached.
TEST_F(StdRunTest, AFailedFileRegistersNoFileOfTheCd) {
  const QString first = cdFile("基礎単価1.mdb");
  const QString failing = cdFile("基礎単価2.mdb");
  const QString after = cdFile("基礎単価3.mdb");
  supplyListOf("追加/00/", {"基礎単価1.mdb", "基礎単価2.mdb", "基礎単価3.mdb"});
  for (const QString& f : {first, failing, after}) addRow(f);
  const auto record = g().callees.M200Mnt;
  g().callees.M200Mnt = [&](const QString& file, QString& other, QString& target, QString& link,
                            int& kindPos, int tiku, int kind) {
    record(file, other, target, link, kindPos, tiku, kind);
    if (file != failing) return 0;
    g().intMainteErr = -1;
    return -1;
  };
  phases(2);
  EXPECT_EQ(calls.size(), 2);
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_EQ(registered(), QStringList());
}

// From the second CD on, the first row's own file is not compared: the CD's standard set
// "vq標準.mdb" beside it stands in its place, and that is no file to compare.
TEST_F(StdRunTest, ALaterCdComparesTheStandardSetBesideTheFirstRow) {
  const QString newer = cdFile("基礎単価1.mdb", 3);
  makeFile("root/Mainte/追加/00/vq標準.mdb", "B", "基本_標準", {});
  addRow(newer);
  for (const int cdc : {2, 3}) {
    SCOPED_TRACE(cdc);
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    g().intMainteErr = 0;
    MainteRun run(1, cdc);
    run.start();
    mainteStdCheck(run);
    EXPECT_EQ(g().intMainteErr, cdc == 2 ? -3 : 0);
    EXPECT_EQ(records().size(), cdc == 2 ? 1 : 0) << records().join('\n');
  }
}

// An archive of base prices is unpacked by the check and applied as its database in the work
// folder; one that cannot be unpacked fails the run before anything of the CD is applied.
TEST_F(StdRunTest, ABasePriceArchiveIsUnpackedAndAppliedAsKind101) {
  const QString database = makeFile("stage/基礎単価2.mdb", "B", "書出_基礎単価", {});
  const QString archive = cd + "基礎単価2.lzh";
  lha::addFile(archive, database);
  supplyListOf("追加/00/", {"基礎単価2.lzh", "基礎単価3.lzh"});
  addRow(archive);
  phases(2);
  EXPECT_EQ(calls, QStringList{temp + "基礎単価2.mdb|" + userFile + "|" + stdFile + "||0|0|101"});
  const QStringList r = records();
  ASSERT_EQ(r.size(), 2);
  EXPECT_EQ(r[0], "1|" + temp + "基礎単価2.lzh||圧縮ファイル解凍||0");
  EXPECT_EQ(r[1], "1|" + stdFile + "|T214|開始||0");
  EXPECT_EQ(registered(), QStringList{"基礎単価2.lzh"});

  // Not an archive at all.
  g().dbSlot[slotLog].execute("DELETE FROM T000");
  calls.clear();
  QFile bad(cd + "基礎単価3.lzh");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("no archive");
  bad.close();
  g().panel.SS(1).setMaxRows(1);
  addRow(bad.fileName());
  addRow(archive);
  phases(2);
  EXPECT_EQ(calls, QStringList());
  EXPECT_EQ(records(), QStringList({"1|" + temp + "基礎単価3.lzh||圧縮ファイル解凍エラー||1",
                                    "1|" + bad.fileName() + "||圧縮ﾌｧｲﾙの解凍|解凍失敗|1"}));
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_EQ(registered(), QStringList{"基礎単価2.lzh"});
}

// Without the copy option a file found beside the row is opened by its full path.
TEST_F(StdRunTest, AFoundSourceIsOpenedByItsFullPath) {
  QFile found(cd + "基礎単価x.txt");
  ASSERT_TRUE(found.open(QIODevice::WriteOnly));
  found.write("text");
  found.close();
  g().panel.Check5(1).setValue(0);
  addRow(cd + "発注者1.mdb");
  phases(2);
  const QStringList r = records();
  ASSERT_EQ(r.size(), 1);
  EXPECT_TRUE(r[0].startsWith("1|" + found.fileName() + "||ｵｰﾌﾟﾝ|")) << r[0];
}

// The calls after the CDs walk the user tables of the user-data codes; the check stops at the
// first table with user rows and reports them through cdc -10.
TEST_F(StdRunTest, TheUserDataPassesWalkTheUserTables) {
  const QString own = "D0" + QString(21, '0') + "0001";
  const QString theirs = "D1" + QString(21, '0') + "0001";
  struct Case {
    int cdc;
    QStringList t224;
    int cdcAfter;
    QStringList records;
  };
  const auto rec = [&](const QString& table, const QString& action) {
    return "1|" + userFile + "|" + table + "|" + action + "||0";
  };
  const auto deleted = [](const QString& table) {
    return "1|user.mdb|" + table + "|ﾚｺｰﾄﾞの削除|ﾕｰｻﾞﾃﾞｰﾀの削除|0";
  };
  const std::vector<Case> cases = {
      {-2, {own}, -10, {rec("T214", "ﾁｪｯｸ開始"), rec("T224", "ﾁｪｯｸ開始")}},
      {-2,
       {theirs},
       -2,
       {rec("T214", "ﾁｪｯｸ開始"), rec("T224", "ﾁｪｯｸ開始"), rec("T244", "ﾁｪｯｸ開始")}},
      {-1,
       {theirs},
       -1,
       {rec("T214", "ｺｰﾄﾞ変換開始"), rec("T224", "ｺｰﾄﾞ変換開始"), rec("T244", "ｺｰﾄﾞ変換開始")}},
      {-3,
       {own},
       -3,
       {rec("T214", "削除開始"), rec("T224", "削除開始"), deleted("T224"), rec("T244", "削除開始"),
        deleted("T244")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cdc);
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    install({}, {item("T214", {theirs}), item("T224", c.t224), item("T244", c.t224),
                 Table{sample::keyedTableDef("T230"), 12}});
    g().panel.SS(1).setMaxRows(1);
    addRow(cd + "基礎単価1.mdb");
    phases(c.cdc, false);
    EXPECT_EQ(cdcAfter, c.cdcAfter);
    EXPECT_EQ(records(), c.records);
  }
  // Rows after the table that stopped the check are left alone; the deletion removed the rows
  // of the user's own codes.
  EXPECT_EQ(rowsOf("T224", true), QStringList());
  EXPECT_EQ(rowsOf("T214", true).size(), 1);
}

// A grid with only its empty last row does nothing in any call.
TEST_F(StdRunTest, AnEmptyGridDoesNothing) {
  supplyListOf("追加/00/", {"基礎単価1.mdb"});
  for (const int cdc : {2, -2}) {
    phases(cdc);
    EXPECT_EQ(cdcAfter, cdc);
  }
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(registered(), QStringList());
  EXPECT_EQ(calls, QStringList());
}

}  // namespace
