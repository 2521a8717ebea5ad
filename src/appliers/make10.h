#pragma once

#include <QString>

namespace vqm {

// After a standard revision: carries the user rows that UpDate.Txt in the work folder lists for
// the table pair open in slots 12 (user table) and 11 or 20 (the revised standard rows: 11 when
// Check5(1) is ticked) into the revised data. A carried row takes the revised version's code
// with "@" as its second character, its dates and the values of the fields it did not differ
// in; later versions of the item get user copies that keep the user's listed values. For codes
// 54 and 64 the side rows of a carried row follow it or are dropped. The user table takes the
// standard's update number once a row was carried. Failures are logged (kind 1) and left in
// intMainteErr; a user table that is not open is left alone.
void make10(int ind, const QString& workFolder);

}  // namespace vqm
