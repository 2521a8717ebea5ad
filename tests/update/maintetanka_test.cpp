#include "tables_fixture.h"

#include "update/maintetanka.h"

#include "common/slots.h"
#include "common/state.h"

#include "lha/lha.h"
#include "sample/tables.h"
#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using updatetest::TableSpec;
using vqm::g;

const QString kBase = "T110_201504_0000001";
const QString kBaseNewer = "T110_201504_0000002";
const QString kRental = "T120_2015_001";
const QString kRentalEqual = "T120_2015_002";

QString desc(int updateNo, const QString& title = "単価") {
  return sample::description(updateNo, 1, title);
}

// The installed shape of a data set, and the yearly file's: a field more, with its
// Description and flags, and a second index.
db::TableDef oldSet(const QString& name) { return updatetest::keyedTable(name); }
db::TableDef newSet(const QString& name) {
  db::TableDef def = updatetest::keyedTable(name);
  db::FieldDef price = sample::field("C000", db::FieldType::Currency);
  price.required = true;
  price.defaultValue = "0";
  price.properties.push_back({"Description", "単価"});
  def.fields.push_back(price);
  def.indexes.push_back(sample::index("Key01", {"A010"}));
  return def;
}

std::vector<QVariantList> dataRow(const QString& key, const QString& name) {
  return {{key, "set", 22, name}};
}

class MainteTankaTest : public updatetest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    ui::Sheet& grid = g().panel.loadSS(2);
    grid.setMaxCols(6);
    grid.setMaxRows(3);
    for (const char* folder : {"work", "copyto", "mente"}) QDir(appPath()).mkpath(folder);
    g().panel.ImText2(2).setText(path("work"));
    g().panel.ImText6(2).setText(path("copyto/"));
  }

  // The yearly file: two due sets, one as new as the installed one, one older than it, a
  // table of another kind, and its Data rows.
  QString yearly(const QString& name = "mente/2015年度基礎単価.mdb") {
    std::vector<QVariantList> data = dataRow("基礎_201504_0000001_標準", "新しい基礎");
    data.push_back({"損料_2015_001_標準", "set", 22, "新しい損料"});
    data.push_back({"基礎_201504_0000002_標準", "set", 22, "古いまま"});
    return makeFile(
        name, "B",
        {{sample::dataTableDef(), "", data},
         {newSet(kBase), desc(13, "基礎単価2015"), {{1, "new1", 100}, {2, "new2", 200}}},
         {newSet(kBaseNewer), desc(13), {{1, "x", 1}}},
         {newSet(kRental), desc(13), {{7, "rent", 70}}},
         {newSet(kRentalEqual), desc(12), {{7, "same", 70}}},
         {updatetest::keyedTable("T130"), desc(13), {{1, "other"}}}});
  }

  // The installed file: the older base set, the newer one, the set as new as the yearly one,
  // and Data with the base set's row and one of the user's.
  QString installed() {
    std::vector<QVariantList> data = dataRow("基礎_201504_0000001_標準", "古い基礎");
    data.push_back({"ﾕｰｻﾞｰ", "mine", 1, "利用者"});
    return makeFile("ﾕｰｻﾞｰ基礎単価.mdb", "B",
                    {{sample::dataTableDef(), "", data},
                     {oldSet(kBase), desc(12), {{1, "old1"}}},
                     {oldSet(kBaseNewer), desc(14), {{1, "kept"}}},
                     {oldSet(kRentalEqual), desc(12), {{7, "kept"}}}});
  }

  QString run(const QString& column1, const QString& column4) {
    g().panel.SS(2).SetText(1, 1, column1);
    g().panel.SS(2).SetText(4, 1, column4);
    int mode = 2;
    int row = 1;
    QString out = "unset";
    vqm::maintetanka(mode, row, out);
    return out;
  }

  // Opens the installed file into slot 11 to look at it.
  void look(const QString& file) {
    int err = 0;
    QString msg;
    vqm::dbopen(file, vqm::slotStd, false, err, false, msg);
    ASSERT_EQ(err, 0) << msg;
  }

  static QString dataRows() {
    QStringList out;
    for (const QString& r : rowsOf(vqm::slotStd, "Data")) out << r;
    return out.join(" / ");
  }

  QString archive(const QString& name, const QString& file) {
    const QString a = path(name);
    lha::addFile(a, file);
    QFile::remove(file);
    return a;
  }
};

