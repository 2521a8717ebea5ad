#include "startup/dllupdate.h"

#include "startup/logs.h"
#include "startup/state.h"

#include "lha/lha.h"
#include "os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace vqm {
namespace {

const QString kArchive = QStringLiteral("DLLUpdate.lzh");

struct InstallError {
  QString message;
};

void fail(const QString& message) {
  g().boxes.beep();
  g().boxes.show(QStringLiteral("DLLの更新に失敗しました。") + QStringLiteral("\r\n") + message,
                 ui::vbOKOnly | ui::vbCritical, QStringLiteral("確認"));
}

// Moves one unpacked file over its installed namesake in a single rename.
void install(const QString& unpacked, const QString& target) {
  const QFileInfo old(target);
  if (old.exists() && !QFile::setPermissions(unpacked, old.permissions())) {
    throw InstallError{target};
  }
  std::error_code ec;
  std::filesystem::rename(QFile::encodeName(unpacked).toStdString(),
                          QFile::encodeName(target).toStdString(), ec);
  if (ec)
    throw InstallError{target + QStringLiteral(" (") + QString::fromStdString(ec.message()) +
                       QLatin1Char(')')};
}

void installAll(const QString& programFolder) {
  const QString archive = os::findExisting(programFolder + QLatin1Char('/') + kArchive);
  if (archive.isEmpty() || !QFileInfo(archive).isFile()) {
    throw InstallError{kArchive + QStringLiteral(" がありません。")};
  }
  lha::check(archive, lha::CheckLevel::Data);

  // Unpacked beside the installed files, so that each install is a rename on one file system;
  // the work folder of the runs (Temp) is left alone.
  const QString temp = os::resolvePath(programFolder + QStringLiteral("/TEMP"));
  if (!QDir().mkpath(temp)) throw InstallError{temp};
  QTemporaryDir staging(temp + QStringLiteral("/DLLUpdate-XXXXXX"));
  if (!staging.isValid()) throw InstallError{staging.errorString()};
  lha::extract(archive, staging.path());

  const QStringList names = QDir(staging.path()).entryList(QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    const QString target = os::resolvePath(programFolder + QLatin1Char('/') + name);
    install(staging.filePath(name), target);
    traceput(QStringLiteral(",[dllupdaterun]　") + target);
  }
}

}  // namespace

int dllupdaterun() {
  int result = 0;
  try {
    installAll(g().strAppPath);
  } catch (const InstallError& e) {
    fail(e.message);
    result = -1;
  } catch (const lha::Error& e) {
    fail(kArchive + QStringLiteral(": ") + e.message());
    result = -1;
  }
  if (g().frmProgress) g().frmProgress->hide();
  return result;
}

}  // namespace vqm
