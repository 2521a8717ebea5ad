#pragma once

// The update of the suite's program files: the suite leaves DLLUpdate.lzh in the program
// folder and starts the tool with "dllupdate"; the tool installs the archive's files and
// restarts the main program.

namespace vqm {

// Installs every file of DLLUpdate.lzh into the program folder under its bare file name,
// each file replaced atomically (a replaced file keeps its permissions). The archive is
// checked whole and unpacked into a private folder first, so a missing, damaged or unsafe
// archive installs nothing. Closes the progress window at the end. 0 when the files were
// installed, -1 after a failure, which has been shown.
int dllupdaterun();

}  // namespace vqm
