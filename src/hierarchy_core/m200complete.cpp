/*
 * Closes everything a hierarchy update call opened once the kind's branch has run. The first two
 * positions of each recordset group are closed first, then the kind's side tables and the extra
 * tables the general path opens, then the update database. Each failure overwrites call.lngErr and
 * is logged, and closing carries on. The kind is stamped into the run mark, and the special-row
 * reset comes last.
 */
#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kinds.h"
#include "hierarchy_core/m200reset.h"

#include "hierarchy_parts/m200log.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"

#include <vector>

namespace vqm {

namespace {

// Every close is tried, also of a table the call never opened; a failure is recorded and the
// next close follows.
void closeTable(M200Call& call, int rsslot, const QString& label, const QString& table) {
  // A local err keeps a good close from clearing an error already held in call.lngErr.
  int err = 0;
  rsclose(rsslot, err, false, call.strErrMsg);
  if (err == 0) return;
  call.lngErr = err;
  M200Log(call.lngErr, label, table, QString(), QStringLiteral("ｸﾛｰｽﾞ"), call.strErrMsg);
}

void closeTwin(M200Call& call, std::size_t i) {
  // With intuser -1 (an all-kinds file) the twin table is logged under the other side's file, and
  // with 0 under the update file; any other value only warns and leaves that table unclosed.
  if (call.intuser == -1) {
    closeTable(call, call.rsTwin[i], call.otherFile, call.tblTwin[i]);
  } else if (call.intuser == 0) {
    closeTable(call, call.rsTwin[i], call.fileName, call.tblTwin[i]);
  } else {
    msgwarnSelect(QStringLiteral("vqmm200"), 19, QStringLiteral("m200mnt"),
                  QStringLiteral("intuser"), QString::number(call.intuser));
  }
}

struct ExtraTable {
  int rsslot;
  QString table;
  QString label;
};

// The kind's last side-table position, and the tables the general path opens besides.
bool sideTables(int kind, int& sideMax, std::vector<ExtraTable>& extras) {
  const QString learn = QStringLiteral("学習");
  const QString work = QStringLiteral("作業");
  switch (kind) {
    case 3:
      sideMax = 4;
      return true;
    // For example, kind 6 closes side positions 3 to 6 plus the learning table T352 and the work
    // tables C253 and C254.
    case 6:
      sideMax = 6;
      extras = {{slotLearn, QStringLiteral("T352"), learn},
                {15, QStringLiteral("C253"), work},
                {16, QStringLiteral("C254"), work}};
      return true;
    case 7:
      sideMax = 6;
      extras = {{slotLearn, QStringLiteral("T362"), learn}};
      return true;
    case 10:
      sideMax = 3;
      return true;
    case 1:
    case 2:
    case 4:
    case 8:
    case 11:
    case 12:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 21:
    case 22:
    case 23:
    case 26:
    case 27:
    case 28:
    case 31:
    case 32:
    case 330:
      sideMax = 0;
      return true;
    // An unknown kind returns false and leaves sideMax unchanged.
    default:
      return false;
  }
}

void closeKindTables(M200Call& call) {
  // Kinds 27, 28 and 330 write into the link database, so their target is logged under linkFile
  // and the other-side tables are not closed.
  const bool ownTarget = call.intla1 == 27 || call.intla1 == 28 || call.intla1 == 330;
  for (std::size_t i = 0; i < 2; ++i) {
    closeTwin(call, i);
    closeTable(call, call.rsSrc[i], call.fileName, call.tblSrc[i]);
    if (ownTarget) {
      closeTable(call, call.rsTarget[i], call.linkFile, call.tblTarget[i]);
    } else {
      closeTable(call, call.rsOther[i], call.otherFile, call.tblOther[i]);
      closeTable(call, call.rsTarget[i], call.targetFile, call.tblTarget[i]);
    }
  }
}

void closeSideTables(M200Call& call) {
  std::vector<ExtraTable> extras;
  if (!sideTables(call.intla1, call.intSideMax, extras)) {
    msgwarnSelect(QStringLiteral("vqmm200"), 20, QStringLiteral("m200mnt"),
                  QStringLiteral("intla1"), QString::number(call.intla1));
  }
  for (const ExtraTable& extra : extras) closeTable(call, extra.rsslot, extra.label, extra.table);
  // The loop also stops at the array's end, whatever intSideMax holds.
  for (int n = 3; n <= call.intSideMax && n < static_cast<int>(call.rsSrc.size()); ++n) {
    const auto i = static_cast<std::size_t>(n);
    closeTable(call, call.rsSrc[i], call.fileName, call.tblSrc[i]);
    closeTable(call, call.rsTarget[i], call.targetFile, call.tblTarget[i]);
  }
}

void markApplied(int kind) {
  QString& mark = g().strRunMark;
  // Kind 330 and kinds beyond the mark's length leave it alone; kind 6, for example, sets the
  // sixth character.
  if (kind == 330 || kind < 1 || kind > mark.size()) return;
  mark[kind - 1] = QLatin1Char('*');
}

}  // namespace

void m200Complete(M200Call& call) {
  m200mntTrace(call, QStringLiteral("10"));
  traceput(QStringLiteral(",[M200Mnt]　レコードセット　クローズ　開始"));
  closeKindTables(call);
  closeSideTables(call);
  markApplied(call.intla1);
  int err = 0;
  dbclose(call.intUpdSlot, err, false, call.strErrMsg);
  if (err != 0) {
    call.lngErr = err;
    M200Log(call.lngErr, call.fileName, QString(), QString(), QStringLiteral("ｸﾛｰｽﾞ"),
            call.strErrMsg);
  }
  m200mntTrace(call, QStringLiteral("11"));
  // Runs last, after every close, whatever lngErr holds.
  m200ResetSpecialRows(call);
}

}  // namespace vqm
