#pragma once

#include <QString>

namespace vqm {

// Writes back every file that the "VqBack.Txt" of each archive of the list (paths, each
// followed by "|") names: into the folder it was backed up from when Check3(31) is on, else
// into ImText3(31), through the work folder ImText2(31). Each file is replaced whole. Does
// nothing when intCancel is not 0 as it is called; once begun, Cancel does not stop it. A
// failure is logged (kind 21) and left in intMainteErr, and the other files are still
// written back. The restore's own work builds the rest (questions, progress).
void M000Res(const QString& list);

}  // namespace vqm
