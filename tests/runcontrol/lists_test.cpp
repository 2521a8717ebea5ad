// The set-up's lists on the sample installation: the registered tables and chosen data sets of
// the system settings, the download lists, and the file grid each operation's run will process.

#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000dellst.h"
#include "runcontrol/m000f.h"

#include "support/param_names.h"
#include "support/sysdb_fixture.h"

#include "run_fixture.h"

#include "sample/datasets.h"
#include "sample/tables.h"

#include "db/db.h"
#include "lha/lha.h"
#include "ui/grid.h"
#include "ui/sheet.h"

#include <QFile>
#include <QFileInfo>

using namespace vqm;
using namespace vqmtest;

namespace {

class ListsTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    sample::addAddedUnitPrices(layout());
    // After the maker's deliveries of 2024-06-01 and this installation's processing of some.
    clock->setNow(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
    const sample::Layout& l = layout();
    mente = l.menteDir + "/";
    diff = mente + "差分/";
    added = mente + "追加/00/";
    stdFile = l.stdFile();
    userFile = l.userFile();
  }

  // A cell's data: the arrow column's static text is none.
  static QString data(const ui::Sheet& grid, int col, int row) {
    return grid.cellType(col, row) == ui::CellTypeStaticText ? QString() : grid.GetText(col, row);
  }

  // The data rows of a grid, cells joined by "|"; the last row must be the empty one.
  static QStringList rows(const ui::Sheet& grid) {
    QStringList out;
    for (int row = 1; row < grid.MaxRows(); ++row) {
      QStringList cells;
      for (int col = 1; col <= grid.MaxCols(); ++col) cells << data(grid, col, row);
      out << cells.join("|");
    }
    QString last;
    for (int col = 1; col <= grid.MaxCols(); ++col) last += data(grid, col, grid.MaxRows());
    EXPECT_EQ(last, "") << "the last row holds data";
    return out;
  }

  // The maintestdver calls, and each answered with `newer`.
  QStringList* answerVersionChecks(bool newer) {
    g().callees.maintestdver = [this, newer](const QString& file, qint32 data, qint32 table) {
      versionChecks << QString("%1,%2,%3").arg(file).arg(data).arg(table);
      return newer;
    };
    return &versionChecks;
  }

  void removeSuppliedList() const { ASSERT_TRUE(QFile::remove(layout().suppliedList())); }

  QString modw() const { return GetSetting(regApp(), "mainte", "Modw", "<missing>"); }

  // Set-up records of the maintenance log other than the run's own.
  std::vector<LogRecord> setUpErrors() const {
    std::vector<LogRecord> out;
    for (const LogRecord& r : logRecords()) {
      if (r.action == "ｴﾗｰ発生") out.push_back(r);
    }
    return out;
  }

  QString mente, diff, added, stdFile, userFile;
  QStringList versionChecks;
};

TEST_F(ListsTest, TheSystemSettingsGiveTheRegisteredTablesAndTheChosenDataSets) {
  window(0);
  const ProcessState& s = g();
  const sample::Layout& l = layout();
  EXPECT_EQ(s.strTblName[0], "LINK");
  EXPECT_EQ(s.strTblFile[0], l.linkDb());
  const QStringList names = {"T114", "T116", "T130", "T154", "T214", "T216", "T254",
                             "T253", "T230", "T122", "T124", "T126", "T171", "T222",
                             "T224", "T226", "T271", "T000", "T030", "T330", "T400"};
  for (int p = 1; p <= names.size(); ++p) EXPECT_EQ(s.strTblName[p], names[p - 1]) << p;
  EXPECT_EQ(s.strTblFile[5], userFile);
  EXPECT_EQ(s.strTblFile[18], l.designFile());
  EXPECT_EQ(s.strTblFile[20], l.learnFile());
  EXPECT_EQ(s.strTblName[22], "");
  EXPECT_EQ(s.strStdFile, stdFile);
  EXPECT_EQ(s.strUserFile, userFile);
  // A base-price file with two chosen tables is listed once, the rental file once per table.
  EXPECT_EQ(s.strSetFileName[0], QStringList({"2024年度基礎単価01.mdb", "2023年度基礎単価01.mdb"}));
  EXPECT_EQ(s.strSetFilePath[0], QStringList({l.baseFile(2024), l.baseFile(2023)}));
  EXPECT_EQ(s.strSetFilePath[1], QStringList({l.rentalFile(2024), l.rentalFile(2024)}));
  EXPECT_EQ(s.strSetTableId, QStringList({"T120_2024_001", "T120_2024_002"}));
  EXPECT_EQ(s.strSetFolder[0], QStringList({l.dataDir + "/"}));
  EXPECT_EQ(s.strSetFolder[1], QStringList({l.dataDir + "/"}));
  EXPECT_EQ(s.lngSetCount, (std::array<qint32, 4>{2, 2, 1, 1}));
  EXPECT_TRUE(setUpErrors().empty());
}

