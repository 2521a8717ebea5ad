#pragma once

#include <QString>

namespace vqm {

// Compacts each database of the list (paths, each followed by "|"); does nothing while
// intCancel is not 0; a failure is left in intMainteErr. The compaction's own work builds it;
// until then a stand-in (startup/standins.h).
void M000Cmp(int ind, const QString& list);

}  // namespace vqm
