#pragma once

// The table lists of a differential archive in the differential update's file grid SS(0):
// one row per table the archive's data file brings, with the installed file and table it
// updates on the standard and on the user side.

#include <QString>

namespace vqm {

// Unpacks the data file of the archive folder + name (its first four characters + ".mdb")
// into the work folder and writes a row per table at row, which advances past each row
// (MaxRows follows it, so one empty row stays last); sets strAddKind when the archive brings
// unit-price tables or base prices. An archive that is not one, lacks its data file or does
// not unpack or open gives one row of M000LzhUnlisted. The work copy is deleted on every
// path; other failures are raised.
void M000LzhTbl(const QString& folder, const QString& name, int& row);

// An update archive that cannot be listed (damaged, cut short) stays in the grid: one row at
// row (which advances) with kUnlistedArchive and the reason where its tables would stand, so
// that a run fails on it instead of applying the updates after it; the maintenance log
// records it. One numbered at or below the applied update number is only recorded.
void M000LzhUnlisted(const QString& archive, const QString& reason, int& row);

// The rows of one base-price table (T110...): one per chosen base-price file that holds a
// table of that name, inserted from row on, or one row without installed file when none
// does. A chosen file that does not open gives, for a due archive, the one row of
// M000LzhUnlisted naming that file instead. row returns as the last row written.
void M000TblT110(const QString& archive, const QString& table, int& row);

// The row of one rental table (T120...) at row, with the chosen rental set of that table
// ID, if any.
void M000TblT120(const QString& archive, const QString& table, int row);

}  // namespace vqm
