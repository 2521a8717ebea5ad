#pragma once

namespace vqm {

// Mouse-up of the main window's buttons VSEBtn(Index) (see VseButton for the arguments):
// run (or, in the settings mode, save the settings), exit, the details and log pages, the
// Explorer on the installation root and the file dialog of the details grid.
void VSEBtn_MouseUp(int Index, int Button, int Shift, int X, int Y);

}  // namespace vqm
