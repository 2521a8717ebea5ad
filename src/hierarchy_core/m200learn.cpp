#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void m200Learn(M200Call& call) {
  call.lngErr = -1;
  g().intMainteErr = notBuilt(QStringLiteral("m200Learn"));
}

}  // namespace vqm
