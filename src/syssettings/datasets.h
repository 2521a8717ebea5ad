#pragma once

// The unit-price data sets of the yearly standard unit-price files and the setting rows of S000
// that choose them. Kinds are told by the tab of the settings window: 0 base prices (基礎,
// keys "基礎_yyyymm_nnnnnnn_標準", table IDs "T110_..."), 1 rental prices (損料, keys
// "損料_yyyy_nnn_標準", table IDs "T120_..."). The setting rows are "X110"/"X120" + five
// digits; the user's "X210"/"X220" rows belong to the rebuild of the user price files.

#include "db/db.h"
#include "ui/sheet.h"

#include <QString>

#include <array>

namespace vqm {

inline constexpr int kBaseTab = 0;
inline constexpr int kRentalTab = 1;
// The most data sets of a kind that may be open ("開く" ticked) at one time.
inline constexpr int kBaseLimit = 50;
inline constexpr int kRentalLimit = 5;

// The reader's kind codes of a yearly file: 20 base prices, 30 rental prices.
inline constexpr int kBaseFileKind = 20;
inline constexpr int kRentalFileKind = 30;
inline int tabOfFileKind(int kind) { return kind / 10 - 2; }

// The key's literal parts are in place ("基礎_", "_" at 10, and from 18 to the end "_標準";
// "損料_", "_" at 8, from 12 on "_標準"), compared exactly.
bool isDataSetKey(const QString& key, int tab);
// The key's number fields hold only digits, "-" and ".".
bool hasDataSetNumbers(const QString& key, int tab);
// The middle of a key: year and month, "_", 7 characters (base); year, "_", 3 (rental).
QString keyMiddle(const QString& key, int tab);
// "T110_" or "T120_" + the key's middle.
QString tableIdOfKey(const QString& key, int tab);
QString tableIdOfMiddle(const QString& middle, int tab);
// Back from a table ID to its key; "" for an ID of neither kind.
QString keyOfTableId(const QString& tableId);

// The display name of a directory row as it is offered: false for a base-price data set named
// "..._基準" (never offered); a base-price "..._圧縮" loses that ending once. Rental-price
// names stand as they are.
bool offeredName(const QString& name, int tab, QString& shown);

// Setting rows: "X110" or "X120" + the number as five digits, and the title beside it.
QString settingKey(int tab, int number);
QString settingTitle(int tab, int number);
// The first number from `from` on whose setting key S000 (recordset slot 1, as a run keeps it)
// does not hold, so that a new row never takes the key of a stored one. The index is left as
// it was.
int firstFreeSettingNumber(int tab, int from);

// Opens a yearly file only to read it (nothing of a delivered file is written here, and the
// version-up program may open it afterwards) into the database slot, and its directory Data
// into the recordset slot of the same number, on Key00. Raises what the engine raises.
db::Recordset& openYearlyData(int slot, const QString& path);
// Closes Data, touches Lock as the suite's programs expect of a reader, and closes the file;
// both slots are left empty whatever fails.
void closeYearlyData(int slot);

// The four grids of the system settings as data: candidates SS(tab) with the columns
// "ﾃｰﾌﾞﾙ名", "ﾃｰﾌﾞﾙID", "ﾌｧｲﾙ名", and the chosen settings SS0(tab) with "開く" before those.
struct SettingGrids {
  SettingGrids();
  std::array<ui::Sheet, 2> SS;
  std::array<ui::Sheet, 2> SS0;
};

// The limit check of the settings grids: counts, per grid, the rows whose "開く" reads 1 up to
// and including the first row without a name; true when neither count is over its limit. The
// excess counts are set to what is over (0 when nothing is).
bool settingsWithinLimits(const SettingGrids& grids, int& excessBase, int& excessRental);

}  // namespace vqm
