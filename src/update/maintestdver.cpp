/*
 * Decides whether a standard revision may be applied over the installed standard data file, which
 * it opens in the scratch slot. The data version in I000 of row "基本_標準" of table data is compared
 * first. Only if that passes is each remaining table's Description update number compared with the
 * incoming table version, and the first table not below it refuses. A refusal is logged and clears
 * intMainteErr. A runtime error raised while opening or reading shows a critical box instead. The
 * SlotRelease object holds the scratch slot for the whole call.
 */
#include "update/maintestdver.h"

#include "common/slots.h"
#include "common/state.h"
#include "update/dataopen.h"

#include "db/db.h"
#include "text/convert.h"

#include <optional>

namespace vqm {
namespace {

// The attribute bits of the old engine's system objects.
constexpr qint64 kSystemObject = 0x80000002LL;

// Logs with kind 1 and status 0, with the table name or "DATA" as subject, then zeroes
// intMainteErr so a refusal leaves no error code set.
void refuse(const QString& subject, const QString& message) {
  logRecord(1, QString(), subject, QString(), QStringLiteral("VQ標準"), message, 0);
  g().intMainteErr = 0;
}

// Builds the "(installed >= incoming)" suffix of a refusal message, with the installed number
// formatted by text::cstr.
QString comparison(double installed, qint32 incoming) {
  return QLatin1Char('(') + text::cstr(installed) + QStringLiteral(" >= ") +
         QString::number(incoming) + QLatin1Char(')');
}

qint32 installedDataVersion() {
  openTable(slotScratch, QStringLiteral("data"));
  db::Recordset& rs = g().rsSlot[slotScratch];
  rs.seek(QStringLiteral("="), {QStringLiteral("基本_標準")});
  // A file without that row counts as data version 0, so any non-negative incoming data version
  // passes.
  if (rs.noMatch()) return 0;
  return snull(slotScratch, QStringLiteral("I000")).toInt();
}

// The update number at the start of a table's Description, when those characters are a number.
std::optional<double> updateNumber(const db::Database& d, const QString& table) {
  const QString description = QStringLiteral("Description");
  // A table without a Description has no number and is let through by tablesOlder.
  if (!d.hasProperty(table, QString(), description)) return std::nullopt;
  return text::parseNumber(d.property(table, QString(), description).toString().left(4));
}

// A table is skipped when either system-object bit is set or its name begins with "Data" or
// "Lock".
bool passedOver(const db::Database& d, const QString& table) {
  return (d.tableAttributes(table) & kSystemObject) != 0 ||
         table.startsWith(QLatin1String("Data")) || table.startsWith(QLatin1String("Lock"));
}

// The first table already at or above the incoming table version refuses the revision.
bool tablesOlder(qint32 tableVersion) {
  const db::Database& d = g().dbSlot[slotScratch];
  for (const QString& table : d.tableNames()) {
    if (passedOver(d, table)) continue;
    const std::optional<double> number = updateNumber(d, table);
    // Equal counts as already installed: a table numbered 15 refuses an incoming table version 15,
    // while one numbered 14.5 passes.
    if (!number || *number < tableVersion) continue;
    refuse(table, QStringLiteral("先の方が新しいﾃｰﾌﾞﾙﾊﾞｰｼﾞｮﾝなので標準改訂しない") +
                      comparison(*number, tableVersion));
    return false;
  }
  return true;
}

}  // namespace

bool maintestdver(const QString& stdFile, qint32 dataVersion, qint32 tableVersion) {
  const SlotRelease scratch(slotScratch);
  bool result = false;
  try {
    openByLetter(slotScratch, stdFile, QStringLiteral("B"));
    const qint32 installed = installedDataVersion();
    // The result turns true as soon as the data version has been read. A runtime error thrown
    // later, during the table scan, therefore returns true.
    result = true;
    // Equal data versions pass: installed 20 with incoming 20 goes on to the table check, while
    // incoming 19 is refused.
    if (dataVersion < installed) {
      refuse(QStringLiteral("DATA"),
             QStringLiteral("先の方が新しいDATAﾊﾞｰｼﾞｮﾝなので標準改訂しない") +
                 comparison(installed, dataVersion));
      return false;
    }
    result = tablesOlder(tableVersion);
  } catch (const text::RuntimeError& e) {
    // Whatever result was reached before the error is returned unchanged after the box.
    g().boxes.beep();
    g().boxes.show(QString::number(e.number()) + QLatin1Char(':') + e.description(),
                   ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
  }
  return result;
}

}  // namespace vqm
