/*
 * Reports each field type's size in bytes: 1 for Boolean and Byte, up to 8 for Currency, Double
 * and Date, 255 for Text and 0 for Memo.
 */
#include "db/tabledef.h"

namespace db {

int fixedSize(FieldType type) {
  switch (type) {
    case FieldType::Boolean:
    case FieldType::Byte:
      return 1;
    case FieldType::Integer:
      return 2;
    case FieldType::Long:
    case FieldType::Single:
      return 4;
    case FieldType::Currency:
    case FieldType::Double:
    case FieldType::Date:
      return 8;
    case FieldType::Text:
      return 255;
    case FieldType::Memo:
      return 0;
  }
  return 0;
}

}  // namespace db
