#pragma once

#include "runcontrol/m000fil.h"

namespace vqm {

// Looks for the maker's download list in the source folder (the per-user list, else the
// edition's template); when there is one, sets blnDownDb, creates the local list in the
// installation root when it is missing and opens both (slots 91 and 92) for the detail list.
// A list that fails to open is logged with intMainteErr set; the detail list is then built
// without the lists.
void m000fildown(M000FilWork& work);

}  // namespace vqm
