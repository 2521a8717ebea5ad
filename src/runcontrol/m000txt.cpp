#include "runcontrol/m000txt.h"

#include "common/standins.h"

namespace vqm {

void m000txt(int /*mode*/, QString& /*picked*/, qint32& /*column*/, qint32& /*row*/) {
  notBuilt(QStringLiteral("m000txt"), true);
}

}  // namespace vqm
