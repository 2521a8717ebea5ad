// The shapes of the unit-price data sets: keys, table IDs, names, setting rows and limits.

#include "syssettings/datasets.h"

#include "common/slots.h"
#include "common/state.h"

#include "sys_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace vqm;

// Each key must pass both tests for its tab and map to its table ID and back unchanged:
// "基礎_201406_1234567_標準" on kBaseTab gives "T110_201406_1234567", and keyOfTableId of that ID
// gives the whole key again, "_標準" included.
TEST(DataSetKeys, NameTheirTableAndComeBackFromIt) {
  struct Case {
    QString key;
    int tab;
    QString id;
  };
  for (const Case& c : {Case{"基礎_201406_1234567_標準", kBaseTab, "T110_201406_1234567"},
                        Case{"損料_2014_001_標準", kRentalTab, "T120_2014_001"}}) {
    SCOPED_TRACE(c.key.toStdString());
    EXPECT_TRUE(isDataSetKey(c.key, c.tab));
    EXPECT_TRUE(hasDataSetNumbers(c.key, c.tab));
    EXPECT_EQ(tableIdOfKey(c.key, c.tab), c.id);
    EXPECT_EQ(keyOfTableId(c.id), c.key);
  }
  // An ID with the prefix "T210" is turned into no key here: keyOfTableId gives an empty string
  // for it.
  EXPECT_EQ(keyOfTableId("T210_201406_1234567"), "");
}

// isDataSetKey judges the layout of separators and field widths, hasDataSetNumbers whether the
// fields hold numbers; the second is asserted only where the layout holds, so the numbers column
// of a failing layout is never checked.
TEST(DataSetKeys, LayoutAndNumberTests) {
  struct Case {
    QString key;
    int tab;
    bool layout;
    bool numbers;
  };
  // From the cases: any text after "標準", even one space, or a hyphen or full-width underscore in
  // place of "_" breaks the layout, while "2014-6" and "2014.6" keep it and pass the number test
  // too; "20140A", full-width digits and "0A1" keep the layout but fail the numbers.
  for (const Case& c : {
           Case{"基礎_201406_1234567_標準X", kBaseTab, false, true},  // suffix to the end
           Case{"基礎_201406-1234567_標準", kBaseTab, false, false},
           Case{"基礎＿201406_1234567_標準", kBaseTab, false, true},  // width counts
           Case{"基礎_2014-6_1234567_標準", kBaseTab, true, true},
           Case{"基礎_2014.6_1234567_標準", kBaseTab, true, true},
           Case{"基礎_20140A_1234567_標準", kBaseTab, true, false},
           Case{"基礎_２０１４０６_1234567_標準", kBaseTab, true, false},
           Case{"損料_2014_0A1_標準", kRentalTab, true, false},
           Case{"損料_2014_001_標準 ", kRentalTab, false, true},
       }) {
    SCOPED_TRACE(c.key.toStdString());
    EXPECT_EQ(isDataSetKey(c.key, c.tab), c.layout);
    if (c.layout) {
      EXPECT_EQ(hasDataSetNumbers(c.key, c.tab), c.numbers);
    }
  }
}

// offeredName reports whether a name is offered on a tab and writes the name to show into its
// third argument; on kBaseTab the name ending "_基準" is refused and "2014年度_圧縮_圧縮" loses one "_圧縮",
// while on kRentalTab both names are shown as given.
TEST(DataSetNames, BaseNamesLoseTheirCompressionMarkAndStandardsAreNotOffered) {
  struct Case {
    QString name;
    int tab;
    bool offered;
    QString shown;
  };
  for (const Case& c : {Case{"2014年度_基準", kBaseTab, false, ""},
                        Case{"2014年度_基準", kRentalTab, true, "2014年度_基準"},
                        Case{"2014年度_圧縮_圧縮", kBaseTab, true, "2014年度_圧縮"},
                        Case{"2014年度_圧縮", kRentalTab, true, "2014年度_圧縮"},
                        Case{"2014年度", kBaseTab, true, "2014年度"}}) {
    SCOPED_TRACE(c.name.toStdString());
    // Compared only when the name is offered; a refused name's shown text is not asserted.
    QString shown;
    EXPECT_EQ(offeredName(c.name, c.tab, shown), c.offered);
    if (c.offered) {
      EXPECT_EQ(shown, c.shown);
    }
  }
}

