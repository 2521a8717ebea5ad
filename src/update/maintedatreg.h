#pragma once

#include <QString>
#include <QStringList>

namespace vqm {

// Registers a processed file in this installation's download list: the first row of the
// maker's list in the source folder (the per-user list, else the edition's template) whose
// folder (M014) and name (M013) are those of the file, letter case ignored, refreshes the
// local list's row of that file (D000, D001, L001, L002, and D002 := today) or is appended to
// it with the next L000. The local list in the installation root is made from the maker's
// list when missing. Nothing happens when the source folder holds no list. On an unattended
// resume (Lab0 -1) the command line carries the row to resume from, so the maintenance
// folder of the settings ("Mainte.Dir") is the source. row is not used. A failure shows an
// error box, saves nothing of the row, is recorded (kind mode) with the list it concerns and
// fails the run (intMainteErr). Uses slots 26 and 126 and leaves them empty.
void maintedatreg(const QString& sourceFolder, int mode, qint32 row, const QString& processed);

// The lists maintedatreg reads and writes for that source folder: the maker's list and, once
// it exists, the local list; none when the folder holds no maker's list.
QStringList registrationLists(const QString& sourceFolder);

}  // namespace vqm
