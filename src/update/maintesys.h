#pragma once

#include <QString>

namespace vqm {

// The system self-update. The maker numbers the system-update archives "SYS" + version +
// ".lzh" of the maintenance folder (settings "Mainte.Dir") in the sequence of the differential
// updates. Called before a newly met update archive (row below the grid's row count: the
// lowest version v with previous < v <= current) and after the last row (row = the row count:
// the lowest v >= current); versions compare as text.
//
// The due archive is installed: the differential grid is saved to SS0.DAT for the resume, the
// archive is unpacked whole into workFolder, its updater "VqU" + v + ".EXE" is started from
// there with the row and the program folder as arguments, and only then "Mainte.LastNo"
// becomes v. The program then ends (the run's callee endProgram); true once it was asked to,
// also when the number could not be written (recorded, intMainteErr -2): the updater has taken
// over. Nothing due: false, nothing changed. A failure before the start is recorded, left in
// intMainteErr (-1 the archive cannot be unpacked, -3 it holds no updater or the updater
// cannot be started) and false returned.
bool maintesys(int mode, const QString& current, const QString& previous, qint32 row,
               const QString& workFolder);

}  // namespace vqm
