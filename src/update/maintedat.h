#pragma once

#include <QString>

namespace vqm {

// Checks one incoming data file against the installed data before any of it is applied. Its
// class comes from the password that opens it (B standard, C user, D learning, E other, A
// design document) and from its marker row in table Data ("基礎_" adds 10, "損料_" 20); its
// data version is compared with the installed file of the same class (stdFile for the
// standard, userFile for the user class; the files of T330, T400 and T000 for the others) or,
// for user base-price and rental-price files, with the version this program supports.
//
// kind: the run's mode (0, 1, 2, 6), or mode + 100 for a database unpacked into workFolder.
// An older file needs a version-up: it is copied into workFolder (a copy there is replaced),
// copyPath names the copy and state := -1. A newer file is refused: err := -3 with the
// reason in message, intMainteErr := -3, intSkipFile := -1, state := 0. Equal versions pass
// with state unchanged. Other failures: err := -1 (not a data file, or the installed file is
// of another kind), -7 (the copy in the work folder failed, or no work folder), or the
// error number of the failed open or read. Every call first resets "Mainte.verflg" to "0".
// show is not used. Database and recordset slot 0 are empty on return.
void MainteDat(int kind, const QString& incoming, const QString& stdFile, const QString& userFile,
               const QString& workFolder, QString& copyPath, int& state, qint32& err, int show,
               QString& message);

}  // namespace vqm
