// Re-pointing the registered standard tables at the copy-to folder after a standard revision.

#include "syssettings/m000sys.h"

#include "common/panel.h"
#include "common/slots.h"
#include "common/state.h"

#include "sys_fixture.h"

namespace {

using vqm::g;

class SysUpdTest : public systest::SysTest {
 protected:
  void SetUp() override {
    SysTest::SetUp();
    // newDir ends in a slash; the folder text set below is the same folder without it, padded with
    // spaces that the expected paths do not have.
    oldDir = path("old/");
    newDir = path("new/");
    g().panel.Check7(1).setChecked(true);
    g().panel.ImText6(1).setText(" " + path("new") + " ");
  }

  // Records of this step carry "1" and the system database path, where the records of M000Sys02
  // carry "2" and no path.
  QString start(int status = 0) {
    return "1|" + sysDb() + "|||ｼｽﾃﾑ設定　開始||" + QString::number(status);
  }
  QString end(int status = 0) {
    return "1|" + sysDb() + "|||ｼｽﾃﾑ設定　終了||" + QString::number(status);
  }
  QString failure(const QString& message) {
    return "1|" + sysDb() + "|||ｼｽﾃﾑ設定|" + message + "|1";
  }
  // A missing file's record names the file and the row's key.
  QString missing(const QString& file, const QString& key) {
    return "1|" + sysDb() + "|" + file + "|" + key + "|ｼｽﾃﾑ設定|指定されたﾌｧｲﾙが存在しません。|1";
  }

  QString oldDir;
  QString newDir;
};

TEST_F(SysUpdTest, PointsTheStandardTablesAtTheCopiedFilesAndLeavesTheOthers) {
  touch(oldDir + "vq標準.mdb");
  touch(oldDir + "vq標準2.mdb");
  touch(newDir + "vq標準.mdb");
  const QString base = touch(oldDir + "2024年度基礎単価01.mdb");
  const QString rental = touch(oldDir + "2024年度損料単価01.mdb");
  const QString user = touch(oldDir + "vqﾕｰｻﾞｰ.mdb");
  openSysDb({{"T114", "単価表", oldDir + "vq標準.mdb", "T114", 1},
             // Spelled otherwise than on disk: the new path takes the name as the disk has it.
             {"T116", "労務単価", oldDir + "VQ標準.MDB", "T116", 2},
             {"T130", "機械損料", oldDir + "gone.mdb", "T130", 3},
             // The split standard set's second file was not copied.
             {"T154", "地区単価表", oldDir + "vq標準2.mdb", "T154", 4},
             {"T171", "補正係数", "", "T171", 5},
             {"T110_202404_0000001", "基礎", base, "T110_202404_0000001", 0},
             {"T120_2024_001", "損料", rental, "T120_2024_001", 0},
             {"T214", "単価表", user, "T214", 6},
             {"X11000001", "標準基礎単価00001", base, "T110_202404_0000001", 0}});

  // Expected: T114 and T116 point at new/vq標準.mdb, T116's "VQ標準.MDB" matched on disk; T130's old
  // file is gone, so it is logged with its old path and kept; T154's copy is missing from the new
  // folder, so it is logged with the new path and keeps its old one; the empty T171 path is left
  // without a record, and the data sets, T214 and the X row keep theirs.
  vqm::M000SysUpd(QString());

  EXPECT_EQ(s000Rows(),
            QStringList({"T110_202404_0000001|" + base, "T114|" + newDir + "vq標準.mdb",
                         "T116|" + newDir + "vq標準.mdb", "T120_2024_001|" + rental,
                         "T130|" + oldDir + "gone.mdb", "T154|" + oldDir + "vq標準2.mdb", "T171|",
                         "T214|" + user, "X11000001|" + base}));
  EXPECT_EQ(records(), QStringList({start(), missing(oldDir + "gone.mdb", "T130"),
                                    missing(newDir + "vq標準2.mdb", "T154"), end()}));
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(g().dbSlot[vqm::slotSys].isOpen());
}

TEST_F(SysUpdTest, DoesNothingUnlessTheUpdateIsCheckedAndEnabled) {
  touch(oldDir + "vq標準.mdb");
  touch(newDir + "vq標準.mdb");
  openSysDb({{"T114", "単価表", oldDir + "vq標準.mdb", "T114", 1}});
  // Checked but disabled, then unchecked but enabled: neither run writes a record, and the
  // recordset opened by openSysDb stays open.
  for (const bool enabled : {false, true}) {
    g().panel.Check7(1).setChecked(enabled);
    g().panel.Check7(1).setEnabled(!enabled);

    vqm::M000SysUpd(QString());

    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(g().rsSlot[vqm::slotSys].isOpen());
  }
  EXPECT_EQ(s000Rows(), QStringList({"T114|" + oldDir + "vq標準.mdb"}));
}

TEST_F(SysUpdTest, AFolderEndingInASlashGetsNoSecondOne) {
  touch(oldDir + "vq標準.mdb");
  touch(newDir + "vq標準.mdb");
  openSysDb({{"T114", "単価表", oldDir + "vq標準.mdb", "T114", 1}});
  // The folder text here already ends in "/", and the expected path has a single slash.
  g().panel.ImText6(1).setText(newDir);

  vqm::M000SysUpd(QString());

  EXPECT_EQ(s000Rows(), QStringList({"T114|" + newDir + "vq標準.mdb"}));
}

// An empty settings table gives a failure record, status 1 on the end record, intMainteErr -1 and
// a closed database.
TEST_F(SysUpdTest, AnEmptyTableEndsTheRunAbnormally) {
  openSysDb({});

  vqm::M000SysUpd(QString());

  EXPECT_EQ(records(), QStringList({start(), failure("ｼｽﾃﾑ設定ﾌｧｲﾙにﾃﾞｰﾀがありません。"), end(1)}));
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_FALSE(g().dbSlot[vqm::slotSys].isOpen());
}

TEST_F(SysUpdTest, TheFirstRowThatCannotBeSavedEndsTheWalk) {
  touch(oldDir + "vq標準.mdb");
  touch(newDir + "vq標準.mdb");
  // With true as openSysDb's second argument, saving fails here; the single failure record,
  // intMainteErr -2 and both old paths show the walk stops at T114.
  openSysDb({{"T114", "単価表", oldDir + "vq標準.mdb", "T114", 1},
             {"T116", "労務単価", oldDir + "vq標準.mdb", "T116", 2}},
            true);

  vqm::M000SysUpd(QString());

  EXPECT_EQ(records(), QStringList({start(), failure("ｼｽﾃﾑ設定の更新に失敗しました。"), end(1)}));
  EXPECT_EQ(g().intMainteErr, -2);
  EXPECT_EQ(s000Rows(),
            QStringList({"T114|" + oldDir + "vq標準.mdb", "T116|" + oldDir + "vq標準.mdb"}));
}

}  // namespace
