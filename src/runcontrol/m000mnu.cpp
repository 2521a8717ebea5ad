#include "runcontrol/m000mnu.h"

#include "common/forms.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000ssinfo.h"
#include "screens/formwindows.h"

#include "ui/msgbox.h"
#include "ui/sheet.h"

#include <QClipboard>
#include <QGuiApplication>

#include <vector>

namespace vqm {
namespace {

constexpr int kLogGrid = 99;

void warnSelect(int caseNo, const QString& expression, int value) {
  msgwarnSelect(QStringLiteral("vqmm000"), caseNo, QStringLiteral("m000mnu"), expression,
                QString::number(value));
}

QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

// The grid of the page shown: -1 on the operation page, which has none.
int gridOfPage(int page) {
  switch (page) {
    case 0:
      return -1;
    case 1:
      return runOperation(g().panel);
    case 2:
      return kLogGrid;
    default:
      warnSelect(36, QStringLiteral("ind"), page);
      return -1;
  }
}

// Only text cells take a value; any other cell refuses it and stays as it was.
void writeActiveCell(ui::Sheet& ss, const QString& value) {
  const int col = ss.ActiveCol();
  const int row = ss.ActiveRow();
  if (ss.cellType(col, row) == ui::CellTypeEdit) {
    ss.SetText(col, row, value);
    return;
  }
  g().boxes.beep();
  g().boxes.show(QStringLiteral("このｾﾙは変更できません。"), ui::vbOKOnly, QStringLiteral("確認"));
}

// The grid's display waits until the rows are in place.
class RedrawOff {
 public:
  explicit RedrawOff(ui::Sheet& ss) : ss_(ss) { ss_.setReDraw(false); }
  ~RedrawOff() { ss_.setReDraw(true); }
  RedrawOff(const RedrawOff&) = delete;
  RedrawOff& operator=(const RedrawOff&) = delete;

 private:
  ui::Sheet& ss_;
};

// One blank row at `row`; the grid grows by it.
void insertBlankRow(ui::Sheet& ss, int row) {
  ss.setMaxRows(ss.MaxRows() + 1);
  ss.insertRows(row, 1);
  setStandardRowHeight(ss, row);
}

// Above every run of selected rows as many blank rows as the run has; the selection ends.
void insertAboveRuns(ui::Sheet& ss) {
  for (int first = ss.nextSelectedRow(0); first != -1;) {
    int count = 0;
    for (int r = first; ss.isRowSelected(r); ++r, ++count) ss.setRowSelected(r, false);
    for (int i = 0; i < count; ++i) insertBlankRow(ss, first);
    first = ss.nextSelectedRow(first + 2 * count - 1);
  }
}

void insertRows(ui::Sheet& ss) {
  const RedrawOff quiet(ss);
  const int mode = ss.operationMode();
  if (mode == ui::OperationMulti && ss.nextSelectedRow(0) != -1) {
    insertAboveRuns(ss);
  } else if (mode == ui::OperationNormal || mode == ui::OperationMulti) {
    insertBlankRow(ss, ss.ActiveRow());
  } else {
    warnSelect(37, QStringLiteral(".operationmode"), mode);
  }
}

// The empty last row of a file grid is where the user adds a file: it stays.
bool keepsItsRow(int ind, const ui::Sheet& ss, int row) {
  return ind != kLogGrid && row == ss.MaxRows();
}

void deleteActiveRow(int ind, ui::Sheet& ss) {
  const int row = ss.ActiveRow();
  if (keepsItsRow(ind, ss, row)) return;
  ss.deleteRows(row, 1);
  ss.setMaxRows(ss.MaxRows() - 1);
}

// From the bottom, so that the rows still to go keep their numbers; the result is the same
// as deleting from the top.
void deleteSelectedRows(int ind, ui::Sheet& ss) {
  std::vector<int> rows;
  for (int r = ss.nextSelectedRow(0); r != -1; r = ss.nextSelectedRow(r)) rows.push_back(r);
  for (const int r : rows) ss.setRowSelected(r, false);
  int removed = 0;
  for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
    // Deleting the last row empties it: the rows keep their count until the end.
    if (!keepsItsRow(ind, ss, *r)) ++removed;
    ss.deleteRows(*r, 1);
  }
  ss.setMaxRows(ss.MaxRows() - removed);
}

void deleteRows(int ind, ui::Sheet& ss) {
  const RedrawOff quiet(ss);
  const int mode = ss.operationMode();
  if (mode == ui::OperationNormal) {
    deleteActiveRow(ind, ss);
    return;
  }
  if (mode != ui::OperationMulti) {
    warnSelect(38, QStringLiteral("ss.operationmode"), mode);
    return;
  }
  if (ss.nextSelectedRow(0) == -1) {
    deleteActiveRow(ind, ss);
  } else {
    deleteSelectedRows(ind, ss);
  }
  setStandardRowHeight(ss, ss.MaxRows());
}

void paste(int ind, ui::Sheet& ss) {
  const int col = ss.ActiveCol();
  const int row = ss.ActiveRow();
  // The text goes in whole: a long path cut short would name another file.
  writeActiveCell(ss, clipboard().text());
  M000SsInfo(ind, col, row);
}

}  // namespace

void m000mnu(int mn0, int mn1) {
  M000F& f = loadedM000F();
  const int ind = gridOfPage(f.VSIT(0).currentIndex());
  if (ind < 0) return;
  ui::Sheet& ss = g().panel.SS(ind);
  if (ss.ActiveCol() <= 0 || ss.ActiveRow() <= 0) return;
  switch (mn0) {
    case 20:
      clipboard().setText(ss.GetText(ss.ActiveCol(), ss.ActiveRow()));
      writeActiveCell(ss, QString());
      break;
    case 30:
      clipboard().setText(ss.GetText(ss.ActiveCol(), ss.ActiveRow()));
      break;
    case 40:
      paste(ind, ss);
      break;
    case 50:
      writeActiveCell(ss, QString());
      break;
    case 200:
      insertRows(ss);
      break;
    case 210:
      deleteRows(ind, ss);
      break;
    case 300:
      if (mn1 == 10) {
        sheetprint(ss, f.windowTitle(), QString());
      } else {
        warnSelect(39, QStringLiteral("mn1"), mn1);
      }
      break;
    default:
      warnSelect(40, QStringLiteral("mn0"), mn0);
      break;
  }
}

}  // namespace vqm
