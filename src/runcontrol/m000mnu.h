#pragma once

namespace vqm {

// A command of the grid popup: mn0 and mn1 are the numbers in the tool's name (20 cut, 30
// copy, 40 paste, 50 clear, 200 insert rows, 210 delete rows, 300/10 print). The grid-menu
// work builds it; until then it does nothing.
void m000mnu(int mn0, int mn1);

}  // namespace vqm
