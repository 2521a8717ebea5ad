// Before a standard revision that the sibling maintenance program combines with a district
// update, the user tables lose their district agency rows: the district update brings them
// again.

#include "update/maintepre.h"

#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"

namespace vqm {
namespace {

const QString kOptions = QStringLiteral("M900");

// A table without the option list has no agency rows (and no box per row for a missing field).
bool hasOptions(const db::Recordset& rs) {
  for (int i = 0; i < rs.fieldCount(); ++i) {
    if (rs.fieldDef(i).name.compare(kOptions, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool agencyRow() {
  QString agency;
  keyvalget(snull(slotUser, kOptions).toString(), QStringLiteral("代理店"), agency);
  return !agency.isEmpty();
}

void deleteAgencyRows() {
  db::Recordset& rs = g().rsSlot[slotUser];
  const QString header = userTableProgress();
  g().events.doEvents();
  if (!hasOptions(rs) || rsmovefirst(slotUser) != 0) return;
  while (!rs.eof()) {
    if (g().intMainteErr != 0 || g().intCancel != 0) return;
    showUpdating(header);
    if (agencyRow()) deleteUserRow();
    rs.moveNext();
  }
}

}  // namespace

void maintedairidel() {
  preRevisionWork(deleteAgencyRows, [] { return QString(); });
}

}  // namespace vqm
