#pragma once

#include "runcontrol/m000fil.h"

#include <QString>

namespace ui {
class Sheet;
}

namespace vqm {

// The file grids the set-up's lists write into.
using FileGrid = ui::Sheet;

// File grid i of the main window, laid out by the window's preparation (m000lod).
FileGrid& fileGrid(int i);

// Writes path into column 1 of the grid's last row and adds a new empty last row.
void appendFileRow(FileGrid& grid, const QString& path);

// Fills the file grid of the operation with what a run of it will process: update archives
// and data files found by name in the maintenance folders (with the download lists open,
// only those still due), the installed standard and user files beside them, and for the
// other operations the files to back up, restore or delete.
void m000fildetail(M000FilWork& work);

}  // namespace vqm
