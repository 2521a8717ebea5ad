#include "safety/m000chk.h"

#include "startup/state.h"

namespace vqm {

void M000Chk(QString& targets, QString& backups, QString& compactions, int& err, int /*spare*/,
             QString& /*msg*/) {
  const StandIns& stubs = g().stubs;
  err = standIn(QStringLiteral("M000Chk"), QString());
  targets = stubs.targets;
  backups = stubs.backups;
  compactions = stubs.compactions;
  // Nothing to work on: nothing to back up or compact either.
  if (targets.isEmpty()) {
    backups.clear();
    compactions.clear();
  }
}

void M000BakChk(const QString& list, int& err, int /*spare*/, QString& /*msg*/) {
  err = standIn(QStringLiteral("M000BakChk"), list);
}

}  // namespace vqm
