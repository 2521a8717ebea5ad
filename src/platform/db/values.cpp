/*
 * Converts values between the engine's QVariants and SQLite storage through Cell, which holds one
 * SQLite value as Null, Int, Real or UTF-8 Text. toCell turns a QVariant into what a typed field
 * stores: dates become Real day serials, booleans become -1 or 0, and ranges and rounding follow
 * the field type. fromCell and columnValue go the other way and give a QVariant shaped by the
 * field type. paramCell and queryValue serve untyped SQL parameters and results; queryValue uses a
 * column's declared type when there is one.
 */
#include "db/internal.h"
#include "text/dayserial.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <cstring>
#include <limits>

namespace db::detail {
namespace {

Cell nullCell() { return {}; }
Cell intCell(qint64 i) { return {Cell::Int, i, 0, {}}; }
Cell realCell(double d) { return {Cell::Real, 0, d, {}}; }
Cell textCell(const QString& s) { return {Cell::Text, 0, 0, s.toUtf8()}; }

// Bool is left out, because callers handle it before this test.
bool isNumberType(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
      return true;
    default:
      return false;
  }
}

bool isDateType(const QVariant& v) {
  return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

double serialOf(const QVariant& v) {
  // A QDate goes through the date overload, anything else through toDateTime.
  if (v.typeId() == QMetaType::QDate) return text::toDaySerial(v.toDate());
  return text::toDaySerial(v.toDateTime());
}

// How the old runtime writes a number as text: integral values without a point.
QString numberText(double d) {
  // 3.0 gives "3", -2.5 gives "-2.5" and 1e20 gives "1E+20". The 1e15 bound keeps the qint64 cast
  // in range.
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
    return QString::number(static_cast<qint64>(d));
  }
  return QString::number(d, 'g', 15).toUpper();
}

QString dateText(const QDateTime& dt) {
  // Midnight gives only "yyyy/MM/dd", a time on the base day of the day serial gives only a time
  // such as "9:05:00", and anything else gives both.
  if (dt.time() == QTime(0, 0)) return dt.date().toString("yyyy/MM/dd");
  if (dt.date() == QDate(1899, 12, 30)) return dt.time().toString("H:mm:ss");
  return dt.toString("yyyy/MM/dd H:mm:ss");
}

QDateTime parseDate(const QString& s) {
  // Formats are tried in order and the first valid parse wins; single-letter fields accept one or
  // two digits.
  static const char* const formats[] = {"yyyy/M/d H:m:s", "yyyy/M/d H:m",   "yyyy/M/d",
                                        "yyyy-M-d H:m:s", "yyyy-M-dTH:m:s", "yyyy-M-d",
                                        "H:m:s"};
  const QString t = s.trimmed();
  for (const char* f : formats) {
    const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
    if (dt.isValid()) {
      // A time alone is placed on the base day that dateText prints as a time only.
      return QString::fromLatin1(f) == "H:m:s" ? QDateTime(QDate(1899, 12, 30), dt.time()) : dt;
    }
  }
  // An invalid result means the string held no date.
  return QDateTime();
}

// A number from a value of any kind; false when it holds none.
bool numberOf(const QVariant& v, double& out) {
  // The usual kinds first: the general conversion costs more than the rest of a write.
  if (v.typeId() == QMetaType::Int) {
    out = *static_cast<const int*>(v.constData());
    return true;
  }
  if (v.typeId() == QMetaType::Double) {
    out = *static_cast<const double*>(v.constData());
    return true;
  }
  if (v.typeId() == QMetaType::Bool) {
    // True counts as -1, as it does in Boolean fields.
    out = v.toBool() ? -1 : 0;
    return true;
  }
  if (isNumberType(v)) {
    out = v.toDouble();
    return true;
  }
  if (isDateType(v)) {
    out = serialOf(v);
    return true;
  }
  const QString s = v.toString().trimmed();
  // An empty or blank string holds no number.
  if (s.isEmpty()) return false;
  bool ok = false;
  out = s.toDouble(&ok);
  if (ok) return true;
  if (s.compare("True", Qt::CaseInsensitive) == 0) {
    out = -1;
    return true;
  }
  if (s.compare("False", Qt::CaseInsensitive) == 0) {
    out = 0;
    return true;
  }
  return false;
}

Cell wholeNumber(const FieldDef& f, double d, double lo, double hi) {
  // With the default rounding mode, 2.5 gives 2 and 3.5 gives 4. On a Byte field, 255.6 rounds to
  // 256 and raises an overflow error; NaN and infinity always raise.
  const double r = std::nearbyint(d);  // ties to even, as the old runtime rounds
  if (!std::isfinite(r) || r < lo || r > hi) raise(kErrNumericOverflow, f.name);
  return intCell(static_cast<qint64>(r));
}

}  // namespace

