#pragma once

#include <QString>

namespace vqm {

// The companion files that a data file's table T030 links both ways: list := their full
// paths, each followed by "|". 0, or the error number (list holds what was found so far).
// The update driver's own work builds it; until then a stand-in that finds nothing and fails.
qint32 maintelink(const QString& dataFile, QString& list);

}  // namespace vqm
