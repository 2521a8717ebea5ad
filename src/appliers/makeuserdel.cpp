#include "appliers/makeuserdel.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void makeuserdel(int /*mode*/, qint32 /*itemNumber*/, const QString& /*itemCode*/,
                 const QString& /*targetCode*/, int /*namesOnly*/, int /*removal*/,
                 const QString& /*incomingDescription*/) {
  g().intMainteErr = notBuilt(QStringLiteral("makeuserdel"));
}

}  // namespace vqm
