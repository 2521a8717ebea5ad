#pragma once

// The layout of a table without its rows, as a copy of a table's structure takes it: what an
// index or a field is made with, never what the engine reports of it afterwards.

#include "db/db.h"

namespace vqm {

db::IndexDef indexLayout(const db::IndexDef& from);
db::FieldDef fieldLayout(const db::FieldDef& from);

}  // namespace vqm
