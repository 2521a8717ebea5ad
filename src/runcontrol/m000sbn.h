#pragma once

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

}  // namespace vqm
