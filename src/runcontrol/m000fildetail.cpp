#include "runcontrol/m000fildetail.h"

namespace vqm {

void m000fildetail(M000FilWork& /*work*/) {}

}  // namespace vqm
