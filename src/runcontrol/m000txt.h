#pragma once

#include <QString>

namespace vqm {

// Shows what a row of the current operation's file grid holds in the information window
// M001F (mode 0): the information text of an update or backup archive, or the table list of
// a data file, also one packed in an archive. Mode 1 lets the user pick tables of the data
// file in the column before `column`; picked receives their names, blank-separated ("" when
// the user cancelled). column and row -1 stand for the grid's active cell and are written
// back. Entries are extracted into a private folder inside the work folder, which goes
// afterwards. Failures are shown in a box; nothing reaches the caller.
void m000txt(int mode, QString& picked, qint32& column, qint32& row);

}  // namespace vqm
