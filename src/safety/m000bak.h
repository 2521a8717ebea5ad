#pragma once

#include <QString>

namespace vqm {

// Packs every file of the list (full paths, each followed by "|") into the archive named by
// ImText0 and ImText1 of the main window's operation: entries "0000", "0001", ... and the
// index "VqBack.Txt" (entry name, two blanks, full path; CP932, CRLF). The archive is built
// beside its place and replaces an older one only when complete. Does nothing while intCancel
// is not 0 or when the list is empty. On a failure err = 1, after a box and a log record. The
// backup's own work builds the rest (progress, checks).
void M000Bak(const QString& list, int& err, int spare, QString& msg);

// The archive M000Bak writes for the operation ind: ImText0(ind) + "/" + ImText1(ind) +
// ".lzh" (of the panel model); "" when either is empty.
QString M000BakArchive(int ind);

}  // namespace vqm
