/*
 * Copies data kind 17's ordering-party rows from the update file into the target, then rebuilds
 * the ordering-party tree in four tables that the call opens itself. run() copies the rows from
 * the call's book up to kind 18's first book and opens the tables. It then matches node names,
 * numbers the added nodes, clears the other side's added nodes once a run, walks the hierarchy
 * with M200MntKai, and places and renumbers the newly prepared nodes. Failures set the shared
 * failed_ flag, which makes the result -1; record failures also log through fail(). Tables still
 * open are closed at the end of run() or by the destructor.
 */
#include "hierarchy_parts/m200mnt17.h"

#include "hierarchy_parts/m200kai.h"
#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200next.h"
#include "hierarchy_parts/m200rows.h"
#include "hierarchy_parts/m200treerows.h"

#include "common/edition.h"
#include "common/forms.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"

#include <array>
#include <vector>

namespace vqm {

namespace {

// kBook and kTop are passed as book and top to every group walk, node seek and the M200MntKai call
// here. removeOtherAdded deletes the other side's kBook rows from key 10000 up.
constexpr qint32 kBook = 2;
constexpr qint32 kTop = 7;
// Kind 18's rows begin here; they are that kind's to copy.
constexpr qint32 kNextKindBook = 20000000;
// Keys read from a node's M900 marks through markOf; a node counts as added or prepared when its
// key's value equals kData.
const QString kAdded = QStringLiteral("追加");
const QString kPrepared = QStringLiteral("追加準備");
const QString kData = QStringLiteral("data");

// One table of the ordering-party hierarchy that the call opens itself.
struct OwnTable {
  // The recordset slot that rsopen fills; dbslot is the database slot it is opened from.
  int rsslot;
  QString table;
  int dbslot;
  QString subject;  // first subject of its failure records
};

class Kind17 {
 public:
  Kind17(const QString& fileName, int updSlot, int kind, const M200Slots& src, const M200Slots& tgt,
         qint32 rangeStart, const QString& otherFile, const QString& targetFile, int otherSlot,
         int targetSlot, int inttiku, int intmode)
      : kind_(kind),
        src_(src),
        tgt_(tgt),
        rangeStart_(rangeStart),
        otherFile_(otherFile),
        targetFile_(targetFile),
        inttiku_(inttiku),
        intmode_(intmode),
        tables_{{{130, QStringLiteral("T246"), updSlot, fileName},
                 {140, QStringLiteral("T146"), updSlot, fileName},
                 {150, QStringLiteral("T246"), otherSlot, otherFile},
                 {160, QStringLiteral("T146"), targetSlot, targetFile}}} {}
  // A copy would close the same tables a second time.
  Kind17(const Kind17&) = delete;
  Kind17& operator=(const Kind17&) = delete;
  // A runtime error that leaves the call still closes what it opened.
  ~Kind17() { closeTables(false); }

  int run();

 private:
  void copyRows();
  bool copyRow(qint32 l000);
  bool startRow(int slot, const QVariantList& key);
  bool saveRow(int slot);
  bool openTables();
  void closeTables(bool logged);
  void matchNames();
  void numberAdded();
  void removeOtherAdded();
  void orderNew();
  bool setNode(const M200GroupRow& row, qint32 order, const QString* marks);
  void fail(int err, const QString& subject, const QString& table, const QString& action,
            const QString& msg);
  M200Slots list(int index) const;

