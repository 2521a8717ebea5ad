#pragma once

// The update of the suite's program files: the suite leaves DLLUpdate.lzh in the program
// folder and starts the tool with "dllupdate"; the tool installs the archive's files and
// restarts the main program.

namespace vqm {

// Installs the program files of DLLUpdate.lzh that the suite's update batch copied (the
// libraries and helper programs into the program folder, the PDF viewer into its folder
// "KRPDFViewer"), each file replaced atomically (a replaced file keeps its permissions); every
// other file of the archive is left out. The archive is checked whole and unpacked into a
// private folder first, so a missing, damaged or unsafe archive installs nothing. Closes the
// progress window at the end. 0 when the files were installed, -1 after a failure, which has
// been shown.
int dllupdaterun();

}  // namespace vqm
