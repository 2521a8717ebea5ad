#pragma once

#include <QString>

namespace vqm {

// Compacts each database of the list (paths, each followed by "|") in place, under the password
// its letter gives; the system and maintenance databases are left alone. Does nothing while
// intCancel is not 0. The first failure is logged, left in intMainteErr (never cleared here)
// and ends the work; the file that failed stays as it was.
void M000Cmp(int ind, const QString& list);

// Removes what compactions of this installation's registered data files left when their
// process was killed (the engine's temporary file, its journal, a lock file of a process that
// is gone), beside each file that nobody holds. Needs the system database open in slot 1.
void M000CmpLeftovers();

}  // namespace vqm
