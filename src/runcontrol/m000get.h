#pragma once

namespace vqm {

// Loads what was last saved for the main window's operation: the work settings and the
// detail grid "Ss" + operation + "Shosai.DAT". True when no saved grid exists (the caller
// then builds the detail list), false when it was loaded or the load failed (after a box).
// Until the settings work arrives only the grid is loaded.
bool m000get();

}  // namespace vqm
