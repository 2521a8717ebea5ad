#include "update/maintehyokaihen.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void maintehyokaihen(int /*code*/, int /*mode*/, int& found) {
  found = 0;
  g().intMainteErr = notBuilt(QStringLiteral("maintehyokaihen"));
}

}  // namespace vqm
