#pragma once

#include <QString>

namespace vqm {

// Applies one incoming table of the general kind (codes 14, 24, 27, 44, 54, 64, 74, 84) to the
// standard-side target (slot 11) and its user twin (slot 12): classifies every incoming row,
// writes the standard side, keeps the user's rows in step, cascades into the user labour-rate
// tables, cleans up the user side and finally gives the target the incoming update number.
// flag non-zero leaves the user-side clean-up out. The outcome is in the tables, intMainteErr,
// strUpdTables and the maintenance log.
void make00(int mode, int ind, const QString& workFolder, int flag);

}  // namespace vqm
