/*
 * Builds fresh index and field definitions that carry over only what creating them takes, so
 * properties the engine reports about an existing table never reach the new one.
 */
#include "common/tablelayout.h"

namespace vqm {

db::IndexDef indexLayout(const db::IndexDef& from) {
  db::IndexDef to;
  to.name = from.name;
  to.fields = from.fields;
  to.primary = from.primary;
  to.required = from.required;
  to.unique = from.unique;
  to.ignoreNulls = from.ignoreNulls;
  return to;
}

db::FieldDef fieldLayout(const db::FieldDef& from) {
  db::FieldDef to;
  to.name = from.name;
  to.type = from.type;
  to.size = from.size;
  // Only text and memo fields get the zero-length setting; other types keep the default.
  if (from.type == db::FieldType::Text || from.type == db::FieldType::Memo) {
    to.allowZeroLength = from.allowZeroLength;
  }
  to.required = from.required;
  to.defaultValue = from.defaultValue;
  return to;
}

}  // namespace vqm
