/*
 * Collects the stored setting rows of one tab by walking S000 on its Key00 index from the tab's
 * four-character key prefix, then looks up each row's display name in its yearly file. A row whose
 * name cannot be had is kept with the reason in problem and, for an engine error, its number.
 */
#include "syssettings/settingrows.h"

#include "syssettings/datasets.h"

#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "os/paths.h"

namespace vqm {
namespace {

// The data set's display name from the file's directory; problem says why there is none.
QString directoryName(const QString& path, const QString& tableId, QString& problem, int& error) {
  // A missing path or table ID is reported before the file's existence is tested, so a row lacking
  // both never reports a missing file.
  if (path.isEmpty() || tableId.isEmpty()) {
    problem = QStringLiteral("ﾌｧｲﾙ名またはﾃｰﾌﾞﾙIDがありません。");
    return QString();
  }
  if (!os::exists(path)) {
    problem = QStringLiteral("指定されたﾌｧｲﾙが存在しません。");
    return QString();
  }
  QString name;
  try {
    db::Recordset& rs = openYearlyData(slotStd, path);
    rs.seek(QStringLiteral("="), {keyOfTableId(tableId)});
    if (rs.noMatch()) {
      problem = QStringLiteral("ﾃﾞｰﾀがありません");
    } else {
      name = snull(slotStd, QStringLiteral("M000")).toString();
    }
  } catch (const text::RuntimeError& e) {
    problem = e.description();
    error = e.number();
  }
  // Reached after success and after a caught error alike, so slotStd is free again for the next
  // row's file.
  closeYearlyData(slotStd);
  return name;
}

}  // namespace

std::vector<StoredSetting> storedSettings(int tab) {
  const QString prefix = settingKey(tab, 0).left(4);
  db::Recordset& rs = g().rsSlot[slotSys];
  rs.setIndex(QStringLiteral("Key00"));
  std::vector<StoredSetting> rows;
  for (rs.seek(QStringLiteral(">="), {prefix}); !rs.noMatch() && !rs.eof(); rs.moveNext()) {
    const QString key = rs.value(QStringLiteral("A000")).toString();
    // The walk ends at the first key whose first four characters differ from the prefix even
    // ignoring case.
    if (key.left(4).compare(prefix, Qt::CaseInsensitive) != 0) break;
    // A key that matches the prefix only when case is ignored is passed over without ending the
    // walk.
    if (!key.startsWith(prefix)) continue;
    rows.push_back({key, snull(slotSys, QStringLiteral("A011")).toString(),
                    snull(slotSys, QStringLiteral("A012")).toString(), QString(), QString()});
  }
  // The files are read after the walk, so that S000 is not held positioned meanwhile.
  for (StoredSetting& row : rows) {
    row.name = directoryName(row.path, row.tableId, row.problem, row.error);
  }
  return rows;
}

}  // namespace vqm
