#include "common/diskfull.h"

#include "common/state.h"

#include "os/place.h"
#include "text/error.h"

namespace vqm {

QString diskFullText(const QString& what) {
  return what + QStringLiteral(" に書き込めません。ディスクの空き容量が不足しています。");
}

QString refusedWriteText(const QString& folder) {
  if (folder.isEmpty()) return QString();
  const QString place = os::refusedWritePlace(folder);
  return place.isEmpty() ? QString() : text::refusalText(place);
}

namespace {

// reason: the library's text of the error, which names the file and the system's reason.
QString unpackFailure(const QString& text, const QString& folder, lha::ErrorKind kind,
                      const QString& reason) {
  if (kind == lha::ErrorKind::DiskFull) {
    return text + QLatin1Char(' ') +
           diskFullText(QStringLiteral("ﾌｫﾙﾀﾞ [") + folder + QLatin1Char(']'));
  }
  const QString refused = refusedWriteText(folder);
  if (!refused.isEmpty()) return text + QLatin1Char(' ') + refused;
  return kind == lha::ErrorKind::Io && !reason.isEmpty() ? text + QLatin1Char(' ') + reason : text;
}

}  // namespace

QString unpackFailure(const QString& text, const QString& folder, const lha::Error& e) {
  return unpackFailure(text, folder, e.kind(), e.message());
}

QString unpackFailure(const QString& text, const QString& folder, int unlhaResult) {
  // Unlha gives 1 + the kind of the error that stopped it.
  if (unlhaResult <= 0) return text;
  return unpackFailure(text, folder, static_cast<lha::ErrorKind>(unlhaResult - 1),
                       g().unlha.lastError());
}

}  // namespace vqm
