#include "update/mainte.h"

#include "startup/state.h"

namespace vqm {

void Mainte(int& mode, int& sub) {
  ProcessState& s = g();
  const int err = standIn(QStringLiteral("Mainte"),
                          QString::number(mode) + QLatin1Char(',') + QString::number(sub));
  if (err != 0) s.intMainteErr = err;
  if (mode == 1 && sub == -2 && s.stubs.deleteUserData) sub = -10;
}

}  // namespace vqm
