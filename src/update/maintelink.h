#pragma once

#include <QString>

namespace vqm {

// The companion files that a design-document file's table T030 links both ways: list :=
// their full paths, each followed by "|", each once, in the order of T030's Key00. A row
// (L000 a, L013 b, M014 f) counts when the file f of the companion folder (the file's folder,
// its name up to the first ".", "files/") holds a T030 row of L000 b and L013 a. f is taken
// by its last part only and a link is never followed, so that nothing outside the companion
// folder is opened. 0, or the number of the error that ended the walk (after an error box;
// list then holds what was confirmed so far). Uses slots 91 and 92 and leaves them empty.
qint32 maintelink(const QString& dataFile, QString& list);

}  // namespace vqm
