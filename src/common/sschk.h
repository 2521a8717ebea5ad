#pragma once

// The kind of a unit-price file, told by its name.

#include <QString>

namespace vqm {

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

}  // namespace vqm