Stmt& Stmt::operator=(Stmt&& o) noexcept {
  // The self check stops the statement from being finalized and then kept. o is left empty so that
  // its destructor finalizes nothing, which is harmless on a NULL statement.
  if (this != &o) {
    sqlite3_finalize(s_);
    s_ = o.s_;
    o.s_ = nullptr;
  }
  return *this;
}

Stmt::~Stmt() { sqlite3_finalize(s_); }

namespace {

// Blobs also come back as Text. With copy false, the bytes are a view into SQLite's buffer and are
// valid only until the statement steps, resets or converts the value. A zero-length value comes
// back as a null byte array.
Cell valueCell(sqlite3_value* v, bool copy) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return intCell(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return realCell(sqlite3_value_double(v));
    case SQLITE_NULL:
      return nullCell();
    default: {
      const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
      const int n = sqlite3_value_bytes(v);
      return {Cell::Text, 0, 0, copy ? QByteArray(p, n) : QByteArray::fromRawData(p, n)};
    }
  }
}

}  // namespace

Cell Cell::fromColumn(sqlite3_stmt* s, int col) { return fromValue(sqlite3_column_value(s, col)); }

// This cell does not copy its bytes, so it must not outlive the current row.
Cell Cell::viewOfColumn(sqlite3_stmt* s, int col) {
  return valueCell(sqlite3_column_value(s, col), false);
}

Cell Cell::fromValue(sqlite3_value* v) { return valueCell(v, true); }

void Cell::setFromColumn(sqlite3_stmt* s, int col) {
  sqlite3_value* v = sqlite3_column_value(s, col);
  const int type = sqlite3_value_type(v);
  // Only text and blob values are copied into the existing text array, so a cell refilled row
  // after row can keep its buffer.
  const auto* p = type == SQLITE_TEXT || type == SQLITE_BLOB
                      ? static_cast<const char*>(sqlite3_value_blob(v))
                      : nullptr;
  if (!p) {  // not a text, or an empty one (a null text, as fromColumn makes it)
    *this = fromValue(v);
    return;
  }
  const int n = sqlite3_value_bytes(v);
  kind = Text;
  i = 0;
  d = 0;
  text.resize(n);
  std::memcpy(text.data(), p, n);
}

void Cell::copyFrom(const Cell& o) {
  kind = o.kind;
  i = o.i;
  d = o.d;
  // A non-empty text is always copied in full, even when o only views SQLite's buffer, so this
  // cell does not depend on that buffer.
  if (o.text.isEmpty()) {  // keeps a null text null
    text = o.text;
    return;
  }
  text.resize(o.text.size());
  std::memcpy(text.data(), o.text.constData(), o.text.size());
}

namespace {

// SQLITE_TRANSIENT makes SQLite copy the text. With SQLITE_STATIC, the cell's bytes must stay
// unchanged until the statement is reset or the parameter is bound again.
void bindCell(const Cell& c, sqlite3_stmt* s, int param, sqlite3_destructor_type lifetime) {
  switch (c.kind) {
    case Cell::Null:
      sqlite3_bind_null(s, param);
      break;
    case Cell::Int:
      sqlite3_bind_int64(s, param, c.i);
      break;
    case Cell::Real:
      sqlite3_bind_double(s, param, c.d);
      break;
    case Cell::Text:
      sqlite3_bind_text(s, param, c.text.constData(), static_cast<int>(c.text.size()), lifetime);
      break;
  }
}

}  // namespace

