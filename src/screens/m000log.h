#pragma once

// The maintenance-log page of the main window. The information screens' own work builds
// these; until then they are stand-ins (common/standins.h) that say so.

namespace vqm {

// Fills the log grid SS(99) with one run of the maintenance log: mode 0 the latest run, 30
// the run before the one shown, 31 the run after it.
void m000log(int mode);

// Deletes the maintenance-log records of a date range chosen in the window M012F.
void M000LogRange();

}  // namespace vqm
