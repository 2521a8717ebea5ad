#include "safety/m000del.h"

#include "startup/state.h"

namespace vqm {

void m000del(const QString& list) {
  ProcessState& s = g();
  const int err = standIn(QStringLiteral("m000del"), list, s.intCancel == 0);
  if (err != 0) s.intMainteErr = err;
}

}  // namespace vqm
