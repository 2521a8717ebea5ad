#pragma once

#include "common/sschk.h"

#include <QString>

namespace ui {
class Sheet;
}

namespace vqm {

// After a key cell of a file grid was written (typed, pasted or chosen): keeps one empty row
// at the end and refills the row's information columns from the registered tables, the
// installed data files and the chosen unit-price data sets.
void M000SsInfo(int ind, int col, int row);

// Sorts file grid SS(ind) by a clicked header column, ascending first and toggling on each
// further click of the same column (column 0: by columns 1 and 2); the empty last row stays
// last. The state is intSsSort(ind): column x 10 + order, -11 when nothing is sorted.
void M000SsSort(int ind, int col);

// Gives a row that was added to a file grid, or became its last row, the height of the
// grid's other data rows.
void setStandardRowHeight(ui::Sheet& grid, int row);

}  // namespace vqm
