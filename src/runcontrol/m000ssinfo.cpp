#include "runcontrol/m000ssinfo.h"

#include "common/forms.h"
#include "common/state.h"

#include <cstdlib>

namespace vqm {

void M000SsInfo(int ind, int /*col*/, int row) {
  ui::Sheet& grid = g().panel.SS(ind);
  if (row == grid.MaxRows()) grid.setMaxRows(grid.MaxRows() + 1);
}

void M000SsSort(int ind, int col) {
  ui::Sheet& grid = g().panel.SS(ind);
  qint16& state = g().intSsSort.at(static_cast<std::size_t>(ind));
  // -11 (nothing sorted) reads as column -1, which no click matches.
  const int previousCol = state / 10;
  const int previousOrder = state % 10;
  const int order = col == previousCol ? std::abs(previousOrder - 1) : 0;
  state = static_cast<qint16>(col * 10 + order);
  const QString o = QString::number(order + 1);
  const QString keys = col != 0 ? QString::number(col) : QStringLiteral("1,2");
  const QString orders = col != 0 ? o : o + QLatin1Char(',') + o;
  sheetsort(grid, 1, 1, grid.MaxCols(), grid.MaxRows() - 1, 0, keys, orders);
}

}  // namespace vqm