// The key is "X1", a tab digit (1 for base, 2 for rental) and the number in six digits, so 12
// gives "X12000012"; the title puts the number in five digits after the kind's title, so 3 gives
// "00003".
TEST(SettingRows, KeysAndTitles) {
  EXPECT_EQ(settingKey(kBaseTab, 0), "X11000000");
  EXPECT_EQ(settingKey(kRentalTab, 12), "X12000012");
  EXPECT_EQ(settingTitle(kBaseTab, 3), "標準基礎単価00003");
  EXPECT_EQ(settingTitle(kRentalTab, 12), "標準損料単価00012");
}

class FreeNumberTest : public systest::SysTest {};

TEST_F(FreeNumberTest, ANewKeyTakesTheFirstNumberNoStoredRowHolds) {
  // Two stored base rows with a gap: counting them would give 2, the key of a stored row.
  openSysDb({{"X11000000", "標準基礎単価00000", "/a.mdb", "T110_202404_0000001", 0},
             {"X11000002", "標準基礎単価00002", "/a.mdb", "T110_202404_0000002", 0},
             {"X21000000", "ﾕｰｻﾞｰ基礎単価00000", "/u.mdb", "T210_202404_0000001", 0}});
  // The index set on the system recordset must still be set afterwards, so the search has to put
  // back any index it switches to.
  g().rsSlot[slotSys].setIndex("Key02");

  // Stored base numbers are 0 and 2: from 0 the first gap is 1, from 2 the stored 2 is skipped to
  // give 3; no "X12" row is stored, so the rental tab gets 0, and the "X21" row counts for neither
  // tab.
  EXPECT_EQ(firstFreeSettingNumber(kBaseTab, 0), 1);
  EXPECT_EQ(firstFreeSettingNumber(kBaseTab, 2), 3);
  EXPECT_EQ(firstFreeSettingNumber(kRentalTab, 0), 0);
  EXPECT_EQ(g().rsSlot[slotSys].index(), "Key02");
}

// A settings grid of `rows` named rows, the first `ticked` of them with "開く" ticked.
void fill(ui::Sheet& sheet, int rows, int ticked) {
  // Rows are 1-based; column 1 holds the "開く" tick as "1" or "0" and column 2 the name.
  sheet.setMaxRows(rows);
  for (int row = 1; row <= rows; ++row) {
    sheet.SetText(1, row, row <= ticked ? "1" : "0");
    sheet.SetText(2, row, "単価");
  }
}

// base and rental start at -1 so the test sees them written even when the limits hold; 60 unticked
// base rows and 5 ticked rental rows are within them.
TEST(SettingLimits, CountOnlyTickedRowsUpToTheFirstUnnamedRow) {
  SettingGrids grids;
  int base = -1;
  int rental = -1;
  fill(grids.SS0[kBaseTab], 60, 0);
  fill(grids.SS0[kRentalTab], 9, 5);
  EXPECT_TRUE(settingsWithinLimits(grids, base, rental));
  EXPECT_EQ(base, 0);
  EXPECT_EQ(rental, 0);

  // 52 ticked base rows are 2 over and 6 ticked rental rows 1 over, which puts the limits at 50
  // and 5.
  fill(grids.SS0[kBaseTab], 60, 52);
  fill(grids.SS0[kRentalTab], 9, 6);
  EXPECT_FALSE(settingsWithinLimits(grids, base, rental));
  EXPECT_EQ(base, 2);
  EXPECT_EQ(rental, 1);

  // A row without a name ends the count after its own tick.
  grids.SS0[kBaseTab].SetText(2, 50, "");
  // With base row 50 and rental row 5 nameless, the counts stop at 50 and 5, exactly at the
  // limits.
  grids.SS0[kRentalTab].SetText(2, 5, "");
  EXPECT_TRUE(settingsWithinLimits(grids, base, rental));
  grids.SS0[kBaseTab].SetText(2, 50, "単価");
  // With the nameless base row moved to 51, its own tick makes 51 count, 1 over; the rental count
  // still stops at 5, so its excess is 0.
  grids.SS0[kBaseTab].SetText(2, 51, "");
  EXPECT_FALSE(settingsWithinLimits(grids, base, rental));
  EXPECT_EQ(base, 1);
  EXPECT_EQ(rental, 0);
}

}  // namespace
