// Loading the system-settings screen for a unit-price revision: the stored settings, locked,
// and the candidates of the revision's yearly files; the settings of replaced files removed.

#include "syssettings/m002.h"

#include "common/panel.h"
#include "common/slots.h"
#include "common/state.h"

#include "sys_fixture.h"

namespace {

using namespace vqm;

// Base-price file stems for the replacement test: kJuneNew replaces kJuneOld for the same month,
// while kJulyOld has no replacement.
const QString kJuneNew = "2014年度基礎単価_201406_土木部_5820ヴァルネ県土木部";
const QString kJuneOld = "2014年度基礎単価_201406_土木部_58ヴァルネ県";
const QString kJulyOld = "2014年度基礎単価_201407_土木部_58ヴァルネ県";

class LoadTest : public systest::SysTest {
 protected:
  void SetUp() override {
    SysTest::SetUp();
    g().panel.loadSS(2).setMaxCols(4);
    // The revision's yearly files are installed where they are listed.
    g().panel.ImText6(2).setText(appPath());
  }

  // The mode flag must be set before m002Get, which fills screen.
  void load(bool automatic) {
    g().blnSysAuto = automatic;
    m002Get(screen);
  }

  // Candidates as "name|ID|file".
  QStringList candidates(int tab) const {
    const ui::Sheet& sheet = screen.grids.SS.at(tab);
    QStringList out;
    for (int row = 1; row <= sheet.MaxRows(); ++row) {
      out << sheet.GetText(1, row) + "|" + sheet.GetText(2, row) + "|" + sheet.GetText(3, row);
    }
    return out;
  }
  // Settings as "name|ID|file", "*" before a locked row.
  QStringList settings(int tab) const {
    const ui::Sheet& sheet = screen.grids.SS0.at(tab);
    QStringList out;
    for (int row = 1; row <= sheet.MaxRows(); ++row) {
      // A leading "*" marks a locked settings row.
      out << QString(isLocked(screen, tab, row) ? "*" : "") + sheet.GetText(2, row) + "|" +
                 sheet.GetText(3, row) + "|" + sheet.GetText(4, row);
    }
    return out;
  }

