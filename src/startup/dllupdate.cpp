#include "startup/dllupdate.h"

#include "common/logs.h"
#include "common/state.h"

#include "lha/lha.h"
#include "os/folder.h"
#include "os/ownership.h"
#include "os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>
#include <optional>
#include <system_error>

namespace vqm {
namespace {

const QString kArchive = QStringLiteral("DLLUpdate.lzh");

// What the suite's update batch copied into place, in its order: the program's libraries and
// helper programs, the PDF viewer into a folder of its own. Nothing else of the archive is
// installed, so that it can never replace the main program, a database, the settings or the
// passwords. Names match regardless of case, as the batch's copy matched them.
struct Installed {
  const char16_t* pattern;
  const char16_t* folder;  // below the program folder; empty: the program folder itself
};
constexpr Installed kInstalled[] = {
    {u"*.dll", u""},
    {u"m7.exe", u""},
    {u"n7*.exe", u""},
    {u"pw*.exe", u""},
    {u"hvclasses.c*.exe", u""},
    {u"HvClasses.Win.HV_KRPDFViewer.exe", u"KRPDFViewer"},
    {u"HvClasses.WPF*.exe", u""},
    {u"VQ_Halvern.exe", u""},
};

// The folder a file of the archive goes into; nullopt for a file the update does not install.
std::optional<QString> installFolder(const QString& name) {
  for (const Installed& i : kInstalled) {
    const QRegularExpression pattern(
        QRegularExpression::wildcardToRegularExpression(QString::fromUtf16(i.pattern)),
        QRegularExpression::CaseInsensitiveOption);
    if (pattern.match(name).hasMatch()) return QString::fromUtf16(i.folder);
  }
  return std::nullopt;
}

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
  if (QFileInfo::exists(target) && !os::setMode(unpacked, os::modeOf(target))) {
    throw InstallError{target};
  }
  os::settleOwnership(unpacked, target);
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
  if (!os::makeFolders(temp)) throw InstallError{temp};
  const os::StagingFolder staging(temp, os::Staging::DllUpdate);
  if (!staging.isValid()) throw InstallError{staging.errorString()};
  os::settleOwnership(staging.path());
  lha::extract(archive, staging.path());

  const QStringList names = QDir(staging.path()).entryList(QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    const std::optional<QString> folder = installFolder(name);
    if (!folder) {
      traceput(QStringLiteral(",[dllupdaterun]　対象外：") + name);
      continue;
    }
    QString into = programFolder;
    if (!folder->isEmpty()) {
      into = os::resolvePath(programFolder + QLatin1Char('/') + *folder);
      if (!os::makeFolders(into)) throw InstallError{into};
    }
    const QString target = os::resolvePath(into + QLatin1Char('/') + name);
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
