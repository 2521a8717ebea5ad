#include "update/maintetblcopy.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void maintetblcopy(int /*mode*/, int /*code*/, const QString& /*databasePath*/) {
  g().intMainteErr = notBuilt(QStringLiteral("maintetblcopy"));
}

}  // namespace vqm
