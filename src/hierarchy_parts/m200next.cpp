#include "hierarchy_parts/m200next.h"

#include "hierarchy_parts/m200standin.h"

namespace vqm {

qint32 M200NextL001(int, qint32) { return m200StandIn(QStringLiteral("M200NextL001")); }

qint32 M200NextL003(int, qint32, qint32, qint32) {
  return m200StandIn(QStringLiteral("M200NextL003"));
}

qint32 M200NextAddL003(int, int, int, qint32, qint32, qint32) {
  return m200StandIn(QStringLiteral("M200NextAddL003"));
}

}  // namespace vqm
