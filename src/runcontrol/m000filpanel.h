#pragma once

#include "runcontrol/m000fil.h"

#include <QString>

namespace vqm {

// Fills the settings panel of the operation from the work settings, takes the source folder
// into the operation's folder setting and proposes the next backup archive name.
void m000filpanel(M000FilWork& work);

// The next generation of a backup archive name: the two digits at its end counted up, back
// to 01 past `generations`; a name not ending in digits gets 01 appended. Blanks around the
// name go first.
QString rotatedBackupName(const QString& name, int generations);

}  // namespace vqm
