#include "startup/owner.h"

#include "common/edition.h"
#include "common/passwords.h"
#include "common/pathutil.h"
#include "common/programs.h"
#include "common/registry.h"
#include "common/sibling.h"
#include "common/state.h"
#include "common/sysdb.h"

#include "os/files.h"
#include "os/identity.h"
#include "os/paths.h"
#include "os/place.h"
#include "os/system.h"
#include "settings/file.h"
#include "settings/store.h"
#include "text/error.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace vqm {
namespace {

const QString kRefused = QStringLiteral("[確認] ");

// The editions whose folder of the maker's common data a run may use.
constexpr int kLastEdition = 19;

// The settings suffix of VQ.ini: it names the settings files and the log folder. A VQ.ini
// behind a link the rule does not follow, or one that is no file, gives none; the start
// refuses that file later anyway.
QString regSuffixOf(const QString& programFolder) {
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
  return suffix;
}

// A path as the run takes it: a relative one against the working folder, as the system
// resolves it, and also as the run's case-blind look-up finds it.
QStringList asTheRunFindsIt(const QString& path) {
  if (path.trimmed().isEmpty()) return {};
  const QString absolute = QDir::current().absoluteFilePath(path);
  const QString found = os::resolvePath(absolute);
  return found == absolute ? QStringList{absolute} : QStringList{absolute, found};
}

// The folders of "Mainte" and "Mainte.Shosai" that a run reads or writes: the maintenance
// folder (a resume's), the backup, escape and work folders, the delivery and district folders.
QStringList settingsFolders() {
  QStringList folders;
  for (const int item : {2, 4, 6, 7, 9, 10, 14, 15}) {
    folders << asTheRunFindsIt(storedItem(QStringLiteral("Mainte"), item));
  }
  QList<int> shosai = {1, 2};
  for (const int group : {1, 2, 3, 4, 6})
    shosai << group * 100 << group * 100 + 2 << group * 100 + 6;
  for (const int item : shosai) {
    folders << asTheRunFindsIt(storedItem(QStringLiteral("Mainte.Shosai"), item));
  }
  return folders;
}

// The data files the system database registers, and their folders. Read only where no one but the
// administrator can change that file: a file that someone else may change, or put a FIFO in
// the place of, makes the run theirs (or refused) whatever it names.
QStringList dataPlaces() {
  const QString sysDb = os::findExisting(g().strAppPath + QStringLiteral("/VQSYS.MDB"));
  if (sysDb.isEmpty() || !os::whoCanChange({sysDb}).none()) return {};
  QString password;
  try {
    const settings::SettingsFile file(passwordsFile(), settings::Protection::OwnerOnly);
    for (const auto& [key, value] : file.section(QStringLiteral("Passwords"))) {
      if (key == QLatin1String("S")) password = value;
    }
    QStringList folders;
    // A file another user owns in a folder of the administrator's is theirs to change too.
    for (const QString& file : registeredDataFilesAsTheyLie(sysDb, password)) {
      folders << asTheRunFindsIt(QFileInfo(file).path()) << asTheRunFindsIt(file);
    }
    return folders;
  } catch (const text::RuntimeError&) {
    // The run cannot open it either, and so reaches no data file.
    return {};
  }
}

// The files the run takes its values from, and the programs it may start.
QStringList valueFilesAndPrograms() {
  const QString app = g().strAppPath + QLatin1Char('/');
  const settings::Store& store = g().settingsStore;
  QStringList files = asTheRunFindsIt(app + QStringLiteral("VQ.ini"));
  files << asTheRunFindsIt(app + QStringLiteral("VQSYS.MDB")) << passwordsFile()
        << store.systemFile(regApp()) << store.userFile(regApp());
  for (const QString& program : suitePrograms()) files << asTheRunFindsIt(app + program);
  files << asTheRunFindsIt(componentProgram());
  return files;
}

QStringList commonDataFolders() {
  QStringList folders = {maintenanceFolderOf(regApp()) + QStringLiteral("/VQM")};
  const QString maker = os::commonAppDataFolder() + QStringLiteral("/Morvanti/");
  for (int edition = 0; edition <= kLastEdition; ++edition) {
    folders << maker + editionName(edition) + g().strRegSuffix;
  }
  folders << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/Trash");
  return folders;
}

QString twoUsers(const os::PlaceOwner& one, const os::PlaceOwner& other) {
  return kRefused +
         QStringLiteral(
             "インストール先に所有者の異なるフォルダーがあるため起動できません。 [%1] %2, [%3] %4")
             .arg(one.place, os::userName(one.uid), other.place, os::userName(other.uid));
}

QString groupOnly(const os::PlaceGroup& group) {
  return kRefused +
         QStringLiteral(
             "インストール先に複数のユーザーが変更できるフォルダーがあるため起動できません。 "
             "[%1] %2")
             .arg(group.place, group.everyone
                                   ? QStringLiteral("全ユーザー")
                                   : QStringLiteral("グループ ") + os::groupName(group.gid));
}

}  // namespace

QString maintenanceFolderOf(const QString& application) {
  return os::commonAppDataFolder() + QStringLiteral("/Morvanti/メンテナンス/") + application;
}

QStringList installationPlaces(const QString& programFolder, const QString& commandLine) {
  const ProcessStateAside naming;
  ProcessState& s = g();
  s.strAppPath = programFolder;
  s.strRegSuffix = regSuffixOf(programFolder);
  QStringList places = {programFolder, programParentFolder()};
  const QString line = commandLine.trimmed();
  if (line != QLatin1String("dllupdate") && line != QLatin1String("dllupdate_tw")) {
    places << asTheRunFindsIt(commandSourceFolder(line));
  }
  places << s.settingsStore.locations().systemDir << s.settingsStore.locations().userDir
         << valueFilesAndPrograms() << settingsFolders() << dataPlaces() << commonDataFolders();
  places.removeDuplicates();
  return places;
}

QString takeInstallationOwner(const QString& programFolder, const QString& commandLine) {
  if (::geteuid() != 0) return QString();
  const os::PlaceChangers changers =
      os::whoCanChange(installationPlaces(programFolder, commandLine));
  if (changers.none()) return QString();
  if (changers.users.size() > 1) return twoUsers(changers.users[0], changers.users[1]);
  if (changers.users.empty()) return groupOnly(changers.groups[0]);
  const os::PlaceOwner& owner = changers.users[0];
  // The run is the owner's whole: the per-user folders are those of the owner's login, and
  // they and what the owner's settings name are places of the run as well.
  if (os::takeLoginEnvironment(owner.uid)) {
    const os::PlaceChangers theirs =
        os::whoCanChange(installationPlaces(programFolder, commandLine));
    for (const os::PlaceOwner& other : theirs.users) {
      if (other.uid != owner.uid) return twoUsers(owner, other);
    }
  }
  QString why;
  if (!os::becomeOwner(owner, &why)) {
    return kRefused + QStringLiteral("所有者 %1 の権限に切り替えられないため起動できません。 (%2)")
                          .arg(os::userName(owner.uid), why);
  }
  return QString();
}

}  // namespace vqm
