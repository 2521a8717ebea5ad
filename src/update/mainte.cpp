#include "update/mainte.h"

#include "startup/standins.h"
#include "startup/state.h"

namespace vqm {

void Mainte(int& /*mode*/, int& /*sub*/) { g().intMainteErr = notBuilt(QStringLiteral("Mainte")); }

}  // namespace vqm