  M002Screen screen;
};

TEST_F(LoadTest, ManuallyTheStoredSettingsAreLockedAndTheNewDataSetsOffered) {
  const QString base24 = yearly(
      path("2024年度基礎単価01.mdb"),
      {{"基礎_202404_0000001_標準", 1, "2024年4月"}, {"基礎_202405_0000001_標準", 1, "2024年5月"}});
  const QString rental24 =
      yearly(path("2024年度損料単価01.mdb"), {{"損料_2024_001_標準", 1, "2024損料"}});
  const QString base25 = yearly(
      path("2025年度基礎単価01.mdb"),
      {{"基礎_202504_0000001_標準", 1, "2025年4月"}, {"基礎_202405_0000001_標準", 1, "再掲"}});
  const QString rental25 =
      yearly(path("2025年度損料単価01.mdb"),
             {{"損料_2025_001_標準", 1, "2025損料"}, {"損料_2025_002_標準", 1, "b"}});
  // The file exists but is no database, so opening it is logged as an open error.
  const QString damaged = touch(path("2023年度基礎単価01.mdb"));
  // Only the X11 rows show up as base settings and only the X12 row as a rental setting; the user
  // row X21 shows in neither.
  openSysDb({{"X11000000", "標準基礎単価00000", base24, "T110_202404_0000001", 0},
             {"X11000001", "標準基礎単価00001", path("gone.mdb"), "T110_202304_0000001", 0},
             {"X11000002", "標準基礎単価00002", base24, "T110_202405_0000001", 0},
             {"X11000003", "標準基礎単価00003", base24, "T110_202409_0000001", 0},
             {"X11000004", "標準基礎単価00004", damaged, "T110_202304_0000002", 0},
             {"X12000000", "標準損料単価00000", rental24, "T120_2024_001", 0},
             {"X21000000", "ﾕｰｻﾞｰ基礎単価00000", base24, "T210_202404_0000001", 0}});
  touch(path("基礎単価01.mdb"));
  touch(path("雑多.mdb"));
  // The missing 2026 file and 雑多.mdb are each logged; the empty last entry adds no record.
  revision({base25, path("基礎単価01.mdb"), path("2026年度基礎単価01.mdb"), path("雑多.mdb"),
            // The archive of the rental prices, installed as its database.
            path("2025年度損料単価01.LZH"), ""});
  touch(path("2025年度損料単価01.LZH"));

  load(false);

  EXPECT_EQ(screen.buttonCaption[2], "1つ解除");
  EXPECT_EQ(screen.buttonCaption[3], "1つ設定");
  EXPECT_EQ(screen.buttonCaption[5], "全て設定");
  EXPECT_EQ(screen.buttonPicture, (std::array<int, 6>{-1, -1, 11, 12, -1, 14}));
  // Every stored setting stays, also one that cannot be read, and says why.
  const QStringList base = settings(kBaseTab);
  ASSERT_EQ(base.size(), 5);
  EXPECT_EQ(base[0], "*2024年4月|T110_202404_0000001|" + base24);
  EXPECT_EQ(base[1], "*※指定されたﾌｧｲﾙが存在しません。［T110_202304_0000001]|T110_202304_0000001|" +
                         path("gone.mdb"));
  EXPECT_EQ(base[2], "*2024年5月|T110_202405_0000001|" + base24);
  EXPECT_EQ(base[3], "*※ﾃﾞｰﾀがありません［T110_202409_0000001]|T110_202409_0000001|" + base24);
  // The unreadable file keeps its row, with a "※" reason in place of its name.
  EXPECT_TRUE(base[4].startsWith("*※")) << base[4].toStdString();
  EXPECT_TRUE(base[4].endsWith("［T110_202304_0000002]|T110_202304_0000002|" + damaged));
  EXPECT_EQ(settings(kRentalTab), QStringList({"*2024損料|T120_2024_001|" + rental24}));
  // A data set whose table ID is set already is not offered again, whatever its file.
  EXPECT_EQ(candidates(kBaseTab), QStringList({"2025年4月|T110_202504_0000001|" + base25}));
  EXPECT_EQ(candidates(kRentalTab),
            QStringList({"2025損料|T120_2025_001|" + rental25, "b|T120_2025_002|" + rental25}));
  const QStringList log = records();
  ASSERT_EQ(log.size(), 3) << log.join("\n").toStdString();
  EXPECT_TRUE(log[0].startsWith("2|" + damaged + "|||ｵｰﾌﾟﾝ|-11=")) << log[0].toStdString();
  EXPECT_TRUE(log[0].endsWith("|1"));
  EXPECT_EQ(log[1],
            "2|" + path("2026年度基礎単価01.mdb") + "|||ｴﾗｰ発生|指定されたﾌｧｲﾙが存在しません。|1");
  EXPECT_EQ(log[2], "2|" + path("雑多.mdb") +
                        "|||ｴﾗｰ発生|指定されたﾌｧｲﾙが正常にﾒﾝﾃﾅﾝｽされませんでした。|1");
  EXPECT_EQ(g().intMainteErr, -3);
  EXPECT_TRUE(boxes.empty());
  // After loading, the standard database slot is closed while the system recordset stays open.
  EXPECT_FALSE(g().dbSlot[slotStd].isOpen());
  EXPECT_TRUE(g().rsSlot[slotSys].isOpen());
}

TEST_F(LoadTest, AutomaticallyOnlyTheCandidatesAreListedAndJudgedByTheStoredRows) {
  const QString base25 =
      yearly(path("2025年度基礎単価01.mdb"),
             {{"基礎_202504_0000001_標準", 1, "4月"}, {"基礎_202505_0000001_標準", 1, "5月"}});
  // T110_202505 is stored against another file, yet the 2025 file's May set is the only one
  // offered. In automatic mode the stored rows only filter the candidates.
  openSysDb({{"X11000000", "標準基礎単価00000", base25, "T110_202504_0000001", 0},
             {"X11000001", "標準基礎単価00001", path("other.mdb"), "T110_202505_0000001", 0}});
  revision({base25});

  load(true);

  EXPECT_TRUE(settings(kBaseTab).isEmpty());
  EXPECT_TRUE(settings(kRentalTab).isEmpty());
  EXPECT_EQ(candidates(kBaseTab), QStringList({"5月|T110_202505_0000001|" + base25}));
  EXPECT_TRUE(records().isEmpty());
  EXPECT_EQ(g().intMainteErr, 0);
}

TEST_F(LoadTest, TheBasePriceSettingsOfAReplacedFileAreRemoved) {
  const QString juneNew =
      yearly(path(kJuneNew + ".mdb"), {{"基礎_201406_5820000_標準", 1, "新6月"}});
  const QString juneOld =
      yearly(path(kJuneOld + ".mdb"), {{"基礎_201406_0000058_標準", 1, "旧6月"}});
  const QString julyOld =
      yearly(path(kJulyOld + ".mdb"), {{"基礎_201407_0000058_標準", 1, "旧7月"}});
  // Only X11000000 holds both the replaced file and a base-price ID. The same ID under another
  // file, the July file, and the rental and user rows of the old June file all stay.
  openSysDb({{"X11000000", "標準基礎単価00000", juneOld, "T110_201406_0000058", 0},
             {"X11000001", "標準基礎単価00001", julyOld, "T110_201407_0000058", 0},
             {"X11000002", "標準基礎単価00002", path("elsewhere/" + kJuneOld + "_控.mdb"),
              "T110_201406_0000058", 0},
             {"X12000000", "標準損料単価00000", juneOld, "T120_2014_058", 0},
             {"X21000000", "ﾕｰｻﾞｰ基礎単価00000", juneOld, "T210_201406_0000058", 0}});
  revision({juneOld, juneNew, julyOld});

  load(true);

  EXPECT_EQ(records(),
            QStringList({"2|" + kJuneOld + "|T110_201406_0000058||ｼｽﾃﾑ設定から削除||0"}));
  EXPECT_EQ(s000Rows(), QStringList({"X11000001|" + julyOld,
                                     "X11000002|" + path("elsewhere/" + kJuneOld + "_控.mdb"),
                                     "X12000000|" + juneOld, "X21000000|" + juneOld}));
  // Every replaced file is passed over once a replacement came.
  EXPECT_EQ(candidates(kBaseTab), QStringList({"新6月|T110_201406_5820000|" + juneNew}));
  EXPECT_EQ(g().intMainteErr, 0);
}

// A replacement came and S000 holds no row at all: each walk of S000 records that.
class EmptySettingsTest : public LoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EmptySettingsTest, AReplacementWithoutAnyStoredRowIsRecordedOncePerWalk) {
  const bool automatic = GetParam();
  revision({yearly(path(kJuneNew + ".mdb"), {{"基礎_201406_5820000_標準", 1, "新6月"}})});
  openSysDb({});

