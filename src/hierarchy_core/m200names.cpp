#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kindutil.h"
#include "hierarchy_parts/m200pattern.h"
#include "hierarchy_parts/m200rows.h"

#include "common/forms.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"

namespace vqm {

using namespace kindutil;

namespace {

const QString kAlias = QStringLiteral("ｴｲﾘｱｽ関数");
const QString kHolidayShift = QStringLiteral("週休補正区分");
const QString kAutoLoad = QStringLiteral("自動読込");

QString rowName(int slot) { return snull(slot, QStringLiteral("A000")).toString(); }

// Stands the second cursor on the row (A000, L003) of the first one's current row, or on the
// incoming row's key; false when the target holds no such row.
bool seekSame(int cursor, int fromSlot) {
  const db::Recordset& from = g().rsSlot[fromSlot];
  db::Recordset& rs = g().rsSlot[cursor];
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral("="),
          {from.value(QStringLiteral("A000")), from.value(QStringLiteral("L003"))});
  return !rs.noMatch();
}

// Deletes the target row of the incoming row's key, when there is one.
bool deleteSame(M200Call& call, int fromSlot) {
  if (!seekSame(call.rsTarget[1], fromSlot)) return true;
  return record(call, Op::Delete, call.rsTarget[1], call.targetFile, call.tblTarget[1],
                QStringLiteral("更新失敗"));
}

// Adds the current incoming row to the target; district data when asked.
bool addRow(M200Call& call, bool markDistrict) {
  const int dst = call.rsTarget[0];
  if (!record(call, Op::AddNew, dst, call.linkFile, call.tblTarget[0],
              QStringLiteral("新規失敗"))) {
    return false;
  }
  m200CopyFields(call.rsSrc[0], dst);
  if (markDistrict) {
    QString options = snull(dst, QStringLiteral("M900")).toString();
    keyvalset(options, QStringLiteral("代理店"), QStringLiteral("data"));
    g().rsSlot[dst].setValue(QStringLiteral("M900"), options);
  }
  return record(call, Op::Update, dst, call.linkFile, call.tblTarget[0],
                QStringLiteral("更新失敗"));
}

// The whole table from its first row: the entries have no book, and a name that sorts before
// the book number's text would otherwise keep an earlier district file's mark.
bool walkFromFirst(int slot) {
  db::Recordset& rs = g().rsSlot[slot];
  rs.setIndex(QStringLiteral("Key00"));
  return rsmovefirst(slot) == 0;
}

// Kind 27, first file of the run: the district alias rows go, the other rows lose their
// district mark ("週休補正区分" keeps it).
void clearDistrictNames(M200Call& call) {
  const int walk = call.rsTarget[0];
  const int cursor = call.rsTarget[1];
  db::Recordset& rs = g().rsSlot[walk];
  if (!walkFromFirst(walk)) return;
  while (going(call) && !rs.eof()) {
    const QString name = rowName(walk);
    if (name != kHolidayShift && !m200DistrictMark(walk).isEmpty() && seekSame(cursor, walk)) {
      if (name == kAlias) {
        if (!record(call, Op::Delete, cursor, call.targetFile, call.tblTarget[1],
                    QStringLiteral("更新失敗"))) {
          return;
        }
      } else {
        if (!record(call, Op::Edit, cursor, call.targetFile, call.tblTarget[1],
                    QStringLiteral("更新失敗"))) {
          return;
        }
        QString options = snull(cursor, QStringLiteral("M900")).toString();
        keyvalset(options, QStringLiteral("代理店"), QString());
        g().rsSlot[cursor].setValue(QStringLiteral("M900"), options);
        if (!record(call, Op::Update, cursor, call.targetFile, call.tblTarget[1],
                    QStringLiteral("更新失敗"))) {
          return;
        }
      }
    }
    rs.moveNext();
    yieldRow();
  }
}

// Kind 27: each incoming alias row replaces the target's row of its key.
void copyAliases(M200Call& call) {
  const int src = call.rsSrc[0];
  db::Recordset& in = g().rsSlot[src];
  if (!walkFromFirst(src)) return;
  bool markDistrict = false;
  if (call.inttiku == -1) {
    markDistrict = true;
  } else if (call.inttiku != 0) {
    msgwarnSelect(QStringLiteral("vqmm200"), 7, QStringLiteral("m200mnt"),
                  QStringLiteral("inttiku "), QString::number(call.inttiku));
  }
  while (going(call) && !in.eof()) {
    if (rowName(src) == kAlias) {
      if (!deleteSame(call, src) || !addRow(call, markDistrict)) return;
    }
    in.moveNext();
    yieldRow();
  }
}

bool autoLoadRow(int slot) {
  const db::Recordset& rs = g().rsSlot[slot];
  return !rs.eof() && rowName(slot).startsWith(kAutoLoad);
}

// Kind 28, first file of the run: the target's auto-load block goes.
void deleteAutoLoadBlock(M200Call& call) {
  const int cursor = call.rsTarget[1];
  db::Recordset& rs = g().rsSlot[cursor];
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">="), {kAutoLoad});
  if (rs.noMatch()) return;
  while (going(call) && autoLoadRow(cursor)) {
    if (!record(call, Op::Delete, cursor, call.targetFile, call.tblTarget[1],
                QStringLiteral("更新失敗"))) {
      return;
    }
    rs.moveNext();
    yieldRow();
  }
}

// Kind 28: the incoming auto-load block. A row of a key that an earlier file of the run
// brought replaces it, where adding it again would fail on the key.
void copyAutoLoadBlock(M200Call& call) {
  const int src = call.rsSrc[0];
  db::Recordset& in = g().rsSlot[src];
  in.setIndex(QStringLiteral("Key00"));
  in.seek(QStringLiteral(">="), {kAutoLoad});
  if (in.noMatch()) return;
  while (going(call) && autoLoadRow(src)) {
    if (!deleteSame(call, src) || !addRow(call, false)) return;
    in.moveNext();
    yieldRow();
  }
}

}  // namespace

void m200Names(M200Call& call) {
  switch (call.intla1) {
    case 27:
      if (firstOfKind(27)) clearDistrictNames(call);
      if (going(call)) copyAliases(call);
      break;
    case 28:
      if (firstOfKind(28)) deleteAutoLoadBlock(call);
      if (going(call)) copyAutoLoadBlock(call);
      break;
    default:
      // Kinds 31 and 32: the pattern routine records its own failures and leaves those that
      // fail the run in the run's error; its result does not end the call, so that a file of
      // all kinds without the kind's header goes on with the next kind.
      M200MntPattern(call.fileName, call.intUpdSlot, call.intla1, call.rsTwin, call.rsSrc,
                     call.rsOther, call.rsTarget, call.lngBookTo, call.otherFile, call.targetFile,
                     call.intOtherSlot, call.intTargetSlot, call.inttiku, call.intmode);
      break;
  }
}

}  // namespace vqm
