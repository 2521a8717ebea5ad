#pragma once

// Rows of the differential update's file grid SS(0) for the unit-price data sets, which have
// no fixed place among the registered tables. The set-up's table lists build them; until
// then they are stand-ins (common/standins.h) that say so.

#include <QString>

namespace vqm {

// The rows of one base unit-price table (ID beginning "T110"), one per chosen base data set
// that holds it, from `row` on; row becomes the last row written.
void M000TblT110(const QString& archive, const QString& tableId, qint32& row);

// The row of one rental table (ID beginning "T120") at `row`.
void M000TblT120(const QString& archive, const QString& tableId, qint32 row);

}  // namespace vqm
