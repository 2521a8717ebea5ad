#include "os/trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace os {

bool moveToTrash(const QString& path) {
  const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (home.isEmpty()) return false;
  const QString trash = home + QStringLiteral("/Trash");
  // The trash holds what the user threw away: only its owner may look inside. Qt tries new
  // names for ever while it cannot write the info file, so a trash this process may not write
  // (say one that a link leads out of the user's reach) takes nothing.
  for (const QString& folder :
       {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
    if (!QDir(folder).exists()) {
      if (!QDir().mkpath(folder)) return false;
      QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray name = QFile::encodeName(folder);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  }
  QFile file(path);
  return file.moveToTrash();
}

}  // namespace os
