#pragma once

#include <QString>

namespace vqm {

// Puts one file of a district update into place: an archive (".lzh") is unpacked into the
// copy-to folder of the operation (ImText6(mode)); any other file is copied into the folder
// of the installed file named in column 3 of row `row` of grid SS(mode), under its own name.
// The destination's read-only attribute is cleared afterwards (for an archive: the folder's).
// Each failure writes one record and leaves its code in intMainteErr: -8 the unpacking, -7
// the attribute, otherwise the error's number (a missing destination folder among them).
void maintefilcopy(int mode, qint32 row, const QString& incoming);

}  // namespace vqm
