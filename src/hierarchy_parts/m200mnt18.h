#pragma once

#include "hierarchy_parts/m200kindorder.h"

#include <QString>
#include <QtGlobal>

namespace vqm {

// Data kind 18 "単価地区対応表": an added file's T130 rows from lastBook upward go into the
// target key by key, each with its T131 rows in place of the target's; a district file changes
// nothing. The arguments are those of m200mnt_17. Result 0, or -1 after a failure, which it has
// logged (M200Log); the first failure ends the call.
int m200mnt_18(const QString& fileName, int updSlot, int kind, const M200Slots& rsTwin,
               const M200Slots& rsSrc, const M200Slots& rsOther, const M200Slots& rsTarget,
               qint32& lastBook, const QString& otherFile, const QString& targetFile, int otherSlot,
               int targetSlot, int inttiku, int intmode);

}  // namespace vqm
