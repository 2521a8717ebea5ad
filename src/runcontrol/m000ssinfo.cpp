#include "runcontrol/m000ssinfo.h"

#include "common/files.h"
#include "common/forms.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000lzhtbl.h"

#include "text/strings.h"
#include "ui/sheet.h"

#include <array>
#include <cstdlib>

namespace vqm {
namespace {

// A row's information columns are emptied before a new key fills them: a key that finds
// nothing must not leave the previous key's target for a run to write.
void clearInfo(ui::Sheet& ss, int row, int firstCol, int lastCol) {
  for (int col = firstCol; col <= lastCol; ++col) ss.SetText(col, row, QString());
}

// The differential update's row: the installed files and tables its table ID updates.
void refillDiffRow(ui::Sheet& ss, int row) {
  const QString id = ss.GetText(2, row).toUpper();
  const QString archive = ss.GetText(1, row);
  clearInfo(ss, row, 4, 7);
  if (id.startsWith(QLatin1String("T110"))) {
    qint32 r = row;
    M000TblT110(archive, id, r);
  } else if (id.startsWith(QLatin1String("T120"))) {
    M000TblT120(archive, id, row);
  } else {
    QString stdFile, stdTable, userFile, userTable;
    m000filmntsys(id, stdFile, stdTable, userFile, userTable);
    ss.SetText(4, row, stdFile);
    ss.SetText(5, row, stdTable);
    ss.SetText(6, row, userFile);
    ss.SetText(7, row, userTable);
  }
}

// The unit-price revision's row: where the chosen file's data goes. Only what the new kind
// looks up is written anew; the rest stays, as the user files' kinds look nothing up and their
// run takes both installed files of the row.
void refillPriceFileRow(ui::Sheet& ss, int row) {
  const QString file = text::trim(ss.GetText(1, row));
  const int kind = m000sschk(true, 0, file);
  if (kind == kYearlyBasePrices || kind == kYearlyRentalPrices) {
    QString folder, name;
    M000SplitPath(file, folder, name);
    ss.SetText(4, row, M000FilPath(name, kind == kYearlyBasePrices ? 0 : 1));
  } else if (kind == kBasePrices || kind == kPriceTable) {
    ss.SetText(4, row, g().strStdFile);
    ss.SetText(5, row, g().strUserFile);
  }
}

void refillPriceTableRow(ui::Sheet& ss, int row) {
  QString stdFile, stdTable, userFile, userTable;
  m000filmntsys(ss.GetText(2, row).toUpper(), stdFile, stdTable, userFile, userTable);
  ss.SetText(5, row, userFile);
  ss.SetText(6, row, userTable);
}

}  // namespace

void M000SsInfo(int ind, int col, int row) {
  ui::Sheet& ss = g().panel.SS(ind);
  if (row == ss.MaxRows()) {
    ss.setMaxRows(row + 1);
    setStandardRowHeight(ss, row + 1);
  }
  switch (ind * 10 + col) {
    case 2:
      refillDiffRow(ss, row);
      break;
    case 11:
      ss.SetText(3, row, g().strStdFile);
      ss.SetText(4, row, g().strUserFile);
      break;
    case 21:
      refillPriceFileRow(ss, row);
      break;
    case 22:
      refillPriceTableRow(ss, row);
      break;
    default:
      break;
  }
}

void M000SsSort(int ind, int col) {
  ui::Sheet& ss = g().panel.SS(ind);
  qint16& state = g().intSsSort.at(static_cast<std::size_t>(ind));
  // -11 (nothing sorted) reads as column -1, which no click matches.
  const int previousCol = state / 10;
  const int previousOrder = state % 10;
  const int order = col == previousCol ? std::abs(previousOrder - 1) : 0;
  state = static_cast<qint16>(col * 10 + order);
  const QString o = QString::number(order + 1);
  const QString keys = col != 0 ? QString::number(col) : QStringLiteral("1,2");
  const QString orders = col != 0 ? o : o + QLatin1Char(',') + o;
  sheetsort(ss, 1, 1, ss.MaxCols(), ss.MaxRows() - 1, 0, keys, orders);
}

void setStandardRowHeight(ui::Sheet& grid, int row) {
  // The height of another data row: the first, or the second when the first is this one.
  const int other = row == 1 ? 2 : 1;
  if (other <= grid.MaxRows() && row >= 1 && row <= grid.MaxRows()) {
    grid.setRowHeightTwips(row, grid.rowHeightTwips(other));
  }
}

}  // namespace vqm
