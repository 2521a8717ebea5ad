#pragma once

#include <QString>

namespace vqm {

// Replaces the whole content of the standard table open in slot 11 by the rows of the incoming
// table of the same name open in slot 20 (databasePath), when the incoming update number is
// newer and the update kinds meet; the target's Description becomes the incoming one. Slot 20
// is open again on the incoming table afterwards. Failures are logged (kind mode) and left in
// intMainteErr.
void maintetblcopy(int mode, int code, const QString& databasePath);

}  // namespace vqm
