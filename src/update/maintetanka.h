#pragma once

#include <QString>

namespace vqm {

// Installs the yearly base-price or rental-price file of grid row `row` of the mode's grid:
// copied (or unpacked) into the copy-to folder when column 4 is empty, else its data sets
// replace those of the installed file of column 4. outPath receives column 1 first thing (the
// caller registers it). Failures are logged (kind mode) and left in intMainteErr.
void maintetanka(int& mode, int& row, QString& outPath);

}  // namespace vqm