TEST_F(ListsTest, ADifferentialUpdateListsTheTablesOfTheDueArchivesWithoutAddedFiles) {
  M000F& f = window(0);
  const sample::Layout& l = layout();
  const QString a = l.diffArchive();
  const QString newer = l.diffDir + "/0014.lzh";
  EXPECT_EQ(rows(f.SS(0).sheet()),
            QStringList({a + "|T110_202404_0000001||" + l.baseFile(2024) + "|T110_202404_0000001||",
                         a + "|T120_2024_001||" + l.rentalFile(2024) + "|T120_2024_001||",
                         a + "|T122||" + stdFile + "|T122|" + userFile + "|T222",
                         a + "|T124||" + stdFile + "|T124|" + userFile + "|T224",
                         a + "|T126||" + stdFile + "|T126|" + userFile + "|T226",
                         a + "|T130||" + stdFile + "|T130|" + userFile + "|T230",
                         a + "|T171||" + stdFile + "|T171|" + userFile + "|T271",
                         newer + "|T130||" + stdFile + "|T130|" + userFile + "|T230"}));
  // Neither archive brings unit-price tables or base prices: no added file goes with them
  // (the listing without download lists shows the added files of an archive that does).
  EXPECT_EQ(g().strAddKind, (std::array<QString, 2>{}));
  EXPECT_TRUE(g().blnDownDb);
  // The lists are closed again, the work copies of the archives gone.
  EXPECT_FALSE(g().dbSlot[slotListSrc].isSet());
  EXPECT_FALSE(g().dbSlot[slotListDst].isSet());
  EXPECT_FALSE(QFileInfo::exists(l.appPath + "/Temp/0013.mdb"));
  EXPECT_TRUE(setUpErrors().empty());
}

TEST_F(ListsTest, WithoutTheDownloadListsEveryArchiveButTheSystemOnesIsListedAndSorted) {
  removeSuppliedList();
  M000F& f = window(0);
  const QStringList listed = rows(f.SS(0).sheet());
  ASSERT_EQ(listed.size(), 10);
  // The applied archive's one table with an update, sorted in before the due archive's; its
  // base prices (T114) bring the added base-price file.
  EXPECT_EQ(listed[0],
            layout().appliedArchive() + "|T114||" + stdFile + "|T114|" + userFile + "|T214");
  EXPECT_TRUE(listed[1].startsWith(layout().diffArchive() + "|T110_202404_0000001|"));
  EXPECT_EQ(listed[9], added + "基礎単価追加01.mdb|||" + stdFile + "||" + userFile + "|");
  EXPECT_FALSE(listed.join("\n").contains("SYS0014"));
  EXPECT_FALSE(g().blnDownDb);
}

TEST_F(ListsTest, ADifferentialUpdateWithNothingDueListsNothing) {
  // This installation has processed every delivery.
  db::Workspace ws;
  db::Database local = ws.openDatabase(layout().localList(), false, false, testPassword("W"));
  local.execute("DELETE FROM T000");
  local.attach(layout().suppliedList(), "supplied", testPassword("W"));
  local.execute("INSERT INTO T000 SELECT * FROM supplied.T000");
  ws.close();
  M000F& f = window(0);
  EXPECT_EQ(rows(f.SS(0).sheet()), QStringList());
  EXPECT_EQ(g().strAddKind, (std::array<QString, 2>{}));
}

TEST_F(ListsTest, AStandardRevisionListsANewerSetAndThenEveryAddedFile) {
  answerVersionChecks(true);
  M000F& f = window(1);
  const sample::Layout& l = layout();
  EXPECT_EQ(rows(f.SS(1).sheet()),
            QStringList({l.standardSetDir() + "/vq標準.lzh||" + stdFile + "|" + userFile,
                         added + "基礎単価追加01.mdb||" + stdFile + "|" + userFile,
                         added + "単価表追加01.mdb||" + stdFile + "|" + userFile}));
  // The set's text entry names data version 23 and table version 14.
  EXPECT_EQ(versionChecks, QStringList({stdFile + ",23,14"}));
  EXPECT_EQ(f.ImText6(1).text(), l.dataDir);
  EXPECT_EQ(modw(), "1");
}

