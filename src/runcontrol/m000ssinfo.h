#pragma once

namespace vqm {

// After a key cell of a file grid was edited: keeps one empty row at the end and refills the
// row's information columns. The grid-row work fills the columns; until then it only keeps
// the empty last row.
void M000SsInfo(int ind, int col, int row);

// Sorts file grid SS(ind) by a clicked header column, ascending first and toggling on each
// further click of the same column (column 0: by columns 1 and 2); the empty last row stays
// last. The state is intSsSort(ind): column x 10 + order, -11 when nothing is sorted.
void M000SsSort(int ind, int col);

}  // namespace vqm
