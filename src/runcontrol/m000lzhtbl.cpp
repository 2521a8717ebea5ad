#include "runcontrol/m000lzhtbl.h"

#include "common/standins.h"

namespace vqm {

void M000TblT110(const QString& /*archive*/, const QString& /*tableId*/, qint32& /*row*/) {
  notBuilt(QStringLiteral("M000TblT110"), true);
}

void M000TblT120(const QString& /*archive*/, const QString& /*tableId*/, qint32 /*row*/) {
  notBuilt(QStringLiteral("M000TblT120"), true);
}

}  // namespace vqm
