/*
 * Reads recordset fields with Null in mind and compares them. Dates and numbers become day
 * serials. Comparisons return a Tri, which is null whenever either side is Null, so a test made
 * through isTrue() fails on Null. The readers throw a run-time error on Null or on a value of the
 * wrong type, and the callers' guarded steps record that error.
 */
#include "appliers/nullable.h"

#include "text/dayserial.h"
#include "text/error.h"

#include <QDateTime>

namespace vqm {

namespace {

// Bool counts as a number, so true compares as 1 against numeric fields.
bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

// -1, 0 or 1 of the field's day against the given one; nothing for Null.
std::optional<int> dayOrder(const QVariant& field, double day) {
  const std::optional<double> serial = daySerialOf(field);
  if (!serial) return std::nullopt;
  // For example, a field day of 45000 against 45001 gives -1, so dayBefore is true and sameDay is
  // false.
  return *serial < day ? -1 : (*serial > day ? 1 : 0);
}

Tri fromOrder(const std::optional<int>& order, int wanted) {
  if (!order) return Tri::null();
  return *order == wanted;
}

QVariant nonNull(const db::Recordset& rs, const QString& field) {
  const QVariant v = rs.value(field);
  if (db::isNull(v)) {
    throw text::RuntimeError(kErrInvalidUseOfNull, QStringLiteral("Null の使い方が不正です。"));
  }
  return v;
}

}  // namespace

std::optional<double> daySerialOf(const QVariant& value) {
  if (db::isNull(value)) return std::nullopt;
  // Dates are turned into serials, and numbers are taken as serials already. Text or any other
  // type raises a type mismatch.
  if (value.typeId() == QMetaType::QDateTime) return text::toDaySerial(value.toDateTime());
  if (value.typeId() == QMetaType::QDate) return text::toDaySerial(value.toDate());
  if (isNumber(value)) return value.toDouble();
  throw text::RuntimeError(text::kErrTypeMismatch);
}

Tri dayBefore(const QVariant& field, double day) { return fromOrder(dayOrder(field, day), -1); }
Tri sameDay(const QVariant& field, double day) { return fromOrder(dayOrder(field, day), 0); }
Tri dayAfter(const QVariant& field, double day) { return fromOrder(dayOrder(field, day), 1); }

std::optional<bool> sameDateTimeText(const QVariant& a, const QVariant& b, bool withMs) {
  if (a.typeId() != QMetaType::QDateTime || b.typeId() != QMetaType::QDateTime) return {};
  const QDateTime x = a.toDateTime();
  const QDateTime y = b.toDateTime();
  const Qt::TimeSpec zone = x.timeSpec();
  // Other zones write their offset; years past four digits have no such text.
  const auto plain = [](const QDateTime& t) {
    return t.isValid() && t.date().year() >= 0 && t.date().year() <= 9999;
  };
  // Only valid dates with years 0 to 9999, where both sides share a local or UTC time spec, are
  // compared here. Otherwise the result is empty and sameValue falls back to comparing text.
  if (!plain(x) || !plain(y) || zone != y.timeSpec() ||
      (zone != Qt::LocalTime && zone != Qt::UTC)) {
    return {};
  }
  if (x.date() != y.date()) return false;
  const QTime p = x.time();
  const QTime q = y.time();
  if (withMs) return p == q;
  // Without milliseconds, 10:00:00.250 and 10:00:00.900 count as equal.
  return p.hour() == q.hour() && p.minute() == q.minute() && p.second() == q.second();
}

Tri sameValue(const QVariant& field, const QVariant& value) {
  if (db::isNull(field) || db::isNull(value)) return Tri::null();
  // Numbers compare as doubles, so an Int 5 equals a Double 5.0.
  if (isNumber(field) && isNumber(value)) return field.toDouble() == value.toDouble();
  // Building the texts of dates cost more than the row's seek.
  if (const std::optional<bool> same = sameDateTimeText(field, value, true)) return *same;
  return field.toString() == value.toString();
}

double dateOf(const db::Recordset& rs, const QString& field) {
  // nonNull has already thrown on Null, so daySerialOf cannot return nothing here.
  return *daySerialOf(nonNull(rs, field));
}

qint32 longOf(const db::Recordset& rs, const QString& field) {
  const QVariant v = nonNull(rs, field);
  if (!isNumber(v)) throw text::RuntimeError(text::kErrTypeMismatch);
  return static_cast<qint32>(v.toLongLong());
}

QString textOf(const db::Recordset& rs, const QString& field) {
  return nonNull(rs, field).toString();
}

}  // namespace vqm
