#include "update/mainte.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void Mainte(int& /*mode*/, int& /*sub*/) { g().intMainteErr = notBuilt(QStringLiteral("Mainte")); }

}  // namespace vqm
