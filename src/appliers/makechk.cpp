#include "appliers/makechk.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void makechk(int /*mode*/, int /*ind*/, int /*targetSlot*/, int /*otherSlot*/, qint32& result) {
  result = notBuilt(QStringLiteral("makechk"));
  g().intMainteErr = result;
}

}  // namespace vqm
