#pragma once

namespace vqm {

// Mouse-up of the main window's buttons VSEBtn(Index) (see VseButton for the arguments):
// run, exit, the details and log pages, the Explorer, the file dialog, the information
// viewer and the log pages. The buttons work builds it; until then exit unloads the window
// (releasing the lock in start modes 0 and 4 and for operation 4) and the page buttons switch
// pages, while the other buttons do nothing.
void VSEBtn_MouseUp(int Index, int Button, int Shift, int X, int Y);

}  // namespace vqm
