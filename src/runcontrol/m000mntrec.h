#pragma once

// The download checks on the two download lists, and the start and end times of a
// successful run in the local list. Folders end in "/"; a list's T000 names each file by
// its folder relative to the list (M014) and its name (M013), compared in lower case.
// Failures raise (db::DbError, text::RuntimeError) to the caller's error handling.

#include <QString>

namespace vqm {

// True when a file of fileFolder whose name matches pattern (wildcards, lower-cased) must
// be applied: the supplied list (open in database slot 91, at suppliedList) names it and the
// local list (open in slot 92) does not, or holds an older version of it, or one dated in the
// future. A named file whose length differs from the supplied size gives False for the whole
// call. Uses recordset slots 91 and 92 and leaves them empty.
bool M000VerChk(const QString& fileFolder, const QString& pattern, const QString& suppliedList);

// What M000VerChk decides, with the case it passes over told apart: a file that would be due
// but whose length differs from the supplied size (cut short, or still being fetched).
enum class Download { NotDue, Due, Incomplete };
Download M000DwnState(const QString& fileFolder, const QString& pattern,
                      const QString& suppliedList);

// True when the list at listPath names a file of fileFolder whose name matches pattern. Opens
// and closes the list itself; the slots stay as they were.
bool M000DwnChk(const QString& fileFolder, const QString& pattern, const QString& listPath);

// Writes the start and end of the run (datMainteTime; the end := now) into T001 of the local
// list of the plain six-digit name in the installation root, when a file of that name lies both
// in the command line's source folder and in the root; otherwise nothing.
void M000MntRec();

}  // namespace vqm
