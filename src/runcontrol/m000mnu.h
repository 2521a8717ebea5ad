#pragma once

namespace vqm {

// A command of the grid popup on the grid of the page shown (the details page: the current
// operation's file grid; the log page: the log grid): mn0 and mn1 are the numbers in the
// tool's name (20 cut, 30 copy, 40 paste, 50 clear on the active cell through the clipboard;
// 200 insert rows, 210 delete rows, honouring a multi-row selection; 300/10 print). The
// empty last row of a file grid is never deleted.
void m000mnu(int mn0, int mn1);

}  // namespace vqm
