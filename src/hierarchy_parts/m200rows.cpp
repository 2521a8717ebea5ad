/*
 * Row helpers on the shared recordset slots: a by-name field copy, the district mark read from a
 * row's M900 option list, and the next value of a 20-digit text serial.
 */
#include "hierarchy_parts/m200rows.h"

#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"

namespace vqm {

void m200CopyFields(int fromSlot, int toSlot) {
  const db::Recordset& from = g().rsSlot[fromSlot];
  db::Recordset& to = g().rsSlot[toSlot];
  // Goes over the source's fields and sets each one, by name, on the target.
  for (int i = 0; i < from.fieldCount(); ++i) to.setValue(from.fieldDef(i).name, from.value(i));
}

QString m200DistrictMark(int rsslot) {
  QString mark;
  keyvalget(snull(rsslot, QStringLiteral("M900")).toString(), QStringLiteral("代理店"), mark);
  return mark;
}

QString m200NextSerial20(const QString& digits) {
  constexpr int kWidth = 20;
  qsizetype end = 0;
  while (end < digits.size() && digits.at(end).isDigit() && digits.at(end).unicode() < 128) ++end;
  QString serial = digits.left(end);
  while (serial.size() > 1 && serial.startsWith(QLatin1Char('0'))) serial.remove(0, 1);
  if (serial.isEmpty()) serial = QStringLiteral("0");
  // Add one from the last digit, carrying as far as it goes.
  qsizetype i = serial.size() - 1;
  for (; i >= 0 && serial.at(i) == QLatin1Char('9'); --i) serial[i] = QLatin1Char('0');
  if (i >= 0) {
    serial[i] = QChar(serial.at(i).unicode() + 1);
  } else {
    serial.prepend(QLatin1Char('1'));
  }
  // Twenty nines carry into a 21st digit, so the result is empty.
  if (serial.size() > kWidth) return QString();
  return serial.rightJustified(kWidth, QLatin1Char('0'));
}

}  // namespace vqm
