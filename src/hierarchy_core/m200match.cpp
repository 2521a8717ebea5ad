#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200path.h"

#include "hierarchy_parts/m200kai.h"

#include "common/edition.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {

namespace {

// Where the list starts: empty (no lookup can succeed) for the kinds whose top nodes are
// numbered by their own rule, else one carriage return.
QString initialNodeList(const M200Call& call) {
  const ProcessState& s = g();
  if (siblingEdition(s.ProKubu)) return QStringLiteral("\r");
  if (call.intla1 == 1 || (call.intla1 == 6 && s.blnShowBefore)) return QString();
  return QStringLiteral("\r");
}

}  // namespace

void m200MatchNames(M200Call& call) {
  ProcessState& s = g();
  s.strNodeList = initialNodeList(call);
  if (call.intla1 == 8 || s.blnSabunFile == 1) return;
  const int slot = call.rsSrc[0];
  const qint32 book = call.lngBookFrom;
  db::Recordset& rs = s.rsSlot[slot];
  m200UseIndex(rs, QStringLiteral("Key01"));
  rs.seek(QStringLiteral(">"), {book, 7, 0});
  while (!rs.noMatch() && !rs.eof() && s.intCancel == 0 && m200InTopGroup(rs, book)) {
    const QVariant l003 = rs.value(QStringLiteral("L003"));
    const QVariant l001 = rs.value(QStringLiteral("L001"));
    const QVariant d000 = rs.value(QStringLiteral("D000"));
    const QVariant d001 = rs.value(QStringLiteral("D001"));
    const qint32 id = l001.toInt();
    const int result = id >= 10000
                           ? m200kainam(call.intla1, call.rsTarget[0], book, 7,
                                        snull(slot, QStringLiteral("M010")).toString(), id,
                                        call.inttiku, call.intmode)
                           : M200KaiNamTree(call.intla1, call.rsTwin, call.rsSrc, call.rsOther,
                                            call.rsTarget, book, id, call.inttiku, call.intmode);
    if (result != 0) return;
    // The routines share the table and move its index: find the noted row's successor.
    m200UseIndex(rs, QStringLiteral("Key01"));
    rs.seek(QStringLiteral(">"), {book, 7, 0, l003, l001, d000, d001});
    s.events.doEvents();
  }
}

}  // namespace vqm
