#pragma once

// Small readers of slots and rows for the general applier's steps.

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace vqm::make00detail {

QString textOrEmpty(const QVariant& v);
// The table of a recordset slot and the path of a database slot; "" when not open.
QString tableOf(int rsslot);
QString pathOf(int dbslot);
// 2099-12-31, the last day a version can end on.
QVariant lastDay();
// The day serial of a date field of the current row; Null reads as today.
double dayOrToday(int rsslot, const QString& field);
// A date field of the current row as "yyyy/mm/dd" (Null: today); "" when it cannot be read.
QString dayTextOf(int rsslot, const QString& field);
// Two fields as the null-safe reader sees them (Null as its type's default) are equal.
bool sameRead(int slotA, int slotB, const QString& field);
// A record of the maintenance log; a log that cannot be written is left to the text log.
void logRecord(int mode, const QString& a010, const QString& a011, const QString& a012,
               const QString& title, const QString& message, int status);

}  // namespace vqm::make00detail

namespace db {
class Recordset;
}

namespace vqm::make00detail {

// Sets the index unless it is already the current one: every step seeks after choosing its
// index, and choosing it again would only cost a new statement.
void useIndex(db::Recordset& rs, const QString& name);

}  // namespace vqm::make00detail
