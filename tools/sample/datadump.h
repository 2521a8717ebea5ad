#pragma once

// What the data files of a sample installation hold, one line a row, so that two dumps taken
// before and after a run tell what the run changed: the tables, their rows added, changed and
// removed, and their update numbers.

#include "sample/layout.h"

#include <QString>
#include <QStringList>

namespace sample {

// Every table of every database file in the data folder, in file, table and key order:
//   file <TAB> table <TAB> "#" <TAB> the table's Description
//   file <TAB> table <TAB> its primary key's values <TAB> the row's other values
// Values are separated by "|": a day as yyyy-mm-dd, Null as "-". The file is named by its
// path below the data folder. A file that no password of the installation opens is one line
// "file <TAB> ! <TAB> the error".
QStringList dataDump(const Layout& layout);

// What changed between two such dumps, a line a table that changed: the file, the table, its
// update number before and after, and how many rows were added, changed and removed.
QStringList dataChanges(const QStringList& before, const QStringList& after);

}  // namespace sample