  const int kind_;
  // References to the caller's groups; m200mnt_17 passes its own parameters, which outlive the
  // call.
  const M200Slots& src_;
  const M200Slots& tgt_;
  const qint32 rangeStart_;
  const QString otherFile_;
  const QString targetFile_;
  const int inttiku_;
  const int intmode_;
  const std::array<OwnTable, 4> tables_;
  // Set for each table that rsopen opened. closeTables clears it before closing, so a later close
  // skips that table.
  std::array<bool, 4> open_{};
  bool failed_ = false;
};

void Kind17::fail(int err, const QString& subject, const QString& table, const QString& action,
                  const QString& msg) {
  // Logs with the failing subject and table and an empty third field, then marks the call failed.
  M200Log(err, subject, table, QString(), action, msg);
  failed_ = true;
}

// Positions 1 and up stay without a table: the ordering parties have no detail table.
M200Slots Kind17::list(int index) const {
  // Every position but 0 is -1; list(3), for one, gives slot 160 followed by -1s.
  M200Slots group;
  group.fill(-1);
  group[0] = tables_[static_cast<std::size_t>(index)].rsslot;
  return group;
}

int Kind17::run() {
  // An inttiku of -1 leaves kind 17 untouched and reports success. Any other non-zero value warns
  // (21) and also returns 0.
  if (inttiku_ == -1) return 0;
  if (inttiku_ != 0) {
    msgwarnSelect(QStringLiteral("vqmm200"), 21, QStringLiteral("m200mnt_17"),
                  QStringLiteral("inttiku"), QString::number(inttiku_));
    return 0;
  }
  ProcessState& s = g();
  // The rows are copied before the tables open. A failure or a cancel there ends the call before
  // any tree step, with -1 for a failure and 0 for a cancel.
  copyRows();
  // openTables returns false only for the first table; a later table's failure sets failed_ and
  // stops the call here too.
  if (!openTables() || failed_ || s.intCancel != 0) {
    closeTables(true);
    return failed_ ? -1 : 0;
  }
  // Set before matchNames: "\r" under siblingEdition(), empty otherwise.
  s.strNodeList = siblingEdition() ? QStringLiteral("\r") : QString();
  matchNames();
  numberAdded();
  removeOtherAdded();
  // A non-zero result from the walk marks the call failed and skips the placing of prepared nodes.
  if (M200MntKai(kind_, list(0), list(1), list(2), list(3), kBook, kTop, kTop, rangeStart_, 0,
                 inttiku_, intmode_) == 0) {
    orderNew();
    // Runs again because orderNew turned prepared marks into added ones.
    numberAdded();
  } else {
    failed_ = true;
  }
  closeTables(true);
  return failed_ ? -1 : 0;
}

// --- the ordering-party rows ---

bool Kind17::startRow(int slot, const QVariantList& key) {
  // Seeks the Key00 key, then starts an edit when the row exists or a new row otherwise; the
  // caller copies fields and then calls saveRow.
  db::Recordset& rs = m200Rs(slot);
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral("="), key);
  const bool found = !rs.noMatch();
  int err = 0;
  QString msg;
  if (found) {
    rsedit(slot, err, false, msg);
  } else {
    rsaddnew(slot, err, false, msg);
  }
  if (err == 0) return true;
  fail(err, targetFile_, rs.name(), found ? QStringLiteral("編集失敗") : QStringLiteral("新規失敗"),
       msg);
  return false;
}

bool Kind17::saveRow(int slot) {
  int err = 0;
  QString msg;
  rsupdate(slot, err, false, msg);
  if (err == 0) return true;
  fail(err, targetFile_, m200Rs(slot).name(), QStringLiteral("更新失敗"), msg);
  // The pending edit or add is cancelled, so a failed save writes nothing.
  m200Rs(slot).cancelUpdate();
  return false;
}

// One party: its T131 row (L000, 0) first when the update file has one, then its T130 row;
// with a T131 row an installed party keeps the node id it has.
bool Kind17::copyRow(qint32 l000) {
  db::Recordset& side = m200Rs(src_[1]);
  side.setIndex(QStringLiteral("Key00"));
  side.seek(QStringLiteral("="), {l000, 0});
  const bool withSide = !side.noMatch();
  if (withSide) {
    if (!startRow(tgt_[1], {l000, 0})) return false;
    m200CopyFields(src_[1], tgt_[1]);
    if (!saveRow(tgt_[1])) return false;
  }
  if (!startRow(tgt_[0], {l000})) return false;
  db::Recordset& target = m200Rs(tgt_[0]);
  // An existing party with a side row keeps its L001: an installed L001 of 12 and an update L001
  // of 30 leave 12. A new row, a party without a side row or a kept value of 0 takes the update's
  // value.
  const qint32 kept = withSide && target.editMode() == db::EditMode::Edit
                          ? snull(tgt_[0], QStringLiteral("L001")).toInt()
                          : 0;
  m200CopyFields(src_[0], tgt_[0]);
  if (kept != 0) target.setValue(QStringLiteral("L001"), kept);
  return saveRow(tgt_[0]);
}

void Kind17::copyRows() {
  ProcessState& s = g();
  db::Recordset& rs = m200Rs(src_[0]);
  rs.setIndex(QStringLiteral("Key00"));
  // Starts at the call's book on Key00 and copies each party in key order.
  rs.seek(QStringLiteral(">="), {rangeStart_});
  if (rs.noMatch()) return;
  while (!rs.eof() && s.intCancel == 0) {
    const qint32 l000 = rs.value(QStringLiteral("L000")).toInt();
    // Rows from kNextKindBook up end the copy; a failed row ends it too, leaving failed_ set.
    if (l000 >= kNextKindBook) return;
    if (!copyRow(l000)) return;
    rs.moveNext();
    s.events.doEvents();
  }
}

// --- the hierarchy tables of the call ---

bool Kind17::openTables() {
  // Each table is tried. Only a failure of the first returns false; failures of the others are
  // logged, the tables are left closed and failed_ is set.
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    const OwnTable& t = tables_[i];
    int err = 0;
    QString msg;
    rsopen(t.table, t.rsslot, t.dbslot, err, false, msg);
    if (err != 0) {
      fail(err, t.subject, t.table, QStringLiteral("ｵｰﾌﾟﾝ"), msg);
      if (i == 0) return false;
    } else {
      open_[i] = true;
    }
  }
  return true;
}

