#include "safety/m000chk.h"

#include "common/standins.h"

namespace vqm {

void M000BakChk(const QString& /*list*/, int& err, int /*spare*/, QString& /*msg*/) {
  err = notBuilt(QStringLiteral("M000BakChk"), true);
}

}  // namespace vqm
