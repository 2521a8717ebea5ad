#pragma once

// Field values where Null takes part, as the appliers' tests of rows read them: a comparison
// with Null is neither true nor false, and a test that is not true is not met. Reading Null
// into a date, number or text of its own is the old runtime's error 94.

#include "db/db.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace vqm {

inline constexpr int kErrInvalidUseOfNull = 94;

// True, false or Null.
class Tri {
 public:
  constexpr Tri(bool value) : state_(value ? kTrue : kFalse) {}  // NOLINT: a truth is a Tri
  static constexpr Tri null() { return Tri(kNull); }

  constexpr bool isTrue() const { return state_ == kTrue; }

  // And, Or and Not of the old runtime: False And Null is False, True Or Null is True.
  friend constexpr Tri operator&&(Tri a, Tri b) {
    if (a.state_ == kFalse || b.state_ == kFalse) return false;
    return a.state_ == kNull || b.state_ == kNull ? null() : Tri(true);
  }
  friend constexpr Tri operator||(Tri a, Tri b) {
    if (a.state_ == kTrue || b.state_ == kTrue) return true;
    return a.state_ == kNull || b.state_ == kNull ? null() : Tri(false);
  }
  friend constexpr Tri operator!(Tri a) { return a.state_ == kNull ? a : Tri(a.state_ == kFalse); }

 private:
  enum State { kFalse, kTrue, kNull };
  explicit constexpr Tri(State s) : state_(s) {}
  State state_;
};

// The day serial of a date field's value; nothing for Null. A value that is no date raises
// the type mismatch.
std::optional<double> daySerialOf(const QVariant& value);

// A field compared with a day: its day before, equal to, after the given one.
Tri dayBefore(const QVariant& field, double day);
Tri sameDay(const QVariant& field, double day);
Tri dayAfter(const QVariant& field, double day);

// Whether two date-times read as the same ISO text (with milliseconds, or to the second),
// told without building the texts; nothing when they are not two plain local or UTC ones.
std::optional<bool> sameDateTimeText(const QVariant& a, const QVariant& b, bool withMs);

// A field compared with a value of its own kind (numbers as numbers, texts as texts).
Tri sameValue(const QVariant& field, const QVariant& value);

// A field read into a variable of its type: Null raises kErrInvalidUseOfNull.
double dateOf(const db::Recordset& rs, const QString& field);
qint32 longOf(const db::Recordset& rs, const QString& field);
QString textOf(const db::Recordset& rs, const QString& field);

}  // namespace vqm
