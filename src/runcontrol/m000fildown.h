#pragma once

#include "runcontrol/m000fil.h"

namespace vqm {

// Looks for the supplied download list in the source folder, creates the local list when it is
// missing and opens both (slots 91 and 92) for the detail list. The download-list work builds
// it; until then it does nothing.
void m000fildown(M000FilWork& work);

}  // namespace vqm