TEST_F(ListsTest, AStandardRevisionWithoutANewerSetListsOnlyTheDueAddedFiles) {
  answerVersionChecks(false);
  M000F& f = window(1);
  EXPECT_EQ(rows(f.SS(1).sheet()),
            QStringList({added + "基礎単価追加01.mdb||" + stdFile + "|" + userFile}));
}

TEST_F(ListsTest, AnUnfinishedRunMakesEveryAddedFileOfTheStandardRevisionListed) {
  answerVersionChecks(false);
  SaveSetting(regApp(), "Mainte", "Auto", "2");
  M000F& f = window(1);
  EXPECT_EQ(rows(f.SS(1).sheet()).size(), 2);
  bool logged = false;
  for (const LogRecord& r : logRecords()) logged |= r.kind == 1 && r.action == "追加データ全対象";
  EXPECT_TRUE(logged);
}

class UnitPriceRevision : public ListsTest {
 protected:
  // The rows of the unit-price revision, with or without the common added base prices.
  QStringList expected(bool withAdded) const {
    const sample::Layout& l = layout();
    const QString added01 = added + "基礎単価追加01.mdb|||" + stdFile + "|" + userFile + "|";
    QStringList out = {mente + "2024年度基礎単価01.mdb|||" + l.baseFile(2024) + "||",
                       mente + "2025年度基礎単価01.mdb|||||"};
    if (withAdded) out << added01;
    out << mente + "2024年度損料単価01.mdb|||" + l.rentalFile(2024) + "||";
    // A user pattern is due: every file of its kind that the maker lists goes with it, but a
    // file listed already is not listed again.
    if (!withAdded) out << added01;
    out << added + "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb|||" + stdFile + "|" + userFile + "|";
    return out;
  }
};

// A due user base-price file is listed by its pattern; the user pattern's listing of every
// file of the folder passes over it, so the run's check does not find it twice.
TEST_F(UnitPriceRevision, AUserBasePriceFileBesideAUserPatternIsListedOnce) {
  const QString file = added + "ﾕｰｻﾞｰ基礎単価02.mdb";
  sample::createMarkedFile(file, testPassword("B"), "ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ", "ﾕｰｻﾞｰ基礎単価02");
  sample::addListedFiles(layout().suppliedList(), testPassword("W"),
                         {{"ﾕｰｻﾞｰ基礎単価02.mdb", "追加/00/", QDateTime(QDate(2024, 6, 1), QTime()),
                           QFileInfo(file).size()}});
  M000F& f = window(2);
  QStringList want = expected(true);
  want.insert(3, file + "|||" + stdFile + "|" + userFile + "|");
  EXPECT_EQ(rows(f.SS(2).sheet()), want);
}

TEST_F(UnitPriceRevision, ListsYearlyFilesBesideTheirInstalledSets) {
  M000F& f = window(2);
  EXPECT_EQ(rows(f.SS(2).sheet()), expected(true));
  EXPECT_EQ(f.ImText6(2).text(), layout().dataDir);
  EXPECT_EQ(modw(), "0");
}

// The standard revision's bit is never cleared: every later unit-price list leaves the common
// added base prices out.
TEST_F(UnitPriceRevision, LeavesTheAddedFilesOutOnceAStandardRevisionListWasBuilt) {
  SaveSetting(regApp(), "mainte", "Modw", "1");
  M000F& f = window(2);
  EXPECT_EQ(rows(f.SS(2).sheet()), expected(false));
  EXPECT_EQ(modw(), "3");
}

TEST_F(UnitPriceRevision, AStoredValueKeepsItsBitsAndGainsTheSecond) {
  SaveSetting(regApp(), "mainte", "Modw", "0");
  M000F& f = window(2);
  EXPECT_EQ(rows(f.SS(2).sheet()), expected(true));
  EXPECT_EQ(modw(), "2");
}

TEST_F(ListsTest, ADistrictUpdateListsEveryListedFileOfTheFolderOnceOneIsDue) {
  M000F& f = window(6);
  const QString district = mente + "地区/";
  EXPECT_EQ(rows(f.SS(6).sheet()),
            QStringList({district + "地区01.mdb||" + stdFile + "|" + userFile,
                         district + "地区02.mdb||" + stdFile + "|" + userFile}));
}

