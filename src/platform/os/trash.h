#pragma once

#include <QString>

namespace os {

// Moves a file to the user's freedesktop trash, whence it can be restored. The trash folders
// are made first: without them Qt would put the file into a trash in the working folder.
// False when the file could not be moved (it stays where it was).
bool moveToTrash(const QString& path);

}  // namespace os