void Kind17::closeTables(bool logged) {
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (!open_[i]) continue;
    open_[i] = false;
    const OwnTable& t = tables_[i];
    int err = 0;
    QString msg;
    rsclose(t.rsslot, err, false, msg);
    if (err != 0 && logged) fail(err, t.subject, t.table, QStringLiteral("ｸﾛｰｽﾞ"), msg);
  }
}

void Kind17::matchNames() {
  ProcessState& s = g();
  const int slot = tables_[1].rsslot;
  // Walks the update file's T146 group of kBook and kTop, node by node.
  for (bool at = m200FirstOfGroup(slot, kBook, kTop, 0); at && s.intCancel == 0;) {
    const M200NodeKey key = m200NodeKey(slot);
    // Node ids below 10000 are matched through the tree with all four groups; the others go
    // through m200kainam against the target's T146, with their M010 value.
    const int result = key.l001 < 10000 ? M200KaiNamTree(kind_, list(0), list(1), list(2), list(3),
                                                         kBook, key.l001, inttiku_, intmode_)
                                        : m200kainam(kind_, tables_[3].rsslot, kBook, kTop,
                                                     snull(slot, QStringLiteral("M010")).toString(),
                                                     key.l001, inttiku_, intmode_);
    // The first non-zero result marks the call failed and ends the walk; run() still goes on to
    // its later steps.
    if (result != 0) {
      failed_ = true;
      return;
    }
    at = m200NextOfGroup(slot, kBook, kTop, 0, key);
    s.events.doEvents();
  }
}

// The top nodes are read whole before any is renumbered: a new order number moves a node
// within the index being walked.
bool Kind17::setNode(const M200GroupRow& row, qint32 order, const QString* marks) {
  // Finds the node in the target's T146 by book, node id and period; a missing node is passed over
  // as success.
  const int slot = tables_[3].rsslot;
  db::Recordset& rs = m200Rs(slot);
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral("="), {kBook, row.key.l001, row.key.d000, row.key.d001});
  if (rs.noMatch()) return true;
  int err = 0;
  QString msg;
  rsedit(slot, err, false, msg);
  if (err != 0) {
    fail(err, targetFile_, rs.name(), QStringLiteral("編集失敗"), msg);
    return false;
  }
  // L003 takes the order; M900 is replaced only when marks are handed in.
  rs.setValue(QStringLiteral("L003"), order);
  if (marks != nullptr) rs.setValue(QStringLiteral("M900"), *marks);
  rsupdate(slot, err, false, msg);
  if (err == 0) return true;
  fail(err, targetFile_, rs.name(), QStringLiteral("更新失敗"), msg);
  rs.cancelUpdate();
  return false;
}

QString markOf(const M200GroupRow& row, const QString& key) {
  QString value;
  keyvalget(row.m900, key, value);
  return value;
}

