#include "safety/leftovers.h"

#include "common/download.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/state.h"
#include "common/sysdb.h"

#include "db/db.h"
#include "os/lock.h"
#include "text/error.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace vqm {
namespace {

const QString kTag = QStringLiteral(",[M000Sbn]　");

// The panel's kinds of text that hold a folder: backup, work, restore-to and copy-to.
constexpr int kFolderKinds[] = {0, 2, 3, 6};

QStringList foldersOfTheRuns(const QStringList& dataFiles) {
  ProcessState& s = g();
  QStringList folders = {s.strAppPath,
                         s.strAppPath + QStringLiteral("/Temp"),
                         s.strAppPath + QStringLiteral("/TEMP"),
                         s.strAppPath + QStringLiteral("/Mente"),
                         installationRoot(),
                         programParentFolder() + QStringLiteral("LINK"),
                         s.strLogDir};
  for (const QString& file : dataFiles) folders << QFileInfo(file).path();
  for (const int kind : kFolderKinds) {
    for (const auto& [ind, value] : s.panel.texts(kind)) folders << value.text().trimmed();
  }
  // A value that no check has made absolute names no place yet.
  QStringList places;
  for (const QString& folder : folders) {
    if (QDir::isAbsolutePath(folder)) places << QDir::cleanPath(folder);
  }
  places.removeDuplicates();
  return places;
}

}  // namespace

void removeLeftovers() {
  ProcessState& s = g();
  if (!s.workspace || s.strAppPath.isEmpty() || !s.instanceLock || !s.instanceLock->isLocked()) {
    return;
  }
  // What cannot be removed stays for a later run, which does not keep this one from the rest.
  const auto each = [](const std::function<void()>& sweep) {
    try {
      sweep();
    } catch (const text::RuntimeError& e) {
      traceput(kTag + QStringLiteral("前回の処理の残りを削除できません：") + e.description());
    }
  };
  QStringList dataFiles;
  each([&] { dataFiles = registeredDataFiles(); });
  for (const QString& folder : foldersOfTheRuns(dataFiles)) {
    each([&] {
      for (const QString& left : s.workspace->removeLeftovers(folder)) {
        traceput(kTag + QStringLiteral("前回の処理の残りを削除：") + left);
      }
    });
  }
  for (const QString& file : dataFiles) {
    each([&] {
      const QString lock = s.workspace->removeLeftLockFile(file);
      if (!lock.isEmpty()) traceput(kTag + QStringLiteral("前回の処理の残りを削除：") + lock);
    });
  }
}

}  // namespace vqm
