#pragma once

#include <QString>

namespace vqm {

// True when a standard set of these data and table versions may be applied over the installed
// standard data file: its data version (I000 of row "基本_標準") is not above dataVersion and
// none of its tables carries an update number at or above tableVersion. A refusal is logged
// (kind 1, status 0) and leaves intMainteErr 0. A file that cannot be checked gives an error
// box and False (or the answer reached so far, once the data version has been compared).
bool maintestdver(const QString& stdFile, qint32 dataVersion, qint32 tableVersion);

}  // namespace vqm
