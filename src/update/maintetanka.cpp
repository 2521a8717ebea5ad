#include "update/maintetanka.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void maintetanka(int& /*mode*/, int& /*row*/, QString& /*outPath*/) {
  g().intMainteErr = notBuilt(QStringLiteral("maintetanka"));
}

}  // namespace vqm
