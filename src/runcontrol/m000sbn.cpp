#include "runcontrol/m000sbn.h"

#include "runcontrol/q000f.h"
#include "startup/state.h"

namespace vqm {

void M000Sbn() {
  g().events.doEvents();
  if (ProgressWindow* window = progressWindow()) window->unload();
}

}  // namespace vqm
