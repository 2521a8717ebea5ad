#include "safety/m000chk.h"

#include "common/standins.h"

namespace vqm {

void M000Chk(QString& targets, QString& backups, QString& compactions, int& err, int /*spare*/,
             QString& /*msg*/) {
  targets.clear();
  backups.clear();
  compactions.clear();
  err = notBuilt(QStringLiteral("M000Chk"), true);
}

}  // namespace vqm
