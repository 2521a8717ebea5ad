#pragma once

#include "runcontrol/m000fil.h"

namespace vqm {

// Walks the system settings (S000): the registered-table list, the installed standard and user
// files, the chosen unit-price data sets, the delete lists and the registered files of the
// その他 and backup grids. The system-settings list work builds it; until then it does
// nothing.
void m000fils000(M000FilWork& work);

}  // namespace vqm
