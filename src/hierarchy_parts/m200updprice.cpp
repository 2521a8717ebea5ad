#include "hierarchy_parts/m200updprice.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

int M200UpdKiso(const QString& folder, const QString& fileName, int updSlot,
                const QString& targetFolder) {
  if (const auto& replaced = g().callees.M200UpdKiso) {
    return replaced(folder, fileName, updSlot, targetFolder);
  }
  notBuilt(QStringLiteral("M200UpdKiso"));
  return -1;
}

int M200UpdSonryo(const QString& folder, const QString& fileName, int updSlot,
                  const QString& targetFolder) {
  if (const auto& replaced = g().callees.M200UpdSonryo) {
    return replaced(folder, fileName, updSlot, targetFolder);
  }
  notBuilt(QStringLiteral("M200UpdSonryo"));
  return -1;
}

}  // namespace vqm
