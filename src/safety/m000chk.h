#pragma once

// The checks before a run: the operation's settings and files, and the databases to back up.

#include <QString>

namespace vqm {

// Checks the settings and files of the main window's operation and hands back the target,
// backup and compaction lists (full paths, each followed by "|"). err is 0 when the run may
// start; otherwise the check has told the user itself. The checks' own work builds it; until
// then a stand-in (startup/standins.h) that fails the check.
void M000Chk(QString& targets, QString& backups, QString& compactions, int& err, int spare,
             QString& msg);

// Test-opens each database of the list, offering repair of a damaged one; err non-zero makes
// the caller skip the backup. The checks' own work builds it; until then a stand-in that
// fails.
void M000BakChk(const QString& list, int& err, int spare, QString& msg);

}  // namespace vqm
