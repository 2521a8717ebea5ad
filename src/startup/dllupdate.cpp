#include "startup/dllupdate.h"

#include "common/logs.h"
#include "common/state.h"

#include "lha/lha.h"
#include "os/folder.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "os/place.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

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

// Moves one unpacked file over its installed namesake in a single rename, by descriptors: out
// of the staging folder as it was made, into the folder of the target as it was judged (a link
// at the target's name is replaced, never followed), whatever takes their places meanwhile.
void install(const os::StagingFolder& staging, const QString& name, const QString& target) {
  const os::WritePlace place(target, os::WritePlace::AtName::Never);
  if (!place.isOpen()) throw InstallError{place.failure(target)};
  const QByteArray unpacked = QFile::encodeName(name);
  const int fd =
      ::openat(staging.folder(), unpacked.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const auto failed = [&](int err) {
    return InstallError{target + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(err)) +
                        QLatin1Char(')')};
  };
  if (fd < 0) throw failed(errno);
  const auto closing = qScopeGuard([fd] { ::close(fd); });
  struct stat installed {};
  if (::fstatat(place.folder(), place.name().constData(), &installed, 0) == 0 &&
      ::fchmod(fd, installed.st_mode & 0777) != 0) {
    throw InstallError{target};
  }
  os::settleOwnership(fd, place);
  if (::renameat(staging.folder(), unpacked.constData(), place.folder(),
                 place.name().constData()) != 0) {
    throw failed(errno);
  }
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
  staging.settleOwnership();
  lha::extract(archive, staging.path());

  for (const QString& name : staging.fileNames()) {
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
    install(staging, name, target);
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
