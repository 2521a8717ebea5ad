#include "update/maintestdver.h"

#include "common/standins.h"

namespace vqm {

bool maintestdver(const QString& /*stdFile*/, qint32 /*dataVersion*/, qint32 /*tableVersion*/) {
  notBuilt(QStringLiteral("maintestdver"));
  return false;
}

}  // namespace vqm