void Cell::bind(sqlite3_stmt* s, int param) const { bindCell(*this, s, param, SQLITE_TRANSIENT); }

void Cell::bindInPlace(sqlite3_stmt* s, int param) const {
  bindCell(*this, s, param, SQLITE_STATIC);
}

bool Cell::operator==(const Cell& o) const {
  // The kinds must match, so Int 1 and Real 1.0 are not equal.
  if (kind != o.kind) return false;
  switch (kind) {
    case Null:
      return true;
    case Int:
      return i == o.i;
    case Real:
      return d == o.d;
    case Text:
      return text == o.text;
  }
  return false;
}

// Null and nullptr give a Null cell for every type. Errors raised here name the field: type
// conversion, numeric overflow, or field too small.
Cell toCell(const FieldDef& f, const QVariant& v, bool checkLength) {
  if (isNull(v) || v.typeId() == QMetaType::Nullptr) return nullCell();
  double n = 0;
  switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo: {
      QString s;
      if (v.typeId() == QMetaType::QString) {
        s = *static_cast<const QString*>(v.constData());
      } else if (v.typeId() == QMetaType::Bool) {
        s = v.toBool() ? "True" : "False";
      } else if (isNumberType(v)) {
        s = numberText(v.toDouble());
      } else if (isDateType(v)) {
        s = dateText(v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime());
      } else {
        s = v.toString();
      }
      // The limit counts QString characters: on a Text field of size 5, "abcdef" raises
      // field-too-small when checkLength is set. Memo has no limit.
      const int limit = f.type == FieldType::Text ? (f.size > 0 ? f.size : 255) : 0;
      if (checkLength && limit > 0 && s.size() > limit) raise(kErrFieldTooSmall, f.name);
      return textCell(s);
    }
    case FieldType::Date: {
      if (isDateType(v)) return realCell(serialOf(v));
      if (v.typeId() == QMetaType::QString) {
        // A string that is not a date falls through to numberOf, so "45000" is stored as serial
        // 45000 and "abc" raises a type-conversion error.
        const QDateTime dt = parseDate(v.toString());
        if (dt.isValid()) return realCell(text::toDaySerial(dt));
      }
      if (!numberOf(v, n)) raise(kErrTypeConversion, f.name);
      return realCell(n);
    }
    default:
      break;
  }
  if (!numberOf(v, n)) raise(kErrTypeConversion, f.name);
  switch (f.type) {
    case FieldType::Boolean:
      // Any nonzero value is true: 0.5 gives -1.
      return intCell(n != 0 ? -1 : 0);
    case FieldType::Byte:
      return wholeNumber(f, n, 0, 255);
    case FieldType::Integer:
      return wholeNumber(f, n, -32768, 32767);
    case FieldType::Long:
      return wholeNumber(f, n, -2147483648.0, 2147483647.0);
    case FieldType::Currency: {
      // Rounds to four decimals: 1.23456 gives 12345.6, which rounds to 12346 and becomes 1.2346.
      if (std::fabs(n) > 922337203685477.0) raise(kErrNumericOverflow, f.name);
      return realCell(std::nearbyint(n * 10000.0) / 10000.0);
    }
    case FieldType::Single: {
      // Finite values beyond float's range raise an overflow error. The rest are rounded to single
      // precision, so 0.1 is stored as 0.100000001490116...
      if (std::isfinite(n) && std::fabs(n) > std::numeric_limits<float>::max()) {
        raise(kErrNumericOverflow, f.name);
      }
      return realCell(static_cast<double>(static_cast<float>(n)));
    }
    default:
      return realCell(n);
  }
}

