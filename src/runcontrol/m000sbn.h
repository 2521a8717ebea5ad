#pragma once

namespace vqm {

// Carries out the operation of the main window from the settings check to its end message,
// and unloads the progress window at its end. The run-control work builds it; until then it
// only yields once and ends the run.
void M000Sbn();

}  // namespace vqm
