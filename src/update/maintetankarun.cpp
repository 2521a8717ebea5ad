#include "update/maintephases.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void mainteTankaCheck(MainteRun& /*run*/) {
  g().intMainteErr = notBuilt(QStringLiteral("mainteTankaCheck"));
}
void mainteTankaApply(MainteRun& /*run*/) {
  g().intMainteErr = notBuilt(QStringLiteral("mainteTankaApply"));
}

}  // namespace vqm
