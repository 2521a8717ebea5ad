#include "hierarchy_parts/m200mei.h"

#include "hierarchy_parts/m200standin.h"

namespace vqm {

int M200MntMei(int, const M200Slots&, const M200Slots&, const M200Slots&, const M200Slots&, qint32,
               int, int) {
  return m200StandIn(QStringLiteral("M200MntMei"));
}

}  // namespace vqm
