#include "screens/m000log.h"

#include "common/standins.h"

namespace vqm {

void m000log(int /*mode*/) { notBuilt(QStringLiteral("m000log"), true); }

void M000LogRange() { notBuilt(QStringLiteral("M000LogRange"), true); }

}  // namespace vqm
