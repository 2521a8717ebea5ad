/*
 * Empties the delete-list grid down to one blank row, then adds each non-empty '|'-separated entry
 * of the chosen kind's list; a kind outside strDelList raises a subscript error instead of
 * indexing past it.
 */
#include "runcontrol/m000dellst.h"

#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000fildetail.h"

#include "db/db.h"
#include "ui/sheet.h"

namespace vqm {

void M000DelLst() {
  const int kind = loadedM000F().Combo(20).currentIndex();
  const auto& lists = g().strDelList;
  if (kind < 0 || kind >= static_cast<int>(lists.size())) db::raise(db::kErrSubscript);
  FileGrid& ss = fileGrid(32);
  ss.setMaxRows(0);
  ss.setMaxRows(1);
  const QStringList files =
      lists[static_cast<std::size_t>(kind)].split(QLatin1Char('|'), Qt::SkipEmptyParts);
  for (const QString& file : files) appendFileRow(ss, file);
}

}  // namespace vqm
