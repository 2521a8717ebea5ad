#pragma once

namespace vqm {

// Checks the settings of the main window's operation (Lab0) and saves them for a later start:
// the operation's fields in "Mainte.Shosai", its file grid in "Ss<code>Shosai.DAT" and, in
// editions 15 and 18, its status file "MainteCnt<code>.txt" for the progress window. True
// when they passed and everything was saved; false after the check's own message or after a
// box saying what could not be saved (items written before a failure stay written).
bool M000Put();

}  // namespace vqm
