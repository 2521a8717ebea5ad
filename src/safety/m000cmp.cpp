#include "safety/m000cmp.h"

#include "startup/state.h"

namespace vqm {

void M000Cmp(int ind, const QString& list) {
  ProcessState& s = g();
  const int err = standIn(QStringLiteral("M000Cmp"), QString::number(ind) + QLatin1Char(',') + list,
                          s.intCancel == 0);
  if (err != 0) s.intMainteErr = err;
}

}  // namespace vqm
