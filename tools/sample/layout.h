#pragma once

// Where a sample installation puts everything, all below one folder DIR:
//
//   DIR/VQ/            installation root (the download list of this installation)
//   DIR/VQ/Sys/        program folder: VQ.ini, VQSYS.MDB, Vqm.Mdb, passwords.conf, the stand-ins
//   DIR/VQ/LINK/       the link database VQLINK.MDB
//   DIR/VQ/標準/       data folder: vq標準.mdb, vqﾕｰｻﾞｰ.mdb, the learning, other and
//                      design-document files, the chosen unit-price data sets, the two data
//                      files of the settings "入札履歴" and "実行単価"
//   DIR/VQ/Mainte/     maintenance source folder: the maker's download list, 差分/ (0012.lzh
//                      applied, 0013.lzh due, SYS0014.lzh), applied and new system archives,
//                      yearly unit-price files, vq/標準/vq標準.lzh, 追加/00/, 地区/
//   DIR/home/          the user's folders (settings, application data, runtime folder)
//   DIR/config-system/ machine-wide settings
//   DIR/programs.log   what the stand-ins of the suite's programs were called with
//   DIR/env            the environment the tool runs with (sh syntax)
//   DIR/versionup.fail when there, the version-up program's stand-in never reports finished

#include "settings/store.h"

#include <QString>

namespace sample {

struct Layout {
  // The suite names its program folder "Sys"; an installation may name it otherwise.
  explicit Layout(const QString& dir, const QString& programFolder = QStringLiteral("Sys"));

  QString dir;
  QString root;           // installation root: the program folder's parent
  QString appPath;        // program folder (strAppPath)
  QString dataDir;        // the suite's data folder
  QString menteDir;       // maintenance source folder (the command line's folder, "Mainte.Dir")
  QString diffDir;        // differential archives in the source folder
  QString backDir;        // escape backups
  QString home;           // stands for the user's home folder
  QString configHome;     // XDG_CONFIG_HOME
  QString dataHome;       // XDG_DATA_HOME
  QString commonAppData;  // VQM_COMMON_APPDATA
  QString runtimeDir;     // XDG_RUNTIME_DIR
  QString systemConfig;   // VQM_SYSTEM_CONFIG
  QString recordFile;     // programs.log
  QString envFile;

  QString versionUpFailMark() const { return dir + QStringLiteral("/versionup.fail"); }

  QString vqIni() const { return appPath + QStringLiteral("/VQ.ini"); }
  QString sysDb() const { return appPath + QStringLiteral("/VQSYS.MDB"); }
  QString workgroupFile() const { return appPath + QStringLiteral("/VQSYS.MDW"); }
  QString logDb() const { return appPath + QStringLiteral("/Vqm.Mdb"); }
  QString passwordsFile() const { return appPath + QStringLiteral("/passwords.conf"); }
  QString stdFile() const { return dataDir + QStringLiteral("/vq標準.mdb"); }
  QString userFile() const { return dataDir + QStringLiteral("/vqﾕｰｻﾞｰ.mdb"); }
  QString diffArchive() const { return diffDir + QStringLiteral("/0013.lzh"); }
  QString appliedArchive() const { return diffDir + QStringLiteral("/0012.lzh"); }
  QString systemArchive() const { return diffDir + QStringLiteral("/SYS0014.lzh"); }
  QString linkDb() const { return root + QStringLiteral("/LINK/VQLINK.MDB"); }
  QString learnFile() const { return dataDir + QStringLiteral("/vq学習.mdb"); }
  QString otherFile() const { return dataDir + QStringLiteral("/vqその他.mdb"); }
  QString designFile() const { return dataDir + QStringLiteral("/vq設計書.mdb"); }
  // The chosen unit-price data sets: base prices of two fiscal years, rental prices, and the
  // user's own base and rental prices.
  QString baseFile(int year) const;
  QString rentalFile(int year) const;
  QString userBaseFile() const { return dataDir + QStringLiteral("/ﾕｰｻﾞｰ基礎単価01.mdb"); }
  QString userRentalFile() const { return dataDir + QStringLiteral("/ﾕｰｻﾞｰ損料単価01.mdb"); }
  // The data files of the settings "入札履歴" and "実行単価" (INI items 3 and 4).
  QString bidHistoryFile() const { return dataDir + QStringLiteral("/入札履歴.mdb"); }
  QString actualPriceFile() const { return dataDir + QStringLiteral("/実行単価.mdb"); }
  // The sources of the standard revision, the additions and the district data.
  QString standardSetDir() const { return menteDir + QStringLiteral("/vq/標準"); }
  QString addedDir() const { return menteDir + QStringLiteral("/追加/00"); }
  QString districtDir() const { return menteDir + QStringLiteral("/地区"); }
  // The maker's download list beside the update files, and this installation's own list.
  QString suppliedList() const;
  QString localList() const;
  // The edition folder strPDPath + strOEMName below the common application data, as the tool
  // names it for the edition (the sample has no settings suffix).
  QString editionDir(int edition) const;

  // The settings store as the tool sees it with the environment of envFile.
  settings::Locations locations() const;
};

// The user number of the sample (VQ.ini "プログラム"); it names both download lists.
inline constexpr int kProCode = 123;

}  // namespace sample
