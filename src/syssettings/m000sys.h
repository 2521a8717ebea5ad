#pragma once

// What a run asks of the system settings (the active unit-price data sets).

#include <QString>

namespace vqm {

// Before a deletion: result non-zero when the deletion would take every data set of one of
// the four unit-price kinds, or the file of another registered table, and the user did not
// answer Yes to both questions. An empty S000 gives 0; a cancelled run leaves result as it is.
// msg is not read.
void m000chksys(int& result, int spare, const QString& msg);

// After a unit-price revision: clears the initial-value flag L001 of the unit-price pattern
// rows of T230 in the user file (100000 <= L000 < 10000000), logging its start, its end and
// each failure (kind 2); a failure is left in intMainteErr.
void M000TanClr();

// After a standard revision, when Check7(1) is checked and enabled: points every registered
// table of the standard data file (T1xx, not the unit-price data sets) at the file of the same
// name in the copy-to folder ImText6(1). A row whose file is missing on either side is logged
// and left as it is. Closes S000 and the system database; a failure is left in intMainteErr.
// targets is not read.
void M000SysUpd(const QString& targets);

// After a unit-price revision: takes the data sets of the new yearly files into the system
// settings, in editions 3, 9, 15 and 18 all of them without a window (blnSysAuto), otherwise
// as the user chooses them in the settings window; logs its start, its end and a cancel. A
// failure is left in intMainteErr. Without a revision file in SS(ind), or with Check7(2)
// clear, it does nothing.
void M000Sys02(int ind);

}  // namespace vqm
