#pragma once

namespace vqm {

// The browse dialog of browse button `index` (panel x 10 + field), or with -1 the file
// dialog of the details grid. The browse-dialog work builds it; until then it does nothing.
void m000dlg(int index);

}  // namespace vqm
