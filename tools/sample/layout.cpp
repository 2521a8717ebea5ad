/*
 * Derives every path of a sample installation from one folder, made absolute in the constructor,
 * so all members and path methods agree. locations points the settings store at the user and the
 * machine-wide folders, each with the vendor folder name appended.
 */
#include "sample/layout.h"

#include "common/edition.h"

#include <QDir>

namespace sample {
namespace {

QString vendorFolder(const QString& base) {
  return base + QLatin1Char('/') + QString::fromUtf16(settings::kVendor);
}

}  // namespace

// Members are initialised in their declaration order, and each one here builds on members declared
// before it, such as root on dir and diffDir on menteDir. Reordering the struct's fields would
// build paths from empty strings.
Layout::Layout(const QString& folder, const QString& programFolder)
    : dir(QDir(folder).absolutePath()),
      root(dir + QStringLiteral("/VQ")),
      appPath(root + QLatin1Char('/') + programFolder),
      dataDir(root + QStringLiteral("/標準")),
      menteDir(root + QStringLiteral("/Mainte")),
      diffDir(menteDir + QStringLiteral("/差分")),
      backDir(menteDir + QStringLiteral("/Back")),
      home(dir + QStringLiteral("/home")),
      configHome(home + QStringLiteral("/.config")),
      dataHome(home + QStringLiteral("/.local/share")),
      commonAppData(dir + QStringLiteral("/ProgramData")),
      runtimeDir(home + QStringLiteral("/run")),
      systemConfig(dir + QStringLiteral("/config-system")),
      recordFile(dir + QStringLiteral("/programs.log")),
      envFile(dir + QStringLiteral("/env")) {}

QString Layout::suppliedList() const {
  // kProCode 123 padded to six digits gives 000123.mdb. localList uses the same name in the
  // installation root.
  return menteDir + QStringLiteral("/%1.mdb").arg(kProCode, 6, 10, QLatin1Char('0'));
}

QString Layout::localList() const {
  return root + QStringLiteral("/%1.mdb").arg(kProCode, 6, 10, QLatin1Char('0'));
}

QString Layout::baseFile(int year) const {
  // 2024 gives 2024年度基礎単価01.mdb in the data folder.
  return dataDir + QStringLiteral("/%1年度基礎単価01.mdb").arg(year);
}

QString Layout::rentalFile(int year) const {
  return dataDir + QStringLiteral("/%1年度損料単価01.mdb").arg(year);
}

QString Layout::editionDir(int edition) const {
  return commonAppData + QStringLiteral("/Morvanti/") + vqm::editionName(edition);
}

settings::Locations Layout::locations() const {
  return settings::Locations{vendorFolder(configHome), vendorFolder(systemConfig)};
}

}  // namespace sample
