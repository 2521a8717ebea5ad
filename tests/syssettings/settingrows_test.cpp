// The stored settings as the settings grids show them: a setting is never dropped because its
// file cannot be read.

#include "syssettings/settingrows.h"

#include "syssettings/datasets.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/tables.h"

#include "sys_fixture.h"

namespace {

using namespace vqm;

class SettingRowsTest : public systest::SysTest {
 protected:
  // One line per setting: key, path, table ID, name and problem text.
  static QStringList shown(const std::vector<StoredSetting>& rows) {
    QStringList out;
    for (const StoredSetting& r : rows) {
      out << r.key + "|" + r.path + "|" + r.tableId + "|" + r.name + "|" + r.problem;
    }
    return out;
  }
};

TEST_F(SettingRowsTest, EverySettingStaysAndSaysWhyItsNameIsMissing) {
  const QString base =
      yearly(path("2024年度基礎単価01.mdb"), {{"基礎_202404_0000001_標準", 1, "4月"}});
  const QString rental =
      yearly(path("2024年度損料単価01.mdb"), {{"損料_2024_001_標準", 1, "損料"}});
  const QString broken = touch(path("2023年度基礎単価01.mdb"));  // not a database
  openSysDb({{"X11000000", "標準基礎単価00000", base, "T110_202404_0000001", 0},
             {"X11000001", "標準基礎単価00001", path("gone.mdb"), "T110_202304_0000001", 0},
             {"X11000002", "標準基礎単価00002", base, "T110_202405_0000001", 0},
             {"X11000003", "標準基礎単価00003", broken, "T110_202304_0000001", 0},
             {"X11000004", "標準基礎単価00004", base, "", 0},
             {"X12000000", "標準損料単価00000", rental, "T120_2024_001", 0},
             {"X21000000", "ﾕｰｻﾞｰ基礎単価00000", base, "T210_202404_0000001", 0}});

  // Only the X11 rows belong to the base tab; the X12 and X21 rows are not included.
  const QStringList rows = shown(storedSettings(kBaseTab));

  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[0], "X11000000|" + base + "|T110_202404_0000001|4月|");
  // The missing file keeps its row, with an empty name and the reason given.
  EXPECT_EQ(rows[1], "X11000001|" + path("gone.mdb") +
                         "|T110_202304_0000001||指定されたﾌｧｲﾙが存在しません。");
  // The file exists, but T110_202405_0000001 names no data set in it.
  EXPECT_EQ(rows[2], "X11000002|" + base + "|T110_202405_0000001||ﾃﾞｰﾀがありません");
  EXPECT_TRUE(rows[3].startsWith("X11000003|" + broken + "|T110_202304_0000001||"));
  // A file that is not a database gives some non-empty message, whose text comes from the database
  // layer.
  EXPECT_GT(rows[3].size(), ("X11000003|" + broken + "|T110_202304_0000001||").size());
  // An empty table ID is reported as a problem of its own.
  EXPECT_EQ(rows[4], "X11000004|" + base + "|||ﾌｧｲﾙ名またはﾃｰﾌﾞﾙIDがありません。");
  EXPECT_EQ(shown(storedSettings(kRentalTab)),
            QStringList({"X12000000|" + rental + "|T120_2024_001|損料|"}));
  // The standard slot used for the reads is released, and the system recordset is left on Key00.
  EXPECT_FALSE(g().dbSlot[slotStd].isSet());
  EXPECT_EQ(g().rsSlot[slotSys].index(), "Key00");
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