TEST_F(ListsTest, TheOtherOperationsListTheRegisteredFilesOnceAndTheDeleteLists) {
  // The design-document file links the other-data file.
  g().callees.maintelink = [this](const QString& file, QString& list) {
    list = file == layout().designFile() ? layout().otherFile() + "|" : QString();
    return 0;
  };
  M000F& f = window(3);
  const sample::Layout& l = layout();
  const QString design = l.designFile();
  EXPECT_EQ(rows(f.SS(30).sheet()),
            QStringList({design, l.otherFile(), userFile, l.learnFile(), l.userBaseFile(),
                         l.userRentalFile(), l.bidHistoryFile(), l.actualPriceFile()}));
  EXPECT_EQ(rows(f.SS(31).sheet()), QStringList({l.backDir + "/VqBackup00.lzh"}));
  EXPECT_EQ(rows(f.SS(32).sheet()), QStringList({mente + "sys0011.lzh"}));
  EXPECT_EQ(
      rows(f.SS(33).sheet()),
      QStringList({design, l.otherFile(), stdFile, userFile, l.learnFile(), l.baseFile(2024),
                   l.baseFile(2023), l.rentalFile(2024), l.userBaseFile(), l.userRentalFile()}));
  EXPECT_EQ(rows(f.SS(34).sheet()),
            QStringList({stdFile, l.baseFile(2024), l.baseFile(2023), l.rentalFile(2024)}));

  QComboBox& kinds = f.Combo(20);
  QStringList entries;
  for (int i = 0; i < kinds.count(); ++i) entries << kinds.itemText(i);
  EXPECT_EQ(entries, QStringList({"更新済ﾒﾝﾃﾅﾝｽﾌｧｲﾙ", "ﾕｰｻﾞｰ単価ﾃﾞｰﾀ", "2024年度単価ﾃﾞｰﾀ",
                                  "2023年度単価ﾃﾞｰﾀ"}));
  const auto& del = g().strDelList;
  EXPECT_EQ(del[0], mente + "sys0011.lzh|");
  EXPECT_EQ(del[1], l.userBaseFile() + "|" + l.userRentalFile() + "|");
  EXPECT_EQ(del[2], l.baseFile(2024) + "|" + l.rentalFile(2024) + "|");
  EXPECT_EQ(del[3], l.baseFile(2023) + "|");

  kinds.setCurrentIndex(2);
  M000DelLst();
  EXPECT_EQ(rows(f.SS(32).sheet()), QStringList({l.baseFile(2024), l.rentalFile(2024)}));
  EXPECT_TRUE(setUpErrors().empty());
}

TEST_F(ListsTest, BackupAndCompactionListsNeitherStandardNorLearningFiles) {
  M000F& f = window(4);
  const sample::Layout& l = layout();
  EXPECT_EQ(rows(f.SS(4).sheet()),
            QStringList({l.designFile(), userFile, l.otherFile(), l.userBaseFile(),
                         l.userRentalFile(), l.bidHistoryFile(), l.actualPriceFile()}));
}

TEST_F(ListsTest, ARegisteredFileThatIsNotThereIsOfferedNowhere) {
  const sample::Layout& l = layout();
  // The first file of the walk and a later one.
  ASSERT_TRUE(QFile::remove(l.designFile()));
  ASSERT_TRUE(QFile::remove(l.userBaseFile()));
  M000F& backup = window(4);
  EXPECT_EQ(rows(backup.SS(4).sheet()), QStringList({userFile, l.otherFile(), l.userRentalFile(),
                                                     l.bidHistoryFile(), l.actualPriceFile()}));
  M000F& other = window(3);
  EXPECT_EQ(rows(other.SS(30).sheet()),
            QStringList({userFile, l.learnFile(), l.otherFile(), l.userRentalFile(),
                         l.bidHistoryFile(), l.actualPriceFile()}));
}

TEST_F(ListsTest, WithoutABackupFolderNoPreviousBackupIsOfferedForRestore) {
  // A fresh installation: the folder is unset, the name has its default.
  SaveSetting(regApp(), "Mainte", "Backup.Dir", "");
  SaveSetting(regApp(), "Mainte", "Backup.File", "VqBackup00");
  M000F& f = window(3);
  EXPECT_EQ(rows(f.SS(31).sheet()), QStringList());
}

