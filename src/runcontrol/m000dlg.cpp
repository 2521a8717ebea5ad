#include "runcontrol/m000dlg.h"

namespace vqm {

void m000dlg(int /*index*/) {}

}  // namespace vqm
