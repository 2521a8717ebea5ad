#pragma once

namespace vqm {

// Applies an incoming table of code 30 or 31 by key: every incoming row overwrites the target
// row of its key or is added. Nothing is deleted.
void make06(int mode, int ind);

}  // namespace vqm
