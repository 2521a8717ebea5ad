/*
 * Reports whether a name, looked up case-insensitively, leads to a regular file.
 */
#include "startup/files.h"

#include "os/paths.h"

#include <QFileInfo>

namespace vqm {

bool fsofileexist(const QString& path) {
  const QString found = os::findExisting(path);
  return !found.isEmpty() && QFileInfo(found).isFile();
}

}  // namespace vqm
