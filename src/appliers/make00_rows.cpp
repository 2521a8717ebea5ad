/*
 * Reads and compares values of the process-wide recordset and database slots for the general
 * applier, and writes its maintenance-log records. Null values read the same way everywhere: a
 * Null date reads as today from the shared clock, a Null numeric field as "0", and any other Null
 * as empty text. sameRead settles the common typed pairs directly and falls back to readForm's
 * text for the rest, so two fields are equal exactly when the null-safe reader would show them
 * alike. A log record that cannot be written goes to the text log instead of failing the step.
 */
#include "appliers/make00_rows.h"

#include "appliers/nullable.h"

#include "common/logs.h"
#include "common/state.h"

#include "db/db.h"
#include "text/dayserial.h"
#include "text/error.h"

#include <QDateTime>

namespace vqm::make00detail {

namespace {

// A field's value as the null-safe reader gives it, in one comparable form.
QString readForm(const QVariant& v, const QString& field) {
  // The first letter of the field name picks the Null default: a name starting with D is a date,
  // one starting with B, C, I, L, S, O or Y is numeric.
  const QChar letter = field.isEmpty() ? QChar() : field.at(0);
  if (db::isNull(v)) {
    // A Null date reads as today, so it also equals a stored value of today's date.
    if (letter == u'D') return g().clock->now().date().toString(Qt::ISODate);
    if (QStringView(u"BCILSOY").contains(letter)) return QStringLiteral("0");
    return QString();
  }
  // A value at midnight reads as its bare ISO date, and any other time as the full ISO date-time,
  // so a date stored as a date-time matches the date text.
  if (v.typeId() == QMetaType::QDateTime) {
    const QDateTime t = v.toDateTime();
    return t.time() == QTime(0, 0) ? t.date().toString(Qt::ISODate) : t.toString(Qt::ISODate);
  }
  return v.toString();
}

}  // namespace

QString textOrEmpty(const QVariant& v) { return db::isNull(v) ? QString() : v.toString(); }

QString tableOf(int rsslot) {
  const db::Recordset& rs = g().rsSlot[rsslot];
  // A slot without a recordset, or with a closed one, gives "", so callers can compare names
  // without checking the slot first.
  return rs.isSet() && rs.isOpen() ? rs.name() : QString();
}

QString pathOf(int dbslot) {
  const db::Database& d = g().dbSlot[dbslot];
  return d.isSet() && d.isOpen() ? d.name() : QString();
}

QVariant lastDay() {
  // Built once: a local date-time asks the time zone each time it is built.
  static const QVariant day = QDateTime(QDate(2099, 12, 31), QTime(0, 0));
  return day;
}

double dayOrToday(int rsslot, const QString& field) {
  const std::optional<double> day = daySerialOf(g().rsSlot[rsslot].value(field));
  // When daySerialOf gives no day, today's serial from the shared clock stands in.
  return day ? *day : text::toDaySerial(g().clock->now().date());
}

QString dayTextOf(int rsslot, const QString& field) {
  try {
    const QVariant v = g().rsSlot[rsslot].value(field);
    const QDate d = db::isNull(v) ? g().clock->now().date() : v.toDateTime().date();
    return d.toString(QStringLiteral("yyyy/MM/dd"));
  } catch (const text::RuntimeError&) {
    return QString();
  }
}

bool sameRead(int slotA, int slotB, const QString& field) {
  const ProcessState& s = g();
  const QVariant a = s.rsSlot[slotA].value(field);
  const QVariant b = s.rsSlot[slotB].value(field);
  // The common cases told without building texts: the applier compares every field of a row.
  if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
    return a.toString() == b.toString();
  }
  if (a.typeId() == QMetaType::Int && b.typeId() == QMetaType::Int) return a.toInt() == b.toInt();
  if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
    // Both values must be on the same side of midnight, because readForm writes the two cases
    // differently; when sameDateTimeText gives no answer, the text comparison below decides.
    const bool midnight = a.toDateTime().time() == QTime(0, 0);
    if (midnight == (b.toDateTime().time() == QTime(0, 0))) {
      if (const std::optional<bool> same = sameDateTimeText(a, b, false)) return *same;
    }
  }
  return readForm(a, field) == readForm(b, field);
}

void logRecord(int mode, const QString& a010, const QString& a011, const QString& a012,
               const QString& title, const QString& message, int status) {
  try {
    M000LogAdd(static_cast<qint16>(mode), a010, a011, a012, title, message, status);
  } catch (const text::RuntimeError& e) {
    // The error number, title and message go to the text log as one line starting with M000LogAdd,
    // so the step goes on.
    logput(0, QStringLiteral("M000LogAdd ") + QString::number(e.number()) + QLatin1Char(' ') +
                  title + QLatin1Char(' ') + message);
  }
}

}  // namespace vqm::make00detail

namespace vqm::make00detail {

void useIndex(db::Recordset& rs, const QString& name) {
  if (rs.index() != name) rs.setIndex(name);
}

}  // namespace vqm::make00detail
