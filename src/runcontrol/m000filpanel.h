#pragma once

#include "runcontrol/m000fil.h"

namespace vqm {

// Fills the settings panel of the operation from the work settings, takes the source folder into
// the operation's folder setting and proposes the next backup archive name. The panel work
// builds it; until then it only chooses the first その他 option (operations 3, 5 and 7) and
// shows the starts-until-backup field (operation 4).
void m000filpanel(M000FilWork& work);

}  // namespace vqm
