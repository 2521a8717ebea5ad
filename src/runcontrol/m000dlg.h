#pragma once

#include <QString>

namespace vqm {

// The browse dialog of browse button `index` (panel x 10 + field: 0 folder, 1 archive name,
// 2 work folder, 3 restore-to folder, 6 copy-to folder), or with -1 the file dialog of the
// details grid ("ﾌｧｲﾙ選択"), which writes the chosen files into the grid from its active
// cell down and lets the user pick tables of a data file. A step that fails is passed over.
void m000dlg(int index);

// Writes the blank-separated words into column wordCol of grid SS(ind), one a row from row
// on, with fileText beside each in column fileCol; a row after the first that already holds
// something gets a blank row inserted for its word.
void M000SsWords(const QString& fileText, const QString& words, int ind, qint32 fileCol,
                 qint32 wordCol, qint32 row);

}  // namespace vqm
