#pragma once

#include <QString>

namespace vqm {

// Entry names have four digits: no backup holds more files.
inline constexpr int kMaxBackupFiles = 10000;

// Packs every file of the list (full paths, each followed by "|") into the archive named by
// ImText0 and ImText1 of the operation: entries "0000", "0001", ... in list order and the
// manifest "VqBack.Txt" last (entry name, two blanks, full path; CP932, CRLF). The archive is
// written in one pass beside its place and replaces an older one only when complete; a failed
// backup leaves the older one. A cancel between files ends the archive with the files done so
// far. Does nothing while intCancel is set or when the list holds no path. A failure (of a file,
// the manifest, or a list too long) gives err = 1, a box and a log record.
void M000Bak(const QString& list, int& err, int spare, QString& msg);

// The archive M000Bak writes for the operation ind: ImText0(ind) + "/" + ImText1(ind) +
// ".lzh" (of the panel model); "" when either is empty.
QString M000BakArchive(int ind);

}  // namespace vqm
