#pragma once

#include <QString>

namespace ui {
class Sheet;
}

namespace vqm {

// After a key cell of a file grid was written (typed, pasted or chosen): keeps one empty row
// at the end and refills the row's information columns from the registered tables, the
// installed data files and the chosen unit-price data sets.
void M000SsInfo(int ind, int col, int row);

// Kinds of unit-price file that m000sschk tells apart.
enum UnitPriceFileKind : int {
  kYearlyBasePrices = 100,    // "????年度基礎単価*.mdb" or ".lzh"
  kYearlyRentalPrices = 150,  // "????年度損料単価*.mdb" or ".lzh"
  kBasePrices = 101,          // "基礎単価*.mdb"
  kPriceTable = 106,          // "単価表*.mdb"
  kUserBasePrices = 201,      // "ﾕｰｻﾞｰ基礎単価*.mdb"
  kUserPriceTable = 206,      // "ﾕｰｻﾞｰ単価表*.mdb"
  kUserPricePattern = 214,    // "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ*.mdb"
  kNoName = -1,
  kNoSuchFile = -2,
  kNoUnitPriceFile = -3,
};

// The kind of a unit-price file by its name as it exists on disk (letters in any case). With
// useName false the name is column 1 of `row` of the unit-price revision grid SS(2).
int m000sschk(bool useName, int row, const QString& name);

// Sorts file grid SS(ind) by a clicked header column, ascending first and toggling on each
// further click of the same column (column 0: by columns 1 and 2); the empty last row stays
// last. The state is intSsSort(ind): column x 10 + order, -11 when nothing is sorted.
void M000SsSort(int ind, int col);

// Gives a row that was added to a file grid, or became its last row, the height of the
// grid's other data rows.
void setStandardRowHeight(ui::Sheet& grid, int row);

}  // namespace vqm
