#include "runcontrol/m000fildown.h"

#include "common/download.h"
#include "common/files.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000f.h"

#include "db/db.h"

namespace vqm {
namespace {

// Opens a list read-only; a failure is logged (3049 with the open's own text, which names the
// list; any other with its number, its text and the list, which that text does not name).
bool openList(M000FilWork& work, const QString& path, int slot) {
  int err = 0;
  QString msg;
  dbopenretry(path, slot, true, dpwd(QStringLiteral("W")), err, false, msg);
  if (err <= 0) return true;
  m000filError(work, err, err == db::kErrCannotOpen ? msg : m000filOpenFailure(err, msg, path));
  return false;
}

}  // namespace

void m000fildown(M000FilWork& work) {
  // An unattended resume's source is a row number, and no source names no folder.
  if (loadedM000F().Lab0 == -1 || work.source.isEmpty()) return;
  const QString supplied = suppliedDownloadList(work.source);
  if (supplied.isEmpty()) return;
  g().blnDownDb = true;
  const QString local = localDownloadList();
  if (fsofileexist(local) == 0) m000filStep(work, [&] { downloadmake(supplied, local); });
  work.suppliedList = supplied;
  work.localList = local;
  const bool src = openList(work, supplied, slotListSrc);
  const bool dst = openList(work, local, slotListDst);
  // The detail list filters with both lists or with none; the set-up closes them.
  work.listsOpen = src && dst;
}

}  // namespace vqm
