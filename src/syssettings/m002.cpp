/*
 * Keeps one lock flag per settings-grid row for each of the two tabs, row r at index r-1. A row
 * past the vector's end reads as unlocked. Inserts and deletes shift the flags along with the
 * rows.
 */
#include "syssettings/m002.h"

namespace vqm {

bool isLocked(const M002Screen& screen, int tab, int row) {
  const std::vector<bool>& flags = screen.locked.at(tab);
  return row >= 1 && row <= static_cast<int>(flags.size()) && flags[row - 1];
}

void setLocked(M002Screen& screen, int tab, int row, bool locked) {
  std::vector<bool>& flags = screen.locked.at(tab);
  if (row < 1) return;
  if (row > static_cast<int>(flags.size())) {
    if (!locked) return;
    // The vector grows only to lock a row, so unlocking a row past its end changes nothing.
    flags.resize(row, false);
  }
  flags[row - 1] = locked;
}

void lockRowInserted(M002Screen& screen, int tab, int row) {
  std::vector<bool>& flags = screen.locked.at(tab);
  if (row >= 1 && row <= static_cast<int>(flags.size()))
    flags.insert(flags.begin() + row - 1, false);
}

void lockRowDeleted(M002Screen& screen, int tab, int row) {
  std::vector<bool>& flags = screen.locked.at(tab);
  if (row >= 1 && row <= static_cast<int>(flags.size())) flags.erase(flags.begin() + row - 1);
}

}  // namespace vqm
