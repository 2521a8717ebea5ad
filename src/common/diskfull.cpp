#include "common/diskfull.h"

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

QString unpackFailure(const QString& text, const QString& folder, lha::ErrorKind kind) {
  if (kind == lha::ErrorKind::DiskFull) {
    return text + QLatin1Char(' ') +
           diskFullText(QStringLiteral("ﾌｫﾙﾀﾞ [") + folder + QLatin1Char(']'));
  }
  const QString refused = refusedWriteText(folder);
  return refused.isEmpty() ? text : text + QLatin1Char(' ') + refused;
}

QString unpackFailure(const QString& text, const QString& folder, int unlhaResult) {
  // Unlha gives 1 + the kind of the error that stopped it.
  if (unlhaResult <= 0) return text;
  return unpackFailure(text, folder, static_cast<lha::ErrorKind>(unlhaResult - 1));
}

}  // namespace vqm
