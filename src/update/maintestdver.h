#pragma once

#include <QString>

namespace vqm {

// True when a standard set of these data and table versions may be applied over the installed
// standard data file: neither its data version nor any of its tables is newer. A refusal is
// logged and leaves intMainteErr 0. The update driver's own work builds it; until then a
// stand-in that refuses every set.
bool maintestdver(const QString& stdFile, qint32 dataVersion, qint32 tableVersion);

}  // namespace vqm