TEST_F(ListsTest, SystemArchivesForDeletionAreTheAppliedSysAndFourDigitsInAnyCase) {
  for (const char* name : {"SYS0010.LZH", "Sys0009.lzh", "sys.lzh", "sys001.lzh", "sys00a1.lzh",
                           "sys00111.lzh", "sys0099.lzh"}) {
    QFile file(mente + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  M000F& f = window(3);
  QStringList offered = rows(f.SS(32).sheet());
  offered.sort(Qt::CaseInsensitive);
  EXPECT_EQ(offered,
            QStringList({mente + "Sys0009.lzh", mente + "SYS0010.LZH", mente + "sys0011.lzh"}));
}

struct OtherCase {
  int lab0;
  QStringList (*files)(const sample::Layout&);
};

class NarrowOtherOperations : public ListsTest, public ::testing::WithParamInterface<OtherCase> {};

// The compaction start lists the design-document files only, the link start the link database.
TEST_P(NarrowOtherOperations, ListOnlyTheirFiles) {
  M000F& f = window(GetParam().lab0);
  const sample::Layout& l = layout();
  const QStringList files = GetParam().files(l);
  EXPECT_EQ(rows(f.SS(33).sheet()), files);
  EXPECT_EQ(rows(f.SS(30).sheet()), files + QStringList({l.bidHistoryFile(), l.actualPriceFile()}));
}

std::string startName(const ::testing::TestParamInfo<OtherCase>& info) {
  return "Operation" + namePart(info.param.lab0);
}
INSTANTIATE_TEST_SUITE_P(
    Starts, NarrowOtherOperations,
    ::testing::Values(
        OtherCase{5, [](const sample::Layout& l) { return QStringList{l.designFile()}; }},
        OtherCase{7, [](const sample::Layout& l) { return QStringList{l.linkDb()}; }}),
    startName);

TEST_F(ListsTest, AnUnattendedResumeTakesBackTheSavedGrid) {
  ui::Sheet saved;
  saved.setMaxCols(7);
  saved.setMaxRows(2);
  saved.SetText(1, 1, layout().diffArchive());
  saved.SetText(2, 1, "T114");
  const QString file = layout().appPath + "/SS0.DAT";
  ASSERT_TRUE(saved.SaveToFile(file));
  Main("-1 1");
  ASSERT_NE(mainWindow(), nullptr);
  EXPECT_EQ(rows(mainWindow()->SS(0).sheet()),
            QStringList({layout().diffArchive() + "|T114|||||"}));
  EXPECT_FALSE(QFileInfo::exists(file));
}

}  // namespace

namespace {

class ListEdges : public ListsTest {
 protected:
  // Runs SQL on a database of the installation.
  void execute(const QString& file, const QString& password, const QString& sql) const {
    db::Workspace ws;
    ws.openDatabase(file, false, false, password).execute(sql);
    ws.close();
  }

  std::vector<QString> errorMessages() const {
    std::vector<QString> out;
    for (const LogRecord& r : setUpErrors()) out.push_back(r.message);
    return out;
  }
};

TEST_F(ListEdges, ARegisteredPositionBeyondTheListIsLoggedAndTheWalkGoesOn) {
  execute(layout().sysDb(), testPassword("S"),
          "INSERT INTO S000 (A000, A010, A011, A012, I011) VALUES "
          "('T117', 'x', '/nowhere/x.mdb', 'T117', 300), "
          "('T118', 'y', '/nowhere/y.mdb', 'T118', 2)");
  window(0);
  EXPECT_EQ(errorMessages(),
            std::vector<QString>({"ｺｰﾄﾞ=9 内容=インデックスが有効範囲にありません。"}));
  // The later of two rows of one position stands; the rows after the failing one are read.
  EXPECT_EQ(g().strTblName[2], "T118");
  EXPECT_EQ(g().strTblName[7], "T254");
  EXPECT_EQ(g().strSetTableId.size(), 2);
}

TEST_F(ListEdges, BasePriceAndRentalTablesGoBesideTheChosenDataSetsThatHoldThem) {
  const sample::Layout& l = layout();
  // The 2023 file holds the incoming base-price table too; the incoming rental table is no
  // longer chosen.
  db::Workspace ws;
  db::Database base = ws.openDatabase(l.baseFile(2023), false, false, testPassword("B"));
  base.createTable(sample::keyedTableDef("T110_202404_0000001"));
  ws.close();
  execute(l.sysDb(), testPassword("S"), "DELETE FROM S000 WHERE A000 = 'X12000001'");
  M000F& f = window(0);
  const QString a = l.diffArchive();
  const QStringList listed = rows(f.SS(0).sheet());
  ASSERT_GE(listed.size(), 5);
  EXPECT_EQ(listed[0], a + "|T110_202404_0000001||" + l.baseFile(2024) + "|T110_202404_0000001||");
  EXPECT_EQ(listed[1], a + "|T110_202404_0000001||" + l.baseFile(2023) + "|T110_202404_0000001||");
  EXPECT_EQ(listed[2], a + "|T120_2024_001|||||");
}

// An update that cannot be listed stays in the grid with its reason, so that a run fails on
// it instead of applying the updates after it; the log records it and no box interrupts.
TEST_F(ListEdges, AnArchiveThatIsNoArchiveStaysInTheGridWithItsReason) {
  removeSuppliedList();
  const QString archive = layout().diffDir + "/0015.lzh";
  QFile bad(archive);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not an archive");
  bad.close();
  M000F& f = window(0);
  const QStringList listed = rows(f.SS(0).sheet());
  ASSERT_EQ(listed.size(), 11);
  const QString reason = "適用不可:ﾌｧｲﾙ[" + archive + "]は圧縮ﾌｧｲﾙではありません。";
  EXPECT_TRUE(listed.contains(archive + "|" + reason + "|||||")) << listed.join("\n").toStdString();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(setUpErrors().empty());
  const std::vector<LogRecord> records = logRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].action, "ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ確認");
  EXPECT_EQ(records[0].message, "適用できません。ﾌｧｲﾙ[" + archive + "]は圧縮ﾌｧｲﾙではありません。");
  EXPECT_EQ(records[0].status, 1);
}

