/*
 * Puts incoming files in place, and each step reports a failure its own way. The folder check and
 * the copy raise the runtime's file error, naming the destination. The unpacking instead returns
 * false after writing a failure record and leaving -8 in intMainteErr.
 */
#include "update/place.h"

#include "common/diskfull.h"
#include "common/files.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/state.h"
#include "update/dataopen.h"

#include "text/error.h"

namespace vqm {

void requireFolder(const QString& folder, const QString& destination) {
  // An empty folder and the bare root both count as not given; any other folder passes, and
  // whether it exists is not checked here.
  if (folder.isEmpty() || folder == QLatin1String("/")) {
    text::raiseFileError(text::kErrPathNotFound, destination);
  }
}

void copyFileOver(const QString& source, const QString& destination) {
  const int result = hvFileSystemObject(QStringLiteral("CopyFile"), source, destination);
  // The old copy stays whole after a failure: without this it would pass as the new one. The
  // record names the file, as the box did.
  if (result != 0) text::raiseFileError(result, destination);
}

bool unpackArchive(int mode, const QString& archive, const QString& destination,
                   const QString& subject) {
  if (Progress* p = progress()) {
    p->setProgressText(
        QStringLiteral("解凍中") + QLatin1Char('\r') + archive + QStringLiteral("→") + destination,
        QStringLiteral("解凍中(") + M000FsoFileName(archive) + QLatin1Char(')'));
  }
  constexpr QChar kQuote = u'"';
  // The command is "E", the quoted archive, the quoted destination and "-ncm"; the quotes keep
  // paths with spaces as one argument each.
  const QString command = QStringLiteral("E ") + kQuote + archive + kQuote + QLatin1Char(' ') +
                          kQuote + destination + kQuote + QStringLiteral(" -ncm");
  const int result = g().unlha.Unlha(command);
  // Any non-zero result of Unlha is a failure; that number goes into the failure text together
  // with the archive and destination.
  if (result == 0) return true;
  logRecord(static_cast<qint16>(mode), subject, QString(), QString(), QStringLiteral("ﾌｧｲﾙの解凍"),
            unpackFailure(
                archive + QStringLiteral("から") + destination + QStringLiteral("への解凍に失敗"),
                destination, result),
            1);
  g().intMainteErr = -8;
  return false;
}

}  // namespace vqm
