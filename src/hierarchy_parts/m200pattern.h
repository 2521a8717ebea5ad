#pragma once

#include "hierarchy_parts/m200kindorder.h"

#include <QString>
#include <QtGlobal>

namespace vqm {

// Data kinds 31 "帳票パターン定義" and 32 "コード付替定義": the pattern text of the kind's
// header (position 0 of the slot groups) merged through the sibling component (Show_Innsatu),
// and the detail rows (position 1) of its codes copied, for a district file (inttiku -1: its
// rows flagged 代理店, the old district rows removed by the first file of the kind in the
// run) or an added file (inttiku 0: the rows of every extracted code replaced). The arguments
// are those of m200mnt_17; the work goes on the progress window's work sheet. It ends with one
// record of kind intmode. Result 0, or -1 after a failure; a failure also goes into
// intMainteErr (-10 for a component that failed; one that gave no answer leaves the target
// its text), except a district file without the kind's header, which only writes nothing.
int M200MntPattern(const QString& fileName, int updSlot, int kind, const M200Slots& rsTwin,
                   const M200Slots& rsSrc, const M200Slots& rsOther, const M200Slots& rsTarget,
                   qint32& lastBook, const QString& otherFile, const QString& targetFile,
                   int otherSlot, int targetSlot, int inttiku, int intmode);

}  // namespace vqm
