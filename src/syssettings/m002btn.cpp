/*
 * Carries out the row-moving buttons of the settings screen on its grid data. m002btn checks the
 * action and the tab, collects the rows to unset and asks refusal for a reason to stop. It then
 * either shows that reason or moves rows between the candidate grid SS(tab) and the settings grid
 * SS0(tab), keeping the lock flags in step with each inserted or deleted settings row.
 * storeWithinLimits lets m002Put run only when the limit check passes.
 */
#include "common/forms.h"
#include "common/state.h"
#include "syssettings/m002.h"

#include "ui/msgbox.h"

#include <vector>

namespace vqm {
namespace {

// The action codes are the indices of the window's buttons VSEBtn(2), (3) and (5), which pass
// their own index here.
constexpr int kUnset = 2;
constexpr int kSetMarked = 3;
constexpr int kSetAll = 5;

// A candidate row is name, ID and file in columns 1 to 3; a settings row has "開く" first.
constexpr int kRowTexts = 3;
// Column 1 of a settings row is the "開く" tick, so the name is in column 2. An empty name marks a
// free row.
constexpr int kNameColumn = 2;

const QString kModule = QStringLiteral("vqmm002");

const QString kCR = QStringLiteral("\r");

// Why nothing was moved; the refusals are told in the same box.
void refuse(int code) {
  QString text;
  switch (code) {
    case -1:
      text = QStringLiteral("ｼｽﾃﾑ設定を解除したい単価を選択してください");
      break;
    case -3:
      text = QStringLiteral("ｼｽﾃﾑ設定に追加したい単価を選択してください");
      break;
    case -5:
      text = QStringLiteral("ｼｽﾃﾑ設定に追加できる単価はありません");
      break;
    default:
      text = QStringLiteral("既にｼｽﾃﾑ設定済みの為、解除できません");
      break;
  }
  g().boxes.beep();
  g().boxes.show(text, ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton,
                 QStringLiteral("確認[VQM]"));
}

bool multiRow(const ui::Sheet& sheet) { return sheet.operationMode() == ui::OperationMulti; }

std::vector<int> markedRows(const ui::Sheet& sheet) {
  std::vector<int> rows;
  // Rows come in the order nextSelectedRow gives them, from after row 0 until -1. setMarked and
  // unset subtract the rows already moved, which holds when each row lies below the one before it.
  for (int r = sheet.nextSelectedRow(0); r != -1; r = sheet.nextSelectedRow(r)) rows.push_back(r);
  return rows;
}

// The active row in plain selection, the marked rows in multi-row selection.
std::vector<int> rowsToUnset(const ui::Sheet& settings) {
  if (multiRow(settings)) return markedRows(settings);
  const int active = settings.ActiveRow();
  // An active row outside the grid yields no rows, which refusal turns into -1.
  if (active >= 1 && active <= settings.MaxRows()) return {active};
  return {};
}

// The one marked row of a multi-row selection; otherwise the first row without a name, or
// the row after the last.
int insertionRow(const ui::Sheet& settings) {
  if (multiRow(settings)) {
    const std::vector<int> marked = markedRows(settings);
    // Several marked rows give no single place, so the search for a free row decides.
    if (marked.size() == 1) return marked.front();
  }
  for (int row = 1; row <= settings.MaxRows(); ++row) {
    if (settings.GetText(kNameColumn, row).isEmpty()) return row;
  }
  return settings.MaxRows() + 1;
}

// The rows below move up and the grid is one row shorter.
void removeRow(ui::Sheet& sheet, int row) {
  sheet.deleteRows(row);
  sheet.setMaxRows(sheet.MaxRows() - 1);
}

// Candidate row `from` goes to settings row `at`, pushing a named row there down; `at` moves
// on to the row after it.
void setOne(M002Screen& screen, int tab, int from, int& at) {
  ui::Sheet& candidates = screen.grids.SS[tab];
  ui::Sheet& settings = screen.grids.SS0[tab];
  // Example: rows 1 and 2 are named, MaxRows is 3 and at is 2. The grid grows to 4, a row is
  // inserted at 2 so the old row 2 and its lock flag move to 3, the candidate fills row 2 and at
  // becomes 3.
  settings.setMaxRows(settings.MaxRows() + 1);
  if (!settings.GetText(kNameColumn, at).isEmpty()) {
    settings.insertRows(at);
    lockRowInserted(screen, tab, at);
  }
  for (int col = 1; col <= kRowTexts; ++col) {
    // Candidate column col goes to settings column col+1, past the tick column.
    settings.SetText(col + 1, at, candidates.GetText(col, from));
  }
  setLocked(screen, tab, at, false);
  ++at;
  removeRow(candidates, from);
}

void setMarked(M002Screen& screen, int tab) {
  int at = insertionRow(screen.grids.SS0[tab]);
  // Example: with rows 2 and 4 marked, row 2 is taken first. The old row 4 is then row 3, which 4
  // - 1 gives.
  int moved = 0;
  // Each row taken pulls the rows below it up by one.
  for (const int row : markedRows(screen.grids.SS[tab])) setOne(screen, tab, row - moved++, at);
}

void setAll(M002Screen& screen, int tab) {
  ui::Sheet& candidates = screen.grids.SS[tab];
  int at = insertionRow(screen.grids.SS0[tab]);
  // Each removal pulls the next row up, so taking row 1 DataRowCnt times takes every row up to the
  // last one with data. setMaxRows(0) then drops whatever is left.
  for (int n = candidates.DataRowCnt(); n > 0; --n) setOne(screen, tab, 1, at);
  candidates.setMaxRows(0);
}

void unset(M002Screen& screen, int tab, const std::vector<int>& rows) {
  ui::Sheet& candidates = screen.grids.SS[tab];
  ui::Sheet& settings = screen.grids.SS0[tab];
  // Unset rows are appended after the last candidate row holding data, and the grid is grown by
  // their count first.
  int to = candidates.DataRowCnt() + 1;
  candidates.setMaxRows(candidates.MaxRows() + static_cast<int>(rows.size()));
  int moved = 0;
  for (const int row : rows) {
    // Each removed settings row pulls the later ones up, so the original row number is shifted by
    // the rows already moved. The lock flag is removed at the same row.
    const int from = row - moved++;
    for (int col = 1; col <= kRowTexts; ++col) {
      candidates.SetText(col, to, settings.GetText(col + 1, from));
    }
    ++to;
    removeRow(settings, from);
    lockRowDeleted(screen, tab, from);
  }
}

bool anyLocked(const M002Screen& screen, int tab, const std::vector<int>& rows) {
  for (const int row : rows) {
    if (isLocked(screen, tab, row)) return true;
  }
  return false;
}

// The code of a refusal, 0 when the action may go on.
int refusal(const M002Screen& screen, int action, int tab, const std::vector<int>& unsetRows) {
  const ui::Sheet& candidates = screen.grids.SS[tab];
  switch (action) {
    case kSetMarked:
      return markedRows(candidates).empty() ? -3 : 0;
    case kSetAll:
      return candidates.DataRowCnt() == 0 ? -5 : 0;
    default:
      if (unsetRows.empty()) return -1;
      // A stored setting stays, whichever of the chosen rows it is.
      return anyLocked(screen, tab, unsetRows) ? -6 : 0;
  }
}

bool confirmUnset() {
  return g().boxes.show(QStringLiteral("システム設定を解除します。"), ui::vbYesNo,
                        QStringLiteral("確認")) == ui::vbYes;
}

void backToPlainSelection(ui::Sheet& settings) {
  settings.setOperationMode(ui::OperationNormal);
  settings.clearSelection();
}

}  // namespace

void m002btn(M002Screen& screen, int action, int tab) {
  if (action != kUnset && action != kSetMarked && action != kSetAll) {
    msgwarnSelect(kModule, 1, QStringLiteral("m002btn"), QStringLiteral("index"),
                  QString::number(action));
    return;
  }
  if (tab != kBaseTab && tab != kRentalTab) {
    msgwarnSelect(kModule, 2, QStringLiteral("m002btn"), QStringLiteral("tab"),
                  QString::number(tab));
    return;
  }
  ui::Sheet& settings = screen.grids.SS0[tab];
  // The rows are read once, before any box is shown, so the lock check and the move use the same
  // list.
  const std::vector<int> unsetRows = action == kUnset ? rowsToUnset(settings) : std::vector<int>{};
  const int code = refusal(screen, action, tab, unsetRows);
  if (code != 0) {
    refuse(code);
  } else if (action == kSetMarked) {
    setMarked(screen, tab);
  } else if (action == kSetAll) {
    setAll(screen, tab);
  } else if (confirmUnset()) {
    unset(screen, tab, unsetRows);
  }
  // This runs after a refusal and after a No as well, so every valid call leaves the settings grid
  // unmarked and in plain selection. The early returns above leave it untouched.
  backToPlainSelection(settings);
}

bool m002chk(const M002Screen& screen, int& excessBase, int& excessRental) {
  return settingsWithinLimits(screen.grids, excessBase, excessRental);
}

void showLimitMessage(int excessBase, int excessRental) {
  QString kind;
  QString most;
  QString over;
  const QString base = QString::number(excessBase);
  const QString rental = QString::number(excessRental);
  // Example: excessBase 2 and excessRental 0 take the last branch, which gives kind 基礎単価, the
  // kBaseLimit in brackets and (2) as the count to untick.
  if (excessBase > 0 && excessRental > 0) {
    kind = QStringLiteral("基礎・損料単価");
    most = QStringLiteral("基礎(%1)・損料(%2)").arg(kBaseLimit).arg(kRentalLimit);
    over = QStringLiteral("基礎(") + base + QStringLiteral(")・損料(") + rental + QLatin1Char(')');
  } else if (excessRental > 0) {
    kind = QStringLiteral("損料単価");
    most = QStringLiteral("(%1)").arg(kRentalLimit);
    over = QLatin1Char('(') + rental + QLatin1Char(')');
  } else {
    kind = QStringLiteral("基礎単価");
    most = QStringLiteral("(%1)").arg(kBaseLimit);
    over = QLatin1Char('(') + base + QLatin1Char(')');
  }
  const QString text = kind + QStringLiteral("を開く数が最大数") + most +
                       QStringLiteral(" を超えるためｼｽﾃﾑ設定の変更ができません。") + kCR + kCR +
                       QStringLiteral("使用しない") + kind + QStringLiteral("の[開く]ﾁｪｯｸを") +
                       over + QStringLiteral("個 OFFにしてください。") + kCR + kCR +
                       QStringLiteral("その場合、古い年度の単価をOFFにすることをお勧めします。");
  g().boxes.beep();
  g().boxes.show(text, ui::vbOKOnly | ui::vbCritical, QStringLiteral("確認"));
}

bool storeWithinLimits(M002Screen& screen) {
  int excessBase = 0;
  int excessRental = 0;
  // Over a limit nothing is stored and Cancel keeps its value.
  if (!m002chk(screen, excessBase, excessRental)) {
    showLimitMessage(excessBase, excessRental);
    return false;
  }
  m002Put(screen);
  // Set only after m002Put returns. M000Sys02 reads Cancel to log a cancelled run.
  screen.Cancel = false;
  return true;
}

}  // namespace vqm
