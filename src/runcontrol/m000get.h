#pragma once

namespace vqm {

// Loads what was last saved for the main window's operation: its work settings from
// "Mainte.Shosai" onto the panel (a failed read gives that item and every later one its
// fall-back) and the detail grid "Ss" + operation + "Shosai.DAT". True when no saved grid
// exists (the caller then builds the detail list), false when it was loaded or something
// failed (after a box).
bool m000get();

}  // namespace vqm
