/*
 * Writes the installation's settings into two stores. It first writes two machine-wide values
 * under SOFTWARE\<vendor>\VQ<suffix>\VQM with regsetvalue, and any failure is raised as Error
 * naming layout.systemConfig. After that it writes the per-application values with SaveSetting in
 * the sections Mainte, INI and Mainte.Shosai. Because the machine values come first, a store that
 * rejects them stops the function before any application setting is written.
 */
#include "sample/settings.h"

#include "sample/databases.h"
#include "sample/files.h"

#include <utility>
#include <vector>

namespace sample {

void writeSettings(const Layout& layout, const QString& regSuffix, int edition) {
  settings::Store store(layout.locations());
  // The application name serves twice: it is the first argument of every SaveSetting and a segment
  // of the machine key. For example, regSuffix "2" gives "VQ2" and the key
  // SOFTWARE\<vendor>\VQ2\VQM.
  const QString app = QStringLiteral("VQ") + regSuffix;
  const QString machine = QStringLiteral("SOFTWARE\\") + QString::fromUtf16(settings::kVendor) +
                          QLatin1Char('\\') + app + QStringLiteral("\\VQM");
  // The edition is stored as decimal text, so edition 5 is written as "5".
  if (!store.regsetvalue(settings::Root::LocalMachine, machine, QStringLiteral("ProKubu"),
                         QString::number(edition))) {
    throw Error(QStringLiteral("ProKubu: ") + layout.systemConfig);
  }
  // The estimating component's stand-in in the program folder.
  if (!store.regsetvalue(settings::Root::LocalMachine, machine, QStringLiteral("ComponentProgram"),
                         componentName())) {
    throw Error(QStringLiteral("ComponentProgram: ") + layout.systemConfig);
  }
  const QString temp = layout.appPath + QStringLiteral("/Temp");
  // The maintenance folders get sub-folder names appended directly, so they end in '/'.
  const QString mente = layout.menteDir + QLatin1Char('/');
  // The entries are written in this order. Mainte.LastNo is zero-padded to four digits, so a
  // kInstalledUpdate of 12 is written as "0012". Three directory keys share the slash-terminated
  // maintenance folder.
  const std::vector<std::pair<const char*, QString>> mainte = {
      {"Mainte.Dir", mente},
      {"Mainte.LastNo", QStringLiteral("%1").arg(kInstalledUpdate, 4, 10, QLatin1Char('0'))},
      {"Mainte.BackDir", layout.backDir},
      {"Temp.Dir", temp},
      {"NewB.Dir", mente},
      {"Tanka.BackDir", layout.backDir},
      {"Tiku.Dir", mente},
      {"Tiku.BackDir", layout.backDir},
      {"Backup.Dir", layout.backDir},
  };
  for (const auto& [key, value] : mainte) {
    store.SaveSetting(app, QStringLiteral("Mainte"), QLatin1String(key), value);
  }
  store.SaveSetting(app, QStringLiteral("INI"), QStringLiteral("入札履歴"),
                    layout.bidHistoryFile());
  store.SaveSetting(app, QStringLiteral("INI"), QStringLiteral("実行単価"),
                    layout.actualPriceFile());
  // Renzoku.Dir gets layout.menteDir without the trailing '/' that Mainte.Dir and the other
  // maintenance keys carry.
  store.SaveSetting(app, QStringLiteral("Mainte.Shosai"), QStringLiteral("Renzoku.Dir"),
                    layout.menteDir);
  // Each of the five prefixes gets three keys, fifteen values in all, for example "Sabun.BackDir",
  // "Sabun.TempDir" and "Sabun.CopyDir". CopyDir points at the data folder, not the maintenance
  // folder.
  for (const char* group : {"Sabun.", "HyoKai.", "TanKai.", "SysUpd.", "Tiku."}) {
    const QString prefix = QLatin1String(group);
    store.SaveSetting(app, QStringLiteral("Mainte.Shosai"), prefix + QStringLiteral("BackDir"),
                      layout.backDir);
    store.SaveSetting(app, QStringLiteral("Mainte.Shosai"), prefix + QStringLiteral("TempDir"),
                      temp);
    store.SaveSetting(app, QStringLiteral("Mainte.Shosai"), prefix + QStringLiteral("CopyDir"),
                      layout.dataDir);
  }
}

}  // namespace sample
