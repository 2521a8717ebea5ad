#include "common/programs.h"

#include "common/state.h"

#include "os/process.h"

namespace vqm {

bool startSuiteProgram(const QString& fileName, const QStringList& args) {
  // The started program may open the databases this process has written.
  if (g().workspace && !g().workspace->isClosed()) g().workspace->commitAll();
  return os::startProgram(g().strAppPath, fileName, args);
}

}  // namespace vqm
