#include "hierarchy_parts/m200code.h"

#include "hierarchy_parts/m200standin.h"

namespace vqm {

QString M200NextA000(int, qint32, const QString&) {
  m200StandIn(QStringLiteral("M200NextA000"));
  return QString();
}

}  // namespace vqm
