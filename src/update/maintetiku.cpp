#include "update/maintephases.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void mainteTikuCheck(MainteRun& /*run*/) {
  g().intMainteErr = notBuilt(QStringLiteral("mainteTikuCheck"));
}
void mainteTikuApply(MainteRun& /*run*/) {
  g().intMainteErr = notBuilt(QStringLiteral("mainteTikuApply"));
}

}  // namespace vqm
