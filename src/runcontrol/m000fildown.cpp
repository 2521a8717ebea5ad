#include "runcontrol/m000fildown.h"

namespace vqm {

void m000fildown(M000FilWork& /*work*/) {}

}  // namespace vqm
