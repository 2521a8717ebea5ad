#include "runcontrol/m000fils000.h"

namespace vqm {

void m000fils000(M000FilWork& /*work*/) {}

}  // namespace vqm
