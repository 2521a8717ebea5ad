#include "hierarchy_parts/m200mnt17.h"

#include "common/standins.h"

namespace vqm {

int m200mnt_17(const QString& /*fileName*/, int /*updSlot*/, int /*kind*/,
               const M200Slots& /*rsTwin*/, const M200Slots& /*rsSrc*/,
               const M200Slots& /*rsOther*/, const M200Slots& /*rsTarget*/, qint32& /*lastBook*/,
               const QString& /*otherFile*/, const QString& /*targetFile*/, int /*otherSlot*/,
               int /*targetSlot*/, int /*inttiku*/, int /*intmode*/) {
  return notBuilt(QStringLiteral("m200mnt_17"));
}

}  // namespace vqm
