#pragma once

// The set-up of the main window for the operation of the command line, once per process
// after the start-up has loaded the window and set its Lab0, Lab12 and Lab10.

#include <QString>

#include <functional>

namespace vqm {

// What the set-up's steps share: the command line's source, and the error code and message
// that its settings and database calls report into (one code for the whole set-up; a step's
// runtime error is logged with it and clears it).
struct M000FilWork {
  QString source;
  int err = 0;
  QString msg;
  // Handed from the panel step to the detail lists.
  QString autoValue;  // "Auto" as the standard revision read it
  bool backupConfigured = false;
  QString previousBackup;  // the backup archive before its name was rotated
  // Handed from the walk of the system settings to the detail lists.
  QString copyFolder;  // ends in "/"
  // The download lists: their paths, and whether both are open (slots 91 and 92) for the
  // detail lists to filter by.
  QString suppliedList;
  QString localList;
  bool listsOpen = false;
};

// Runs one statement of the set-up: a runtime error is written to the maintenance log
// ("ｴﾗｰ発生") with intMainteErr set from work.err, and the set-up goes on. When the record
// cannot be written the error goes on to the caller.
void m000filStep(M000FilWork& work, const std::function<void()>& body);

// The same record for an error the set-up met without a runtime error (a failed open that
// reported its number and message): intMainteErr takes the number.
void m000filError(M000FilWork& work, int number, const QString& message);

// The record's text of a database of the set-up that did not open: the open's number and
// text, and the file, which that text may not name (a wrong password).
QString m000filOpenFailure(int number, const QString& text, const QString& path);

// Fills the main window for its operation: grids prepared, work folders emptied, the run
// number taken from the maintenance log (which stays open in slot 19), the work settings of
// "Mainte" read (with their fall-backs after a failed read), the panel filled, the lists of
// the system settings and the download lists built, the detail list made, and the panel of
// the operation shown. A runtime error is written to the maintenance log and costs only the
// statement that raised it: the set-up goes on with the next; when that record cannot be
// written (no log table) the error is raised to the caller (text::RuntimeError), with
// intMainteErr already set. A maintenance log that does not open ends the set-up at once with
// an error that names it.
void M000Fil(const QString& source);

}  // namespace vqm
