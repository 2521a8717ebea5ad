#pragma once

namespace vqm {

// Checks the settings of the main window's operation and saves them for a later start; true
// when they passed and everything was saved. The run-control work builds it; until then it
// reports success.
bool M000Put();

}  // namespace vqm
