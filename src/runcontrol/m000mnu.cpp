#include "runcontrol/m000mnu.h"

namespace vqm {

void m000mnu(int /*mn0*/, int /*mn1*/) {}

}  // namespace vqm
