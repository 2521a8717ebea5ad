#include "runcontrol/m000put.h"

namespace vqm {

bool M000Put() { return true; }

}  // namespace vqm
