#pragma once

// Putting an incoming file into a folder of the installation: the check that the folder is
// given at all, the copy of a file and the unpacking of an archive with its progress texts and
// failure record.

#include <QString>

namespace vqm {

// A destination folder that is not given would be wherever the process stands, or the root:
// raises the path-not-found error with destination.
void requireFolder(const QString& folder, const QString& destination);

// Copies the file over destination, which is replaced as a whole or not at all; a failure
// (after the box of hvFileSystemObject) raises the old runtime's error, naming destination.
void copyFileOver(const QString& source, const QString& destination);

// Unpacks every entry of archive into destination (a folder ending in "/"). A failure is
// recorded (kind mode, A010 subject, "ﾌｧｲﾙの解凍") and leaves -8 in intMainteErr; false then.
bool unpackArchive(int mode, const QString& archive, const QString& destination,
                   const QString& subject = QString());

}  // namespace vqm
