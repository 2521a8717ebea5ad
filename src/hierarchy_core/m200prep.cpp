/*
 * The first stage of the general path. On a district file (inttiku -1) the target book's
 * district-marked rows go, but only for the first file of the kind in the run; any other non-zero
 * inttiku only raises a warning. It then chooses the side tables of the kind, opens the learn and
 * work tables of kinds 6 and 7, and opens the side tables in both the source and target slots.
 * Failures are logged and leave their code in call.lngErr, and every later step still runs.
 */
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kindutil.h"
#include "hierarchy_core/m200path.h"
#include "hierarchy_core/s000tbl.h"

#include "hierarchy_parts/m200log.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

#include <QTime>

namespace vqm {

namespace {

const QString kL000 = QStringLiteral("L000");
constexpr int kSlotC254 = 16;  // recordset slot of the link database's second work table

// The district rows of the target book's hierarchy go (first district file of the kind).
void removeDistrictNodes(M200Call& call) {
  ProcessState& s = g();
  const int slot = call.rsTarget[0];
  db::Recordset& rs = s.rsSlot[slot];
  m200UseIndex(rs, QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">"), {call.lngBookFrom});
  if (rs.noMatch()) return;
  while (!rs.eof() && s.intCancel == 0) {
    const QVariant book = rs.value(kL000);
    // The walk ends at the first row of another book or with a null book.
    if (db::isNull(book) || book.toInt() != call.lngBookFrom) break;
    if (!m200Mark(slot, QStringLiteral("代理店")).isEmpty()) {
      // A row without the district mark is kept; the first failed delete is logged and ends the
      // walk.
      rsdelete(slot, call.lngErr, false, call.strErrMsg);
      if (call.lngErr != 0) {
        M200Log(call.lngErr, call.targetFile, call.tblTarget[0], QString(),
                QStringLiteral("削除失敗"), call.strErrMsg);
        return;
      }
    }
    rs.moveNext();
    s.events.doEvents();
  }
}

// The side tables of the kind at positions 3 and up.
void chooseSideTables(M200Call& call) {
  // Modes 101 and 106 take the T15x/T16x tables, every other mode the T25x/T26x ones.
  const bool standard = call.intmode == 101 || call.intmode == 106;
  QStringList names;
  switch (call.intla1) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 12:
      // These kinds have no side tables: names stays empty and intSideMax becomes 0.
      break;
    case 3:
      names = {QStringLiteral("T250"), QStringLiteral("T251")};
      break;
    case 6:
      names = standard ? QStringList{"T150", "T151", "T152", "T153"}
                       : QStringList{"T250", "T251", "T252", "T253"};
      break;
    case 7:
      names = standard ? QStringList{"T160", "T161", "T162", "T163"}
                       : QStringList{"T260", "T261", "T262", "T263"};
      break;
    case 10:
      names = {QStringLiteral("T282")};
      break;
    default:
      // An unknown kind returns before intSideMax is set, so the value it held before stays.
      msgwarnSelect(QStringLiteral("vqmm200"), 11, QStringLiteral("m200mnt"),
                    QStringLiteral("intla1"), QString::number(call.intla1));
      return;
  }
  // Side tables take positions 3 and up, so intSideMax is their last position: kind 6 has four
  // names and gets 6 (positions 3 to 6), kind 10 has one name and gets 3.
  call.intSideMax = names.isEmpty() ? 0 : 2 + int(names.size());
  for (int i = 0; i < names.size(); ++i) {
    call.tblSrc[3 + i] = names[i];
    call.tblTarget[3 + i] = names[i];
  }
}

// Opens a table into a slot; a failure is logged with the label of its file.
void openLogged(M200Call& call, const QString& table, int rsslot, int dbslot,
                const QString& label) {
  qint32 err = 0;
  rsopen(table, rsslot, dbslot, err, false, call.strErrMsg);
  if (err == 0) return;
  // Only a failure writes lngErr, so a later successful open does not clear it.
  call.lngErr = err;
  M200Log(call.lngErr, label, table, QString(), QStringLiteral("ｵｰﾌﾟﾝ"), call.strErrMsg);
}

// A work table of the link database, made from the user file's table when missing.
void ensureWorkTable(M200Call& call, const QString& work, const QString& from) {
  // When the work table already exists (exact-case name), it is kept as it is.
  if (g().dbSlot[slotLink].tableNames().contains(work, Qt::CaseSensitive)) return;
  // A code of its own: the copy ends with 0 on success and must not clear an earlier failure.
  qint32 err = 0;
  s000tbl(slotLink, work, slotUser, from, err, false, call.strErrMsg);
  if (err == 0) return;
  if (call.lngErr == 0) call.lngErr = err;
  M200Log(err, QStringLiteral("作業"), work, QString(), QStringLiteral("作成失敗"), call.strErrMsg);
}

void openExtraTables(M200Call& call) {
  if (call.intla1 == 6) {
    traceput(QStringLiteral(",(M200Mnt)追加ﾒﾝﾃﾅﾝｽで単価表(") + QString::number(call.intla1) +
             QStringLiteral(")のﾒﾝﾃﾅﾝｽが実行　[") +
             g().clock->now().time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']'));
    openLogged(call, QStringLiteral("T352"), slotLearn, slotLearn, QStringLiteral("学習"));
    ensureWorkTable(call, QStringLiteral("C253"), QStringLiteral("T253"));
    ensureWorkTable(call, QStringLiteral("C254"), QStringLiteral("T254"));
    // The work tables are made first so that these opens find them.
    openLogged(call, QStringLiteral("C253"), slotLink, slotLink, QStringLiteral("作業"));
    openLogged(call, QStringLiteral("C254"), kSlotC254, slotLink, QStringLiteral("作業"));
  } else if (call.intla1 == 7) {
    openLogged(call, QStringLiteral("T362"), slotLearn, slotLearn, QStringLiteral("学習"));
  }
}

void openSideTables(M200Call& call) {
  // For each position the source table is opened first and then the target; the first failure ends
  // the loop. Both sides use the same table name, and the log label names the file whose open
  // failed.
  for (int i = 3; i <= call.intSideMax; ++i) {
    qint32 err = 0;
    rsopen(call.tblSrc[i], call.rsSrc[i], call.intUpdSlot, err, false, call.strErrMsg);
    QString label = call.fileName;
    if (err == 0) {
      rsopen(call.tblTarget[i], call.rsTarget[i], call.intTargetSlot, err, false, call.strErrMsg);
      label = call.targetFile;
    }
    if (err != 0) {
      call.lngErr = err;
      M200Log(call.lngErr, label, call.tblSrc[i], QString(), QStringLiteral("ｵｰﾌﾟﾝ"),
              call.strErrMsg);
      return;
    }
  }
}

}  // namespace

void m200Prepare(M200Call& call) {
  if (call.inttiku == -1) {
    if (kindutil::firstOfKind(call.intla1)) removeDistrictNodes(call);
  } else if (call.inttiku != 0) {
    msgwarnSelect(QStringLiteral("vqmm200"), 10, QStringLiteral("m200mnt"),
                  QStringLiteral("inttiku "), QString::number(call.inttiku));
  }
  // The names must be chosen before openSideTables reads intSideMax and the table lists.
  chooseSideTables(call);
  openExtraTables(call);
  openSideTables(call);
}

}  // namespace vqm
