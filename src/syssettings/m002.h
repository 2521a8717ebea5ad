#pragma once

// The system-settings screen as data. The window shows it and the user's buttons change it;
// the loading, the moving of rows, the limit check and the store work on it whether the window
// is shown or not (the automatic application after a unit-price revision never shows it).

#include "syssettings/datasets.h"

#include <QString>

#include <array>
#include <vector>

namespace vqm {

struct M002Screen {
  // SS(tab): candidates; SS0(tab): the settings. Selection mode, active row and marked rows
  // are the sheets' own.
  SettingGrids grids;
  // Per settings grid, one flag per row: the row came from the stored settings and may not
  // be unset. Rows beyond the vector are not locked; moving rows keeps the flags beside them.
  std::array<std::vector<bool>, 2> locked;
  // True until "OK" stored the settings.
  bool Cancel = true;
  // The last rows holding data of SS(0), SS0(0), SS(1), SS0(1) right after the loading.
  int TanSS0 = 0;
  int TanSS1 = 0;
  int SonSS0 = 0;
  int SonSS1 = 0;
  // The upper index tab (the tab the buttons act on) and the lower one.
  int upperTab = kBaseTab;
  int lowerTab = kBaseTab;
  // Captions of the buttons VSEBtn(0..5) and the entries of the main window's image list
  // that picture them (-1: none), as the loading sets them.
  std::array<QString, 6> buttonCaption;
  std::array<int, 6> buttonPicture{-1, -1, -1, -1, -1, -1};
};

bool isLocked(const M002Screen& screen, int tab, int row);
void setLocked(M002Screen& screen, int tab, int row, bool locked);
// A row inserted into or deleted from SS0(tab): the flags of the rows below move with them.
void lockRowInserted(M002Screen& screen, int tab, int row);
void lockRowDeleted(M002Screen& screen, int tab, int row);

// Fills the screen for one unit-price revision from the main window's file grid SS(2) and the
// stored settings (S000 in recordset slot 1), in the mode of blnSysAuto.
void m002Get(M002Screen& screen);

// Moves rows between SS(tab) and SS0(tab): action 3 the marked candidates, 5 all candidates,
// 2 unsets the chosen settings rows. A refusal is shown to the user here.
// Plain selection is the sheet's OperationNormal (no row marked, only the active row counts),
// multi-row selection its OperationMulti (the marked rows count); SS0(tab) is left in plain
// selection. A chosen row that came from the stored settings refuses the whole call.
void m002btn(M002Screen& screen, int action, int tab);

// True when both settings grids are within their limits of ticked "開く" rows; the excess
// counts are set to what is over (0 when nothing is).
bool m002chk(const M002Screen& screen, int& excessBase, int& excessRental);

// Beeps and shows why the settings cannot be stored (the excess counts of m002chk).
void showLimitMessage(int excessBase, int excessRental);

// Checks the limits (the limit message when one is over) and stores the settings grids; Cancel
// becomes false once they were stored. False when a limit stopped the store.
bool storeWithinLimits(M002Screen& screen);

// Stores the settings grids into S000 (replacing the stored base and rental rows, or in the
// automatic mode appending after them), sets blnTankaChange when candidates were taken, and
// closes S000 and the system database. All of it is stored or nothing: a failure is recorded
// and left in intMainteErr, and S000 stays as it was.
void m002Put(const M002Screen& screen);

}  // namespace vqm
