#include "syssettings/m000sys.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {
namespace {

void fails(const QString& routine) { g().intMainteErr = notBuilt(routine); }

}  // namespace

void m000chksys(int& result, int /*spare*/, const QString& /*msg*/) {
  result = notBuilt(QStringLiteral("m000chksys"), true);
}

void M000Sys02(int /*ind*/) { fails(QStringLiteral("M000Sys02")); }

}  // namespace vqm
