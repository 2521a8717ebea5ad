#include "safety/m000cmp.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void M000Cmp(int /*ind*/, const QString& /*list*/) {
  ProcessState& s = g();
  if (s.intCancel != 0) return;
  s.intMainteErr = notBuilt(QStringLiteral("M000Cmp"));
}

}  // namespace vqm
