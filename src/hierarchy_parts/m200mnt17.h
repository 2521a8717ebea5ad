#pragma once

#include "hierarchy_parts/m200kindorder.h"

#include <QString>
#include <QtGlobal>

namespace vqm {

// Data kind 17 "発注者": the rows of its book and above in T130/T131, and the
// ordering-party tree. fileName is the update file's
// name, updSlot its database slot; the four groups are the call's recordset slots, lastBook
// its book; otherFile/targetFile and their slots the installed files. Each logs its own
// failures (M200Log). Result 0, or non-zero after a failure.
int m200mnt_17(const QString& fileName, int updSlot, int kind, const M200Slots& rsTwin,
               const M200Slots& rsSrc, const M200Slots& rsOther, const M200Slots& rsTarget,
               qint32& lastBook, const QString& otherFile, const QString& targetFile, int otherSlot,
               int targetSlot, int inttiku, int intmode);

}  // namespace vqm
