#pragma once

namespace vqm {

// Refills the delete-list grid SS(32) with the names of the kind chosen in Combo(20). The
// deletion work builds it; until then it does nothing.
void M000DelLst();

}  // namespace vqm
