#pragma once

#include <QString>

namespace vqm {

// Carries out the operation of the main window from the settings check to its end message:
// run markers, escape backup, update, system settings, compaction, the restore of the escape
// backup after a failure or cancel, the start and end records, the end message and the lock
// row "Maintenance"; it unloads the progress window at its end. Everything it needs stands in
// the main window's panel model (common/panel.h), the settings and the run state, and it
// reaches the routines of the subsystems through the table of callees (runcontrol/callees.h);
// everything it reports goes to the maintenance log, the settings, the run state and the end
// message.
void M000Sbn();

// Nobody sees the log page without a screen: whoever started the run reads on the terminal why
// it failed, each failure record of the run (g().Lab8) as one line of the log page's cells;
// printFailure gives a failure that no record holds.
void printFailures();
void printFailure(const QString& line);

}  // namespace vqm
