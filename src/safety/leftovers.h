#pragma once

namespace vqm {

// Removes what runs of this installation left when they were killed: the temporaries of
// os/temporaries.h (db::Workspace::removeLeftovers) in every folder its runs write (the program
// folder and its work folders, the installation root of the download list, the link database's
// folder, the folders of the registered data files, and the backup, work, copy-to and restore
// folders of the operations' settings), and the lock file beside each registered data file that
// a killed process of ours left. Only while this run holds the installation (VQM.lock): no other
// run of it can be writing them then. Needs the system database open in slot 1. What cannot be
// removed stays for a later run.
void removeLeftovers();

}  // namespace vqm
