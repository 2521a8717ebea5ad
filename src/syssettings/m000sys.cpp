#include "syssettings/m000sys.h"

#include "startup/state.h"

namespace vqm {
namespace {

void reportInto(int err) {
  if (err != 0) g().intMainteErr = err;
}

}  // namespace

void m000chksys(int& result, int /*spare*/, const QString& /*msg*/) {
  result = standIn(QStringLiteral("m000chksys"), QString());
}

void M000TanClr() { reportInto(standIn(QStringLiteral("M000TanClr"), QString())); }

void M000SysUpd(const QString& targets) {
  reportInto(standIn(QStringLiteral("M000SysUpd"), targets));
}

void M000Sys02(int ind) { reportInto(standIn(QStringLiteral("M000Sys02"), QString::number(ind))); }

}  // namespace vqm
