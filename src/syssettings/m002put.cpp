#include "common/standins.h"
#include "common/state.h"
#include "syssettings/m002.h"

namespace vqm {

void m002Put(const M002Screen&) { g().intMainteErr = notBuilt(QStringLiteral("m002Put")); }

}  // namespace vqm
