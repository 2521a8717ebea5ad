#pragma once

#include <QString>

namespace vqm {

// Registers a processed file in this installation's download list: the first row of the
// maker's list in the source folder (the per-user list, else the edition's template) whose
// folder (M014) and name (M013) are those of the file, letter case ignored, refreshes the
// local list's row of that file (D000, D001, L001, L002, and D002 := today) or is appended to
// it with the next L000. The local list in the installation root is made from the maker's
// list when missing. Nothing happens when the source folder holds no list. On an unattended
// resume (Lab0 -1) the command line carries the row to resume from, so the maintenance
// folder of the settings ("Mainte.Dir") is the source. mode and row are not used. A failure
// shows an error box and saves nothing of the row. Uses slots 26 and 126 and leaves them
// empty.
void maintedatreg(const QString& sourceFolder, int mode, qint32 row, const QString& processed);

}  // namespace vqm
