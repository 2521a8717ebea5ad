// The unit-price revision's phases: which rows go to the hierarchy maintenance (and with which
// side as target), which to the yearly installation, which are passed over, and what is
// registered in the download list.

#include "diff_fixture.h"

#include "common/slots.h"
#include "common/state.h"
#include "support/sysdb_fixture.h"
#include "update/mainte.h"
#include "update/maintephases.h"
#include "update/mainterun.h"

#include "db/db.h"
#include "sample/databases.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vqm;
using updatetest::DiffTest;

namespace {

const QString kEndRecord = "2|||終了||0";

class TankaRunTest : public DiffTest {
 protected:
  void SetUp() override {
    DiffTest::SetUp();
    g().Command = "r2 " + source;
    ui::Sheet& grid = g().panel.loadSS(2);
    grid.setMaxCols(6);
    grid.setMaxRows(1);
    copyTo = path("copyto");
    QDir().mkpath(copyTo);
    g().panel.ImText2(2).setText(g().strAppPath + "/Temp");
    g().panel.ImText6(2).setText(copyTo);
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
      if (failAt == file) {
        g().intMainteErr = -1;
        return -1;
      }
      return 0;
    };
  }

  // A hierarchy file of the maker in 追加/00/ (data version 2 unless given), listed by the
  // maker's download list.
  QString hierarchyFile(const QString& name, int version = 2) {
    listed << name;
    return makeFile("root/Mainte/追加/00/" + name, "B", "書出_基礎単価", {}, version);
  }
  // A yearly file of the maker, copied into the copy-to folder (no installed file named).
  QString yearlyFile(const QString& name) {
    listed << name;
    return makeFile("root/Mainte/" + name, "B", "基礎_2025", {});
  }
  void addRow(const QString& file, const QString& installed = QString()) {
    ui::Sheet& grid = g().panel.SS(2);
    const int row = grid.MaxRows();
    grid.setMaxRows(row + 1);
    grid.SetText(1, row, file);
    const bool yearly = file.contains("年度");
    grid.SetText(4, row, yearly ? installed : stdFile);
    grid.SetText(5, row, yearly ? QString() : userFile);
  }
  void supply() {
    std::vector<sample::ListedFile> files;
    for (const QString& name : listed) {
      const QString folder = name.contains("年度") ? QString() : QStringLiteral("追加/00/");
      files.push_back({name, folder, QDateTime(QDate(2024, 6, 1), QTime()), 1});
    }
    sample::createSuppliedList(source + "000000.mdb", vqmtest::testPassword("W"), files);
  }
  void runMainte() {
    supply();
    int mode = 2;
    int cdc = 0;
    Mainte(mode, cdc);
  }
  QString call(const QString& file, bool standardTarget, int kind) const {
    const QString other = standardTarget ? userFile : stdFile;
    const QString target = standardTarget ? stdFile : userFile;
    return QStringList{file, other, target, "", "0", "0", QString::number(kind)}.join('|');
  }

  QString copyTo;
  QStringList listed;
  QStringList calls;
  QString failAt;
};

// Base prices target the standard file, the user's base prices and price patterns the user
// file; a yearly file is installed with a record "開始" naming it; each file is registered.
TEST_F(TankaRunTest, EachKindGoesItsWayAndEveryProcessedFileIsRegistered) {
  const QString base = hierarchyFile("基礎単価01.mdb");
  const QString userBase = hierarchyFile("ﾕｰｻﾞｰ基礎単価01.mdb");
  const QString pattern = hierarchyFile("ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb");
  const QString yearly = yearlyFile("2025年度基礎単価01.mdb");
  for (const QString& f : {base, userBase, yearly, pattern}) addRow(f);
  runMainte();
  EXPECT_EQ(calls, QStringList({call(base, true, 101), call(userBase, false, 201),
                                call(pattern, false, 214)}));
  EXPECT_EQ(records(), QStringList({"2|2025年度基礎単価01.mdb||開始||0", kEndRecord}));
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(QFileInfo::exists(copyTo + "/2025年度基礎単価01.mdb"));
  EXPECT_EQ(registered(), QStringList({"基礎単価01.mdb", "ﾕｰｻﾞｰ基礎単価01.mdb",
                                       "2025年度基礎単価01.mdb", "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb"}));
  EXPECT_TRUE(textLog().contains("[Mainte]　基礎単価      201ﾕｰｻﾞｰ基礎単価"));
  EXPECT_EQ(
      traced("[Mainte]　　"),
      QStringList({"[Mainte]　　基礎単価01.mdb", "[Mainte]　　ﾕｰｻﾞｰ基礎単価01.mdb",
                   "[Mainte]　　2025年度基礎単価01.mdb", "[Mainte]　　ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb"}));
  for (const int slot : {slotStd, slotUser, slotLearn, slotLink}) {
    EXPECT_FALSE(g().dbSlot[slot].isSet() && g().dbSlot[slot].isOpen()) << slot;
  }
}