  load(automatic);

  const QString noRows = "2|" + sysDb() + "|S000||ｼｽﾃﾑ設定|ﾃﾞｰﾀがありません|1";
  // The manual mode walks S000 twice and the automatic mode once. Each walk logs the empty table.
  EXPECT_EQ(records(), automatic ? QStringList({noRows}) : QStringList({noRows, noRows}));
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_EQ(candidates(kBaseTab).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, EmptySettingsTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Automatic" : "OnScreen");
});

TEST_F(LoadTest, AFileThatCannotBeOpenedIsRecordedAndTheNextStillRead) {
  const QString broken = touch(path("2025年度基礎単価01.mdb"));
  const QString rental =
      yearly(path("2025年度損料単価01.mdb"), {{"損料_2025_001_標準", 1, "損料"}});
  // One empty row keeps S000 from being empty, so only the open failure is logged.
  openSysDb({{"S0000001", "", "", "", 0}});
  revision({broken, rental});

  load(false);

  const QStringList log = records();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith("2|" + broken + "|||ｵｰﾌﾟﾝ|-11=")) << log[0].toStdString();
  EXPECT_EQ(candidates(kRentalTab), QStringList({"損料|T120_2025_001|" + rental}));
  // The error code matches the -11 of the open record, and reading continued to the rental file.
  EXPECT_EQ(g().intMainteErr, -11);
  EXPECT_FALSE(g().dbSlot[slotStd].isOpen());
}

}  // namespace
