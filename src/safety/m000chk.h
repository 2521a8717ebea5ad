#pragma once

// The checks before a run: the operation's settings and files.

#include <QString>

namespace vqm {

// Checks the settings and files of the main window's operation and hands back the target,
// backup and compaction lists (full paths, each followed by "|"). err is 0 when the run may
// start; otherwise the check has told the user itself (safety/runcheck.cpp). Once it passed, the
// folder and name fields it examined hold what it accepted (without blanks round them, a folder
// without a last "/"), so that no later step takes the text as typed.
void M000Chk(QString& targets, QString& backups, QString& compactions, int& err, int spare,
             QString& msg);

// Begins the table column of a differential update's row whose archive could not be listed;
// the reason follows. The check refuses such a row, naming the archive and the reason.
inline const QString kUnlistedArchive = QStringLiteral("適用不可:");

}  // namespace vqm
