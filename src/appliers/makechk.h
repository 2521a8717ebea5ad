#pragma once

#include <QtGlobal>

namespace vqm {

// The validity-period check of a dated row before an applier writes it: the start must not lie
// after the end, and no row of the same key in the target may overlap the period. Only reads;
// on a failure writes one record, sets intMainteErr and puts -20, -21 or the run-time error's
// number into result (a row that passes leaves result as it was).
void makechk(int mode, int ind, int targetSlot, int otherSlot, qint32& result);

}  // namespace vqm