TEST_F(ListEdges, AnArchiveWhoseTablesCannotBeListedLeavesNoWorkCopyBehind) {
  removeSuppliedList();
  // A table without its state text: listing it fails with 3270.
  const QString work = layout().appPath + "/Temp";
  const QString data = path("0016.mdb");
  createDatabase(data, testPassword("B"), {sample::keyedTableDef("T114")});
  lha::addFile(layout().diffDir + "/0016.lzh", data);
  M000F& f = window(0);
  const std::vector<QString> messages = errorMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith("ｺｰﾄﾞ=3270 ")) << messages[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(work + "/0016.mdb"));
  EXPECT_FALSE(g().dbSlot[slotUpdStd].isSet() && g().dbSlot[slotUpdStd].isOpen());
  // The lists went on with the other archives and the added files, the set-up with the panel.
  EXPECT_EQ(rows(f.SS(0).sheet()).size(), 10);
  EXPECT_TRUE(f.VSE0(0).isVisibleTo(&f));
}

TEST_F(ListEdges, OnlyTheTemplateListIsUsedAndAMissingLocalListIsMadeFromIt) {
  const sample::Layout& l = layout();
  ASSERT_TRUE(QFile::remove(l.localList()));
  ASSERT_TRUE(QFile::rename(l.suppliedList(), l.menteDir + "/000000.mdb"));
  M000F& f = window(0);
  EXPECT_TRUE(g().blnDownDb);
  EXPECT_TRUE(QFileInfo::exists(l.localList()));
  // Nothing processed yet: every listed delivery is due, the applied archive is not listed.
  const QStringList listed = rows(f.SS(0).sheet());
  EXPECT_EQ(listed.size(), 8);
  EXPECT_FALSE(listed.join("\n").contains("0012.lzh"));
}

TEST_F(ListEdges, ALocalListThatCannotBeOpenedIsLoggedAndEveryFileIsListed) {
  QFile local(layout().localList());
  ASSERT_TRUE(local.open(QIODevice::WriteOnly | QIODevice::Truncate));
  local.write(QByteArray(4096, 'x'));
  local.close();
  M000F& f = window(0);
  const std::vector<QString> messages = errorMessages();
  ASSERT_EQ(messages.size(), 1u);
  // A file of no database at all reads as one of another password; the record names the
  // list, which that text does not.
  EXPECT_EQ(messages[0], "ｺｰﾄﾞ=3031 内容=『パスワードが正しくありません。』 ﾌｧｲﾙ:[" +
                             layout().localList() + "]");
  EXPECT_EQ(g().intMainteErr, 3031);
  EXPECT_EQ(rows(f.SS(0).sheet()).size(), 10);
  EXPECT_FALSE(g().dbSlot[slotListSrc].isSet());
}

}  // namespace
