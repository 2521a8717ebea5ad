#include "safety/m000del.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void m000del(const QString& /*list*/) {
  ProcessState& s = g();
  if (s.intCancel != 0) return;
  s.intMainteErr = notBuilt(QStringLiteral("m000del"));
}

}  // namespace vqm