void Kind17::numberAdded() {
  ProcessState& s = g();
  // Gives the added nodes 1, 2, 3 and so on, in the order m200GroupRows returns them; other nodes
  // keep their L003. Added, standard, added yields 1 and 2.
  qint32 counter = 0;
  for (const M200GroupRow& row : m200GroupRows(tables_[3].rsslot, kBook, kTop, 0)) {
    if (s.intCancel != 0) return;
    if (markOf(row, kAdded) == kData && !setNode(row, ++counter, nullptr)) return;
    s.events.doEvents();
  }
}

// Once a run: the other side's added nodes go before the first file of the kind is applied.
void Kind17::removeOtherAdded() {
  ProcessState& s = g();
  const QString& marks = s.strRunMark;
  // strRunMark holds one character per kind, and a space at kind_ - 1 lets the removal run; kind
  // 17 reads index 16. A kind outside the string skips the removal, and this call never changes
  // the mark.
  if (kind_ < 1 || kind_ > marks.size() || marks.at(kind_ - 1) != QLatin1Char(' ')) return;
  const int slot = tables_[2].rsslot;
  db::Recordset& rs = m200Rs(slot);
  rs.setIndex(QStringLiteral("Key00"));
  // Deletes the other file's T246 rows of kBook from 10000 up. It seeks again after each deletion,
  // since the cursor's row is gone; a failed deletion is logged and ends the removal.
  rs.seek(QStringLiteral(">="), {kBook, 10000});
  while (!rs.noMatch() && !rs.eof() && s.intCancel == 0 &&
         rs.value(QStringLiteral("L000")).toInt() == kBook) {
    int err = 0;
    QString msg;
    rsdelete(slot, err, false, msg);
    if (err != 0) {
      fail(err, otherFile_, rs.name(), QStringLiteral("削除失敗"), msg);
      return;
    }
    s.events.doEvents();
    rs.seek(QStringLiteral(">="), {kBook, 10000});
  }
}

// The nodes the walk added go after the added nodes that stand before the first standard
// node, in the order the walk added them.
void Kind17::orderNew() {
  ProcessState& s = g();
  const std::vector<M200GroupRow> rows = m200GroupRows(tables_[3].rsslot, kBook, kTop, 0);
  // 9999 means no standard node has been seen. Prepared nodes are passed over, and added nodes
  // standing before the first standard node set addedBefore.
  qint32 firstStandard = 9999;
  bool addedBefore = false;
  for (const M200GroupRow& row : rows) {
    if (s.intCancel != 0) break;
    if (markOf(row, kPrepared).isEmpty()) {
      if (markOf(row, kAdded) != kData) {
        firstStandard = row.key.l003;
        break;
      }
      addedBefore = true;
    }
    s.events.doEvents();
  }
  // Without a standard node the bound becomes 10000.
  if (firstStandard == 9999) firstStandard = 10000;
  const qint32 lastAdded = M200NextAddL003(0, kind_, tables_[3].rsslot, kBook, kTop, 0);
  for (const M200GroupRow& row : rows) {
    if (s.intCancel != 0) return;
    if (markOf(row, kPrepared) == kData) {
      QString marks = row.m900;
      // Only the exact text "追加準備=data;" is renamed; any other spelling of the mark stays as it
      // is.
      marks.replace(QStringLiteral("追加準備=data;"), QStringLiteral("追加=data;"));
      // The order comes from m200Add, given the node's distance below the first standard node and,
      // when added nodes stand before it, the last added order.
      const qint32 order = m200Add(firstStandard - row.key.l003, addedBefore ? lastAdded : 0);
      if (!setNode(row, order, &marks)) return;
    }
    s.events.doEvents();
  }
}

}  // namespace

int m200mnt_17(const QString& fileName, int updSlot, int kind, const M200Slots& /*rsTwin*/,
               const M200Slots& rsSrc, const M200Slots& /*rsOther*/, const M200Slots& rsTarget,
               qint32& lastBook, const QString& otherFile, const QString& targetFile, int otherSlot,
               int targetSlot, int inttiku, int intmode) {
  // lastBook is copied into rangeStart_ and only read; rsTwin and rsOther are not used.
  Kind17 call(fileName, updSlot, kind, rsSrc, rsTarget, lastBook, otherFile, targetFile, otherSlot,
              targetSlot, inttiku, intmode);
  return call.run();
}

}  // namespace vqm
