#pragma once

namespace vqm {

// Works on the user table open in slot 12 by the second character of each row's A000:
// mode -1 turns "@" into "0" (code conversion), -2 sets found to 1 when a "0" row exists
// (check), -3 deletes the "0" rows. Failures are logged and left in intMainteErr.
void maintehyokaihen(int code, int mode, int& found);

}  // namespace vqm
