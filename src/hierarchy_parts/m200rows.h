#pragma once

// Row helpers that the hierarchy maintenance's core and its parts share.

#include <QString>

namespace vqm {

// Sets every field of the current row of fromSlot on the pending row (AddNew or Edit) of
// toSlot, by name, Null included. A field the target table lacks raises the engine's 3265:
// the hierarchy copies take every field of an update table to exist in the installed one.
void m200CopyFields(int fromSlot, int toSlot);

// The district mark of the current row of a recordset slot: the value of "代理店" in its
// option list M900 (Null reads as empty).
QString m200DistrictMark(int rsslot);

// The 20-digit serial that follows `digits` (its leading decimal digits read as a number, none
// as 0), with leading zeros; "" when it would need a 21st digit. Serials of 20 digits exceed a
// 64-bit integer, so they are counted as text.
QString m200NextSerial20(const QString& digits);

}  // namespace vqm
