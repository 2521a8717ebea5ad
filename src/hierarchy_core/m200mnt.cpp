#include "hierarchy_core/m200mnt.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

int M200Mnt(const QString& /*updateFile*/, QString& /*otherFile*/, QString& /*targetFile*/,
            QString& /*linkFile*/, int& intKindPos, int /*inttiku*/, int /*intmode*/) {
  intKindPos = 0;
  g().intMainteErr = notBuilt(QStringLiteral("M200Mnt"));
  return -1;
}

}  // namespace vqm
