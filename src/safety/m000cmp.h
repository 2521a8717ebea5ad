#pragma once

#include <QString>

namespace vqm {

// Compacts each database of the list (paths, each followed by "|") in place, under the password
// its letter gives; the system and maintenance databases are left alone. Does nothing while
// intCancel is not 0. The first failure is logged, left in intMainteErr (never cleared here)
// and ends the work; the file that failed stays as it was.
void M000Cmp(int ind, const QString& list);

}  // namespace vqm
