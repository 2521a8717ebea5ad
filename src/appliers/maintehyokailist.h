#pragma once

#include <QString>

namespace vqm {

// Before a standard revision: appends to UpDate.Txt in the work folder the block of the table
// pair open in slots 11 (standard) and 12 (user twin), that is every user row that copies a
// standard row (a digit as its code's second character) and still has its twin, with the names
// of the fields in which it differs; for T254 and T264 also the block of their side table.
// A user twin that is not open gives an empty block. Failures are logged (kind 1) and left in
// intMainteErr.
void MainteHyoKaiList(const QString& workFolder);

}  // namespace vqm
