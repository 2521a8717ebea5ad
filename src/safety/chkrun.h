#pragma once

// What the run-settings check carries from its folder checks into its file-grid check.

#include <QString>

namespace vqm {

struct CheckRun {
  int ind = 0;
  // The folders as they passed their checks, without a trailing "/"; "" when they did not.
  // restoreFolder is "|" when every file goes back to the folder it came from.
  QString backupFolder;
  QString workFolder;
  QString copyFolder;
  QString restoreFolder;
  QString archiveName;  // the backup archive's name as it passed, "" when it did not
  QString files;        // the operation's own paths, each followed by "|"
  QString backups;      // the escape backup's paths
  QString compactions;  // the paths compacted after an update
  QString msg;          // the collected explanation lines
};

// Walks the operation's file grid, adding its paths to the lists and a line for each problem.
void checkFileGrid(CheckRun& run);

// The line of a check of the operation's settings (codes 1 to 7) about subject.
QString settingsLine(int code, const QString& subject);

// A file or folder the user marked read-only, or that cannot be written.
bool isReadOnly(const QString& path);

}  // namespace vqm
