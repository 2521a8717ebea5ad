#pragma once

// What a run asks of the system settings (the active unit-price data sets). The system
// settings' own work builds these; until then they are stand-ins (startup/standins.h).

#include <QString>

namespace vqm {

// Before a deletion: result non-zero when the user declined to delete files that the system
// settings use.
void m000chksys(int& result, int spare, const QString& msg);

// After a unit-price revision: clears the unit-price pattern rows of the user file; a failure
// is left in intMainteErr.
void M000TanClr();

// After a standard revision: re-points the system settings at the new standard data; a
// failure is left in intMainteErr.
void M000SysUpd(const QString& targets);

// After a unit-price revision: applies the system settings; a failure is left in
// intMainteErr.
void M000Sys02(int ind);

}  // namespace vqm
