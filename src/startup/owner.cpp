#include "startup/owner.h"

#include "os/files.h"
#include "os/identity.h"
#include "os/paths.h"
#include "os/place.h"
#include "os/system.h"
#include "settings/store.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace vqm {
namespace {

const QString kRefused = QStringLiteral("[確認] ");

// The settings suffix of VQ.ini names the log folder. A VQ.ini behind a link the rule does not
// follow gives none; the start refuses that file later anyway.
QString applicationOf(const QString& programFolder) {
  QString suffix;
  const QString ini = os::findExisting(programFolder + QStringLiteral("/VQ.ini"));
  QString link;
  const QString real = ini.isEmpty() ? QString() : os::followedPath(ini, &link);
  QStringList lines;
  if (!real.isEmpty() && os::readCp932Lines(real, &lines)) {
    const QString key = QStringLiteral("レジストリ=");
    for (const QString& line : lines) {
      if (line.startsWith(key)) suffix = line.mid(key.size());
    }
  }
  return QStringLiteral("VQ") + suffix;
}

// The maintenance folder of the command line: what follows its first blank, where that is a
// folder (a resumed run gives a row number there).
QString commandFolder(const QString& commandLine) {
  const QString line = commandLine.trimmed();
  const qsizetype blank = line.indexOf(u' ');
  if (blank < 0) return QString();
  const QString rest = line.mid(blank + 1).trimmed();
  return QDir::isAbsolutePath(rest) ? rest : QString();
}

}  // namespace

QString maintenanceFolderOf(const QString& application) {
  return os::commonAppDataFolder() + QStringLiteral("/Morvanti/メンテナンス/") + application;
}

QStringList installationPlaces(const QString& programFolder, const QString& commandLine) {
  QStringList places = {programFolder, QFileInfo(programFolder).absolutePath()};
  const QString folder = commandFolder(commandLine);
  if (!folder.isEmpty()) places << folder;
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  places << settings::Locations::standard().userDir
         << maintenanceFolderOf(applicationOf(programFolder)) + QStringLiteral("/VQM")
         << data + QStringLiteral("/Trash");
  return places;
}

QString takeInstallationOwner(const QString& programFolder, const QString& commandLine) {
  if (::geteuid() != 0) return QString();
  const std::vector<os::PlaceOwner> owners =
      os::otherOwners(installationPlaces(programFolder, commandLine));
  if (owners.empty()) return QString();
  if (owners.size() > 1) {
    return kRefused + QStringLiteral(
                          "インストール先に所有者の異なるフォルダーがあるため起動できません。 "
                          "[%1] %2, [%3] %4")
                          .arg(owners[0].place, os::userName(owners[0].uid), owners[1].place,
                               os::userName(owners[1].uid));
  }
  QString why;
  if (!os::becomeOwner(owners[0], &why)) {
    return kRefused + QStringLiteral("所有者 %1 の権限に切り替えられないため起動できません。 (%2)")
                          .arg(os::userName(owners[0].uid), why);
  }
  return QString();
}

}  // namespace vqm
