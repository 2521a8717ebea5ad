/*
 * Keys and table IDs are cut and built from the fixed positions of one Layout per tab, so both
 * kinds share the same routines. Setting rows are numbered by seeking S000 on Key00. A yearly file
 * uses a database slot and the recordset slot of the same number, opened and emptied together. The
 * settings grids' ticks are counted against the kind limits.
 */
#include "syssettings/datasets.h"

#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

#include <algorithm>

namespace vqm {
namespace {

// Positions count from 1. In "基礎_yyyymm_nnnnnnn_標準" the "_" is at 10 and "_標準" starts at 18. In
// "損料_yyyy_nnn_標準" they are at 8 and 12.
struct Layout {
  QString head;     // "基礎_" or "損料_"
  int separator;    // position (from 1) of the "_" between the number fields
  int suffix;       // position from which the key ends in "_標準"
  int firstLength;  // the number fields' lengths
  int secondLength;
  QString idPrefix;   // "T110_" or "T120_"
  QString titleKind;  // of the setting rows' titles
};

const Layout& layout(int tab) {
  static const Layout base{QStringLiteral("基礎_"),       10, 18, 6, 7, QStringLiteral("T110_"),
                           QStringLiteral("標準基礎単価")};
  static const Layout rental{QStringLiteral("損料_"),       8, 12, 4, 3, QStringLiteral("T120_"),
                             QStringLiteral("標準損料単価")};
  return tab == kBaseTab ? base : rental;
}

const QString kSuffix = QStringLiteral("_標準");

bool numbersOnly(const QString& field) {
  for (const QChar c : field) {
    // An empty field passes this loop; hasDataSetNumbers rejects short fields by their length
    // before calling it.
    if ((c < u'0' || c > u'9') && c != u'-' && c != u'.') return false;
  }
  return true;
}

// The width is a minimum: 7 gives "00007".
QString fiveDigits(int number) { return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')); }

int numberOfColumnValue(const ui::Sheet& sheet, int row) {
  return sheet.GetText(1, row).trimmed().toInt();
}

// Ticked rows of a settings grid, as the confirmation counts them.
int ticked(const ui::Sheet& sheet) {
  int count = 0;
  // A field that does not read as a number counts as 0, not as ticked.
  for (int row = 1; row <= sheet.MaxRows(); ++row) {
    if (numberOfColumnValue(sheet, row) == 1) ++count;
    // The nameless row is still counted if ticked, but no row below it is, whatever its tick.
    if (sheet.GetText(2, row).isEmpty()) break;
  }
  return count;
}

}  // namespace

bool isDataSetKey(const QString& key, int tab) {
  const Layout& l = layout(tab);
  // The suffix is compared with the whole rest of the key, so anything after "_標準" makes the key
  // fail.
  return key.left(3) == l.head && key.mid(l.separator - 1, 1) == QLatin1String("_") &&
         key.mid(l.suffix - 1) == kSuffix;
}

bool hasDataSetNumbers(const QString& key, int tab) {
  const Layout& l = layout(tab);
  // mid(3) starts just after the head and mid(separator) just after the "_". A short key yields
  // shorter fields, which the size checks reject.
  const QString first = key.mid(3, l.firstLength);
  const QString second = key.mid(l.separator, l.secondLength);
  return first.size() == l.firstLength && second.size() == l.secondLength && numbersOnly(first) &&
         numbersOnly(second);
}

QString keyMiddle(const QString& key, int tab) {
  const Layout& l = layout(tab);
  // suffix - 4 is the length from position 4 up to "_標準": 14 for base (yyyymm_nnnnnnn), 8 for
  // rental (yyyy_nnn).
  return key.mid(3, l.suffix - 4);
}

QString tableIdOfKey(const QString& key, int tab) {
  return tableIdOfMiddle(keyMiddle(key, tab), tab);
}

QString tableIdOfMiddle(const QString& middle, int tab) { return layout(tab).idPrefix + middle; }

QString keyOfTableId(const QString& tableId) {
  for (const int tab : {kBaseTab, kRentalTab}) {
    const Layout& l = layout(tab);
    // Both prefixes are five characters long, so mid(5) is the middle. It is not checked:
    // "T110_abc" gives "基礎_abc_標準".
    if (tableId.startsWith(l.idPrefix)) return l.head + tableId.mid(5) + kSuffix;
  }
  return QString();
}

bool offeredName(const QString& name, int tab, QString& shown) {
  shown = name;
  if (tab != kBaseTab) return true;
  if (name.endsWith(QStringLiteral("_基準"))) return false;
  // chop(3) drops the three characters of "_圧縮" at the end, once.
  if (name.endsWith(QStringLiteral("_圧縮"))) shown.chop(3);
  return true;
}

QString settingKey(int tab, int number) {
  // tab + 1 is the kind digit: tab 0 with number 7 gives "X11000007", tab 1 gives "X12000007".
  return QStringLiteral("X1") + QString::number(tab + 1) + QLatin1Char('0') + fiveDigits(number);
}

QString settingTitle(int tab, int number) { return layout(tab).titleKind + fiveDigits(number); }

int firstFreeSettingNumber(int tab, int from) {
  db::Recordset& rs = g().rsSlot[slotSys];
  // The caller's index is saved here and put back at the end, because the seeks need Key00.
  const QString index = rs.index();
  rs.setIndex(QStringLiteral("Key00"));
  int number = from;
  // Numbers rise one at a time from `from`. With 00001 and 00002 stored and from = 1, the result
  // is 3.
  for (;; ++number) {
    rs.seek(QStringLiteral("="), {settingKey(tab, number)});
    if (rs.noMatch()) break;
  }
  rs.setIndex(index);
  return number;
}

db::Recordset& openYearlyData(int slot, const QString& path) {
  ProcessState& s = g();
  // Without a workspace the engine's object-not-set error is raised before anything is opened.
  if (!s.workspace) db::raise(db::kErrObjectNotSet);
  s.dbSlot[slot] = s.workspace->openDatabase(path, false, true, dpwd(QStringLiteral("B")));
  db::Recordset& rs = s.rsSlot[slot];
  rs = s.dbSlot[slot].openRecordset(QStringLiteral("Data"));
  rs.setIndex(QStringLiteral("Key00"));
  return rs;
}

void closeYearlyData(int slot) {
  ProcessState& s = g();
  try {
    if (s.rsSlot[slot].isSet()) s.rsSlot[slot].close();
    // A runtime error at any step of this block, the close of Data included, skips the steps after
    // it.
    s.rsSlot[slot] = s.dbSlot[slot].openRecordset(QStringLiteral("Lock"));
    s.rsSlot[slot].setIndex(QStringLiteral("Key00"));
    s.rsSlot[slot].close();
  } catch (const text::RuntimeError&) {
    // A file without Lock was read all the same.
  }
  // The slots are emptied outside the try, so they end empty whether or not Lock could be touched.
  s.rsSlot[slot] = db::Recordset();
  if (s.dbSlot[slot].isSet()) s.dbSlot[slot].close();
  s.dbSlot[slot] = db::Database();
}

SettingGrids::SettingGrids() {
  for (ui::Sheet& sheet : SS) sheet.setMaxCols(3);
  for (ui::Sheet& sheet : SS0) sheet.setMaxCols(4);
}

bool settingsWithinLimits(const SettingGrids& grids, int& excessBase, int& excessRental) {
  // The excess is clamped at zero: 53 ticked base rows give 3, and 40 give 0.
  excessBase = std::max(0, ticked(grids.SS0[kBaseTab]) - kBaseLimit);
  excessRental = std::max(0, ticked(grids.SS0[kRentalTab]) - kRentalLimit);
  return excessBase == 0 && excessRental == 0;
}

}  // namespace vqm
