#pragma once

#include <QString>

namespace vqm {

// Proves that every database of the list (paths, each followed by "|") opens, reads whole
// and closes, before a backup. A damaged file is shown; on the user's word its original is set
// aside in the backup folder's quarantine archive VQBrake.lzh and it is salvaged table by
// table into a new file that replaces it. err is 1 when a damaged file remains (the caller
// then skips the backup, and the user has been told), else 0. msg receives the texts shown.
void M000BakChk(const QString& list, int& err, int spare, QString& msg);

}  // namespace vqm
