// The steps before a standard revision touches the data: the user rental-price table's cleanup
// and the deletion of the district agency rows.

#include "update/maintepre.h"

#include "appliers/conventions.h"
#include "common/edition.h"
#include "common/logs.h"
#include "common/progress.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "update/dataopen.h"
#include "update/maintediff.h"
#include "update/maintephases.h"
#include "update/mainterun.h"

#include "db/db.h"
#include "text/error.h"

namespace vqm {
namespace {

using diff::among;
using diff::stopped;

constexpr qint16 kKind = 1;
const QString kRequestSection = QStringLiteral("RJMainte");
const QString kRequestKey = QStringLiteral("Tiku");

// Opens the row's standard and user file; true when the user file is open.
bool openFiles(MainteRun& run, int row) {
  run.strPath = run.fileCell(1, row).trimmed();
  run.openDatabase(1);
  run.strPath = run.fileCell(2, row).trimmed();
  run.openDatabase(2);
  return run.status == 0 && run.dbSlots[2] > 0;
}

void closeFiles(MainteRun& run) {
  run.closeDatabase(1);
  run.closeDatabase(2);
}

// The table of a user table's code (characters 3 and 4) that a step works on, "" for none.
using TableOf = QString (*)(const QString& code);

QString rentalPriceTable(const QString& code) {
  return code == u"24" ? QStringLiteral("T224") : QString();
}

QString districtTable(const QString& code) {
  const bool district =
      among(code, {"14", "16", "24", "26", "27", "30", "31", "44", "46", "50", "51",
                   "52", "53", "54", "56", "64", "66", "76", "80", "81", "84", "86"});
  return district ? QStringLiteral("T2") + code : QString();
}

// Runs work on the tables of the open user file that tableOf names, each open in slot 12.
void eachUserTable(MainteRun& run, TableOf tableOf, void (*work)()) {
  for (const QString& name : g().dbSlot[slotUser].tableNames()) {
    if (stopped()) break;
    run.strTable = tableOf(name.mid(2, 2));
    if (run.strTable.isEmpty()) continue;
    run.openTable(2);
    if (run.rsSlots[2] <= 0) continue;
    work();
    run.closeTable(1);
    run.closeTable(2);
  }
}

void cleanupRentalPrices(MainteRun& run) {
  run.action = QStringLiteral("標準改訂前準備処理");
  run.writeRecord(0);
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    if (stopped()) break;
    if (openFiles(run, row)) eachUserTable(run, rentalPriceTable, maintepretbl);
    closeFiles(run);
  }
}

bool districtDeletionAsked() {
  return siblingEdition() && GetSetting(regApp(), kRequestSection, kRequestKey) == u"1";
}

void deleteDistrictRows(MainteRun& run) {
  run.status = 0;
  run.action = QStringLiteral("地区データの全削除(標準+地区 同時ﾒﾝﾃﾅﾝｽ実行時処理)");
  run.writeRecord(0);
  traceput(QStringLiteral(",[Mainte]　地区メンテナンス前に地区データの全削除"));
  const bool opened = openFiles(run, 1);
  if (opened) eachUserTable(run, districtTable, maintedairidel);
  closeFiles(run);
  // The request stands until it has been carried out, so that a failed deletion is made
  // again by the next revision rather than lost.
  if (!opened || stopped()) return;
  SaveSetting(regApp(), kRequestSection, kRequestKey, QStringLiteral("0"));
}

}  // namespace

void maintePreRevision(MainteRun& run) {
  diff::failing(run, [&run] {
    cleanupRentalPrices(run);
    if (districtDeletionAsked()) deleteDistrictRows(run);
  });
}

QString userTableProgress() {
  return QStringLiteral("更新中...\r") + slotFileName(slotUser) + QLatin1Char('[') +
         g().rsSlot[slotUser].name() + QLatin1Char(']');
}

void showUpdating(const QString& text) {
  if (Progress* p = progress()) p->setProgressText(text, QStringLiteral("更新中..."));
  g().events.doEvents();
}

void deleteUserRow() {
  int err = 0;
  QString msg;
  rsdelete(slotUser, err, false, msg);
  if (err != 0) throw text::RuntimeError(err, msg);
}

void preRevisionWork(const std::function<void()>& work, const std::function<QString()>& a000) {
  try {
    work();
  } catch (const text::RuntimeError& e) {
    g().intMainteErr = e.number() != 0 ? e.number() : -1;
    logRecord(kKind, QString(), QString(), a000(), QStringLiteral("ｴﾗｰ発生"),
              QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
                  e.description(),
              1);
  }
}

}  // namespace vqm
