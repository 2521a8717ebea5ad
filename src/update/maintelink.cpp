#include "update/maintelink.h"

#include "common/standins.h"

namespace vqm {

qint32 maintelink(const QString& /*dataFile*/, QString& list) {
  list.clear();
  return notBuilt(QStringLiteral("maintelink"));
}

}  // namespace vqm
