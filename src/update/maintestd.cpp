#include "update/maintephases.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void mainteStdCheck(MainteRun& /*run*/) {
  g().intMainteErr = notBuilt(QStringLiteral("mainteStdCheck"));
}
void mainteStdApply(MainteRun& /*run*/) {
  g().intMainteErr = notBuilt(QStringLiteral("mainteStdApply"));
}

}  // namespace vqm