// Due sets replace the installed ones with their definition, rows and Description, and their
// rows of Data are refreshed or added; sets as new as or newer than the installed ones are
// recorded and kept; other tables are left alone.
TEST_F(MainteTankaTest, DueSetsReplaceTheInstalledOnes) {
  const QString target = installed();
  const QString file = yearly();
  EXPECT_EQ(run("  " + file + " ", target), file);
  EXPECT_EQ(
      records(),
      (QStringList{
          "2|" + file + "|" + kBaseNewer + "|差分連番|[改訂データ 0013]　[元データ 0014]|1",
          "2|" + file + "|" + kRentalEqual + "|差分連番|[改訂データ 0012]　[元データ 0012]|0"}));
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_FALSE(g().dbSlot[vqm::slotStd].isOpen());
  EXPECT_FALSE(g().dbSlot[vqm::slotDiff].isOpen());

  ASSERT_NO_FATAL_FAILURE(look(target));
  db::Database& d = g().dbSlot[vqm::slotStd];
  EXPECT_EQ(rowsOf(vqm::slotStd, kBase), (QStringList{"1,new1,100", "2,new2,200"}));
  EXPECT_EQ(descriptionOf(vqm::slotStd, kBase), desc(13, "基礎単価2015"));
  dbtest::expectSameDefinition(newSet(kBase), d.tableDef(kBase));
  EXPECT_EQ(rowsOf(vqm::slotStd, kRental), QStringList{"7,rent,70"});
  EXPECT_EQ(rowsOf(vqm::slotStd, kBaseNewer), QStringList{"1,kept"});
  EXPECT_EQ(rowsOf(vqm::slotStd, kRentalEqual), QStringList{"7,kept"});
  EXPECT_FALSE(d.hasTable("T130"));
  EXPECT_EQ(dataRows(),
            "基礎_201504_0000001_標準,set,22,新しい基礎 / 損料_2015_001_標準,set,22,新しい損料 / "
            "ﾕｰｻﾞｰ,mine,1,利用者");
}

// A yearly file packed as an archive is unpacked into the work folder and installed from
// there; one that cannot be unpacked is recorded and nothing is opened or changed, also when
// an older unpacked file lies in the work folder.
TEST_F(MainteTankaTest, ArchivesAreUnpackedIntoTheWorkFolder) {
  const QString target = installed();
  const QString packed = archive("mente/2015年度基礎単価.lzh", yearly());
  EXPECT_EQ(run(packed, target), packed);
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(QFile::exists(path("work/2015年度基礎単価.mdb")));
  ASSERT_NO_FATAL_FAILURE(look(target));
  EXPECT_EQ(rowsOf(vqm::slotStd, kBase), (QStringList{"1,new1,100", "2,new2,200"}));

  restart();
  const QString again = installed();
  yearly("work/2015年度基礎単価.mdb");
  QFile broken(path("mente/2015年度基礎単価.lzh"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  broken.write("no archive");
  broken.close();
  run(broken.fileName(), again);
  EXPECT_EQ(records(), QStringList{"2|" + broken.fileName() + "||ﾌｧｲﾙの解凍|" + broken.fileName() +
                                   "から" + path("work") + "/への解凍に失敗|1"});
  EXPECT_EQ(g().intMainteErr, -8);
  EXPECT_FALSE(g().dbSlot[vqm::slotStd].isOpen());
  ASSERT_NO_FATAL_FAILURE(look(again));
  EXPECT_EQ(rowsOf(vqm::slotStd, kBase), QStringList{"1,old1"});
}

// Without an installed file the yearly file is put into the copy-to folder as it is, or
// unpacked there, and may be written afterwards; nothing is opened or recorded.
TEST_F(MainteTankaTest, WithoutAnInstalledFileTheFileIsCopied) {
  const QString file = yearly("mente/2015年度損料単価.mdb");
  const QByteArray content = [&] {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }();
  QFile::setPermissions(file, QFileDevice::ReadOwner);
  EXPECT_EQ(run(file, ""), file);
  QFile copied(path("copyto/2015年度損料単価.mdb"));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), content);
  EXPECT_TRUE(QFileInfo(copied).permissions().testFlag(QFileDevice::WriteOwner));

  const QString packed =
      archive("mente/2016年度基礎単価.lzh", yearly("mente/2016年度基礎単価.mdb"));
  EXPECT_EQ(run(packed, ""), packed);
  EXPECT_TRUE(QFile::exists(path("copyto/2016年度基礎単価.mdb")));
  EXPECT_EQ(records(), QStringList());
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_FALSE(g().dbSlot[vqm::slotStd].isOpen());

  EXPECT_EQ(run("", ""), "");
  EXPECT_EQ(records(), QStringList());
}

