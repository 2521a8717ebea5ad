#include "runcontrol/m000dellst.h"

namespace vqm {

void M000DelLst() {}

}  // namespace vqm
