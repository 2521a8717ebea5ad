#pragma once

namespace vqm {

// Refills the delete-list grid SS(32) with the files of the kind chosen in Combo(20) (its
// entry's list in strDelList), one per row, with one empty row after them. Errors are raised
// to the caller.
void M000DelLst();

}  // namespace vqm
