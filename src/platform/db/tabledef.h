#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace db {

// Field types of the old engine; the numbers are its type codes.
enum class FieldType : int {
  Boolean = 1,
  Byte = 2,
  Integer = 3,  // 16 bit
  Long = 4,     // 32 bit
  Currency = 5,
  Single = 6,
  Double = 7,
  Date = 8,  // day serial from 1899-12-30
  Text = 10,
  Memo = 12,
};

// Table attribute bits as the tool tests them.
constexpr qint64 kAttrHidden = 0x1;
constexpr qint64 kAttrSystem = 0x80000002LL;

// A Null value is an invalid QVariant.
inline bool isNull(const QVariant& v) { return !v.isValid(); }

struct Property {
  QString name;
  QVariant value;  // stored as text, number or boolean, like the value given
};

struct FieldDef {
  QString name;
  FieldType type = FieldType::Text;
  int size = 0;  // characters for Text (0 = 255); the type's size otherwise
  bool required = false;
  bool allowZeroLength = true;
  QString defaultValue;  // the old engine's expression text: 0, "abc", ... ("" = none)
  std::vector<Property> properties;
};

struct IndexDef {
  QString name;  // Key00, Key01, ...
  QStringList fields;
  bool primary = false;
  bool unique = false;
  bool required = false;
  bool ignoreNulls = false;
};

struct TableDef {
  QString name;
  qint64 attributes = 0;
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;
  std::vector<Property> properties;  // Description, ...
};

// The size in bytes the old engine reports for a field of a fixed-size type.
int fixedSize(FieldType type);

}  // namespace db
