#pragma once

#include <QString>

namespace vqm {

// The data file that holds a table on the standard side (0) or the user side (1), as the
// registered-table list gives it; "" for another side or a table not registered.
QString M200TblFile(const QString& tableId, int side);

}  // namespace vqm