// A price table (kind 106) is not taken here: a warning, nothing applied or registered. A file
// gone since the grid was filled and a name of no kind are passed over without a record; the
// rows after them are applied.
TEST_F(TankaRunTest, RowsNotTakenWarnOrArePassedOverAndRegisterNothing) {
  const QString base = hierarchyFile("基礎単価01.mdb");
  const QString table = hierarchyFile("単価表01.mdb");
  const QString gone = hierarchyFile("ﾕｰｻﾞｰ基礎単価01.mdb");
  const QString other = hierarchyFile("対応ｺｰﾄﾞ基礎単価01.mdb");
  const QString pattern = hierarchyFile("ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb");
  for (const QString& f : {base, table, gone, other, pattern}) addRow(f);
  QFile::remove(gone);
  runMainte();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "予期しない select 文です。[vqmsabn] 32 (mainte) m000sschk(0, row, **) = 106");
  EXPECT_EQ(calls, QStringList({call(base, true, 101), call(pattern, false, 214)}));
  EXPECT_EQ(records(), QStringList({kEndRecord}));
  EXPECT_EQ(registered(), QStringList({"基礎単価01.mdb", "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb"}));
  EXPECT_EQ(g().intMainteErr, 0);
}

// An older file is converted by the version-up in the work folder: the hierarchy maintenance
// takes that copy, the download list the maker's file. A file of the same name that an earlier
// run left in the work folder is not taken for the row's.
TEST_F(TankaRunTest, TheVersionUpsCopyIsAppliedAndTheMakersFileRegistered) {
  const QString older = hierarchyFile("基礎単価01.mdb", 1);
  const QString pattern = hierarchyFile("ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb");
  const QString work = g().strAppPath + "/Temp/";
  QDir().mkpath(work);
  ASSERT_TRUE(QFile::copy(pattern, work + "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb"));
  addRow(older);
  addRow(pattern);
  supply();
  MainteRun run(2, 0);
  run.start();
  mainteTankaCheck(run);
  EXPECT_TRUE(run.versionUp);
  EXPECT_TRUE(QFileInfo::exists(work + "基礎単価01.mdb"));
  mainteTankaApply(run);
  EXPECT_EQ(calls,
            QStringList({call(work + "基礎単価01.mdb", true, 101), call(pattern, false, 214)}));
  EXPECT_EQ(registered(), QStringList({"基礎単価01.mdb", "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb"}));
}

// A newer file is refused with a record of its own and neither applied nor registered; the
// other files are.
TEST_F(TankaRunTest, ANewerFileIsRefusedAndTheOthersApplied) {
  const QString newer = hierarchyFile("基礎単価01.mdb", 3);
  const QString pattern = hierarchyFile("ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb");
  addRow(newer);
  addRow(pattern);
  runMainte();
  EXPECT_EQ(calls, QStringList({call(pattern, false, 214)}));
  const QStringList log = records();
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[0].startsWith("2|" + newer + "||ﾊﾞｰｼﾞｮﾝ比較|")) << log[0];
  EXPECT_TRUE(log[0].endsWith("|1")) << log[0];
  EXPECT_EQ(log[1], kEndRecord);
  EXPECT_EQ(registered(), QStringList({"ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb"}));
  EXPECT_EQ(g().intMainteErr, 0);
}

// A file whose application failed ends the phase: the rows after it are not reached, and no
// file of the phase is registered (the run is written back from its escape backup).
TEST_F(TankaRunTest, AFailedRowStopsThePhase) {
  const QString base = hierarchyFile("基礎単価01.mdb");
  const QString pattern = hierarchyFile("ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb");
  const QString userBase = hierarchyFile("ﾕｰｻﾞｰ基礎単価01.mdb");
  for (const QString& f : {base, pattern, userBase}) addRow(f);
  failAt = pattern;
  runMainte();
  EXPECT_EQ(calls, QStringList({call(base, true, 101), call(pattern, false, 214)}));
  EXPECT_EQ(registered(), QStringList());
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_EQ(records(), QStringList({kEndRecord}));
}

}  // namespace