// Produces the QVariant form of a field type from any stored kind. Reals go to Byte, Integer and
// Long by rounding half to even. Text for a numeric field is parsed with numberOf and converted
// again as a Real.
QVariant fromCell(FieldType type, const Cell& c) {
  switch (c.kind) {
    case Cell::Null:
      return QVariant();
    case Cell::Int:
      switch (type) {
        case FieldType::Boolean:
          return c.i != 0;
        case FieldType::Byte:
        case FieldType::Integer:
        case FieldType::Long:
          return static_cast<int>(c.i);
        case FieldType::Date:
          return text::fromDaySerial(static_cast<double>(c.i));
        case FieldType::Text:
        case FieldType::Memo:
          return QString::number(c.i);
        default:
          return static_cast<double>(c.i);
      }
    case Cell::Real:
      switch (type) {
        case FieldType::Boolean:
          return c.d != 0;
        case FieldType::Byte:
        case FieldType::Integer:
        case FieldType::Long:
          return static_cast<int>(std::nearbyint(c.d));
        case FieldType::Date:
          return text::fromDaySerial(c.d);
        case FieldType::Text:
        case FieldType::Memo:
          return numberText(c.d);
        default:
          return c.d;
      }
    case Cell::Text: {
      const QString s = QString::fromUtf8(c.text);
      if (type == FieldType::Text || type == FieldType::Memo) return s;
      if (type == FieldType::Date) {
        const QDateTime dt = parseDate(s);
        // Text that is not a date comes back unchanged as a string.
        return dt.isValid() ? QVariant(dt) : QVariant(s);
      }
      double n = 0;
      if (!numberOf(s, n)) return s;  // data written by SQL that does not fit the field
      return fromCell(type, realCell(n));
    }
  }
  return QVariant();
}

QVariant columnValue(FieldType type, sqlite3_stmt* s, int col) {
  // Each sqlite3_column_* call checks the statement and its connection anew; the column's value
  // is read once here. Safe because a connection is used by one thread only (NOMUTEX).
  sqlite3_value* v = sqlite3_column_value(s, col);
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return QVariant();
    case SQLITE_TEXT:
      // The fast paths return directly only when the storage class already matches the field type;
      // every other case goes through a copied Cell and fromCell.
      if (type == FieldType::Text || type == FieldType::Memo) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
      }
      break;
    case SQLITE_INTEGER:
      if (type == FieldType::Long || type == FieldType::Integer || type == FieldType::Byte) {
        return sqlite3_value_int(v);
      }
      break;
    case SQLITE_FLOAT:
      if (type == FieldType::Double || type == FieldType::Currency || type == FieldType::Single) {
        return sqlite3_value_double(v);
      }
      break;
    default:
      break;
  }
  return fromCell(type, Cell::fromValue(v));
}

// With no field to convert to, the storage class follows the value: booleans become -1 or 0,
// floating values become Real, other numbers become Int, dates become serials, byte arrays are
// bound as Text bytes, and anything else becomes its string form.
Cell paramCell(const QVariant& v) {
  if (isNull(v) || v.typeId() == QMetaType::Nullptr) return nullCell();
  if (v.typeId() == QMetaType::Bool) return intCell(v.toBool() ? -1 : 0);
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    return realCell(v.toDouble());
  }
  if (isNumberType(v)) return intCell(v.toLongLong());
  if (isDateType(v)) return realCell(serialOf(v));
  if (v.typeId() == QMetaType::QByteArray) return {Cell::Text, 0, 0, v.toByteArray()};
  return textCell(v.toString());
}

QVariant queryValue(sqlite3_stmt* s, int col) {
  // SQLite gives a declared type only for columns read directly from a table, so expressions
  // always take the storage-class path.
  const char* decl = sqlite3_column_decltype(s, col);
  if (decl) {
    const QString d = QString::fromLatin1(decl).toUpper();
    // DATETIME and BIT columns go through their field types, so dates and booleans come back
    // typed.
    if (d.startsWith("DATETIME")) return columnValue(FieldType::Date, s, col);
    if (d == "BIT") return columnValue(FieldType::Boolean, s, col);
  }
  switch (sqlite3_column_type(s, col)) {
    case SQLITE_NULL:
      return QVariant();
    case SQLITE_INTEGER: {
      const qint64 i = sqlite3_column_int64(s, col);
      // Integers that fit in int come back as int; larger ones come back as qint64.
      if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
        return static_cast<int>(i);
      }
      return i;
    }
    case SQLITE_FLOAT:
      return sqlite3_column_double(s, col);
    case SQLITE_BLOB:
      return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, col)),
                        sqlite3_column_bytes(s, col));
    default:
      return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                               sqlite3_column_bytes(s, col));
  }
}

}  // namespace db::detail
