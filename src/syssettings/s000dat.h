#pragma once

// The reader of one yearly standard unit-price file: lists the data sets it offers that are not
// chosen yet as candidates of the system settings.

#include "syssettings/datasets.h"

#include <QString>

namespace vqm {

// kind: 20 a base-price file, 30 a rental-price file (1, 21 and 31 read nothing; any other
// kind is warned of). The file is only read, and closed again before anything is asked.
//
// Every directory row of Data from the kind's first key on, while its key has the data-set
// layout, is read; a row whose data version is not the system's drops the whole file (older
// data: the user may start the version-up program VQV.EXE on the file; newer: a notice). Rows
// with bad number fields and base-price names ending "_基準" are passed over. Each offered data
// set not chosen yet is appended to grids.SS(tab) (name, table ID, path). Chosen means: in
// automatic mode a row of S000 (recordset slot 1) with this path and table ID; otherwise the
// table ID in column 3 of grids.SS0(tab), whatever the file.
//
// path is emptied when the file offered nothing (or could not be read); name and key receive
// the display name and key middle when it offered exactly one data set. A failure while adding
// a data set is raised to the caller after the file was closed.
void s000dat(SettingGrids& grids, int kind, bool automatic, QString& path, QString& name,
             QString& key);

}  // namespace vqm
