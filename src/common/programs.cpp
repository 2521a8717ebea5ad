#include "common/programs.h"

#include "common/state.h"

#include "os/process.h"

namespace vqm {

QStringList suitePrograms() {
  return {QStringLiteral("VQ.EXE"), QStringLiteral("VqD.exe"), QStringLiteral("VQV.EXE"),
          QStringLiteral("TW.Halvern.EXE")};
}

bool startSuiteProgram(const QString& fileName, const QStringList& args) {
  qint64 pid = 0;
  return startSuiteProgram(fileName, args, pid);
}

bool startSuiteProgram(const QString& fileName, const QStringList& args, qint64& pid) {
  // The started program may open the databases this process has written.
  if (g().workspace && !g().workspace->isClosed()) g().workspace->commitAll();
  return os::startProgram(g().strAppPath, fileName, args, pid);
}

}  // namespace vqm
