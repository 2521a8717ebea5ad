#include "os/trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace os {

bool moveToTrash(const QString& path) {
  const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (home.isEmpty()) return false;
  const QString trash = home + QStringLiteral("/Trash");
  // The trash holds what the user threw away: only its owner may look inside.
  for (const QString& folder :
       {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
    if (QDir(folder).exists()) continue;
    if (!QDir().mkpath(folder)) return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QFile file(path);
  return file.moveToTrash();
}

}  // namespace os
