#include "common/diskfull.h"

namespace vqm {

QString diskFullText(const QString& what) {
  return what + QStringLiteral(" に書き込めません。ディスクの空き容量が不足しています。");
}

QString unpackFailure(const QString& text, const QString& folder, lha::ErrorKind kind) {
  if (kind != lha::ErrorKind::DiskFull) return text;
  return text + QLatin1Char(' ') +
         diskFullText(QStringLiteral("ﾌｫﾙﾀﾞ [") + folder + QLatin1Char(']'));
}

QString unpackFailure(const QString& text, const QString& folder, int unlhaResult) {
  // Unlha gives 1 + the kind of the error that stopped it.
  if (unlhaResult <= 0) return text;
  return unpackFailure(text, folder, static_cast<lha::ErrorKind>(unlhaResult - 1));
}

}  // namespace vqm
