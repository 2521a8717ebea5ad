#pragma once

#include "runcontrol/m000fil.h"

namespace vqm {

// Fills the file grid of the operation with what a run of it will process. The detail-list work
// builds it; until then it does nothing.
void m000fildetail(M000FilWork& work);

}  // namespace vqm
