/*
 * Looks a table up in the registered-table list and returns the file on the requested side; the
 * table names it also gives are dropped.
 */
#include "hierarchy_parts/m200tbl.h"

#include "common/lookups.h"

namespace vqm {

QString M200TblFile(const QString& tableId, int side) {
  QString stdFile;
  QString stdTable;
  QString userFile;
  QString userTable;
  m000filmntsys(tableId, stdFile, stdTable, userFile, userTable);
  if (side == 0) return stdFile;
  if (side == 1) return userFile;
  return QString();
}

}  // namespace vqm