// A file that cannot be opened is recorded with the engine's error and nothing is changed.
TEST_F(MainteTankaTest, FilesThatCannotBeOpenedAreRecorded) {
  const QString target = installed();
  const QString file = yearly();
  for (const auto& [column1, column4, subject] : std::vector<std::tuple<QString, QString, QString>>{
           {file, path("なし.mdb"), path("なし.mdb")},
           {path("mente/2014年度基礎単価.mdb"), target, path("mente/2014年度基礎単価.mdb")}}) {
    SCOPED_TRACE(subject.toStdString());
    g().intMainteErr = 0;
    g().dbSlot[vqm::slotLog].execute("DELETE FROM T000");
    run(column1, column4);
    const QStringList r = records();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].startsWith("2|" + subject + "||ｵｰﾌﾟﾝ|3024=")) << r[0];
    EXPECT_EQ(g().intMainteErr, -11);
    EXPECT_FALSE(g().dbSlot[vqm::slotStd].isOpen());
  }
  ASSERT_NO_FATAL_FAILURE(look(target));
  EXPECT_EQ(rowsOf(vqm::slotStd, kBase), QStringList{"1,old1"});
}

// When the set's row of Data cannot be written, the set's replacement is undone with it: the
// installed table keeps its definition, rows and Description, and the run stops.
TEST_F(MainteTankaTest, AFailedDataRowKeepsTheOldTable) {
  const QString target =
      makeFile("ﾕｰｻﾞｰ基礎単価.mdb", "B", {{oldSet(kBase), desc(12), {{1, "old1"}}}});
  const QString file = yearly();
  run(file, target);
  const QStringList r = records();
  ASSERT_EQ(r.size(), 1);
  EXPECT_TRUE(r[0].startsWith("2|" + target + "|Data|ｵｰﾌﾟﾝ|3078=")) << r[0];
  EXPECT_EQ(g().intMainteErr, -11);
  ASSERT_NO_FATAL_FAILURE(look(target));
  EXPECT_EQ(rowsOf(vqm::slotStd, kBase), QStringList{"1,old1"});
  EXPECT_EQ(descriptionOf(vqm::slotStd, kBase), desc(12));
  dbtest::expectSameDefinition(oldSet(kBase), g().dbSlot[vqm::slotStd].tableDef(kBase));
  EXPECT_FALSE(g().dbSlot[vqm::slotStd].hasTable(kBaseNewer));
}

// A table that begins like a data set but has no data set's name is recorded and passed over;
// the run goes on.
TEST_F(MainteTankaTest, NamesThatAreNoDataSetArePassedOver) {
  const QString target = installed();
  const QString file = makeFile("mente/2015年度基礎単価.mdb", "B",
                                {{sample::dataTableDef(), "", {}},
                                 {newSet("T110_2015"), desc(13), {{1, "odd", 1}}},
                                 {newSet("T120_2015_003"), desc(13), {{3, "due", 3}}}});
  run(file, target);
  EXPECT_EQ(
      records(),
      QStringList{"2|" + file + "|T110_2015|ﾃｰﾌﾞﾙ名|想定外のﾃｰﾌﾞﾙ名のため更新しませんでした。|1"});
  EXPECT_EQ(g().intMainteErr, 0);
  ASSERT_NO_FATAL_FAILURE(look(target));
  EXPECT_FALSE(g().dbSlot[vqm::slotStd].hasTable("T110_2015"));
  EXPECT_EQ(rowsOf(vqm::slotStd, "T120_2015_003"), QStringList{"3,due,3"});
}

}  // namespace
