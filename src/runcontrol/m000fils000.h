#pragma once

#include "runcontrol/m000fil.h"

namespace vqm {

// Walks the system settings (S000): the registered-table list, the installed standard and user
// files, the chosen unit-price data sets, the delete lists and the registered files of the
// その他 and backup grids. A row's failure is logged and the walk goes on.
void m000fils000(M000FilWork& work);

}  // namespace vqm
