/*
 * Reports the build's version and a normalized major.minor.revision taken from the application's
 * version, or from the build's when the application set none.
 */
#include "common/version.h"

#include <QCoreApplication>
#include <QStringList>

namespace vqm {

QString buildVersion() { return QStringLiteral(VQM_VERSION); }

QString programVersion() {
  QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) version = buildVersion();
  const QStringList parts = version.split(QLatin1Char('.'));
  QStringList numbers;
  // Missing or non-numeric parts become 0 and extra parts are dropped; for example "2.05" gives
  // "2.5.0".
  for (int i = 0; i < 3; ++i) numbers << QString::number(i < parts.size() ? parts[i].toInt() : 0);
  return numbers.join(QLatin1Char('.'));
}

}  // namespace vqm
