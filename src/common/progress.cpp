/*
 * Keeps the hidden work sheet's cells in one row-major vector of maxRows × 7 strings, and reaches
 * the loaded progress window through the process state.
 */
#include "common/progress.h"

#include "common/state.h"

#include <QWidget>

namespace vqm {

void WorkSheet::setMaxRows(int rows) {
  rows_ = rows < 0 ? 0 : rows;
  // Row-major layout means that resizing the vector keeps the leading rows intact: 3 rows hold 21
  // cells, and cutting to 2 drops the last 7.
  cells_.resize(static_cast<std::size_t>(rows_) * kColumns);
}

int WorkSheet::dataRowCnt() const {
  // Scans from the last row upwards, so the first non-empty cell found gives the answer.
  for (int row = rows_; row >= 1; --row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (!cells_[at(column, row)].isEmpty()) return row;
    }
  }
  return 0;
}

bool WorkSheet::setText(int column, int row, const QString& value) {
  if (!inside(column, row, rows_)) return false;
  cells_[at(column, row)] = value;
  return true;
}

QString WorkSheet::getText(int column, int row) const {
  return inside(column, row, rows_) ? cells_[at(column, row)] : QString();
}

// Yields nullptr also when the loaded window is not a Progress.
Progress* progress() { return dynamic_cast<Progress*>(g().frmProgress.get()); }

void setProgressText(const QString& text) {
  if (Progress* p = progress()) p->setProgressText(text, text);
}

}  // namespace vqm
