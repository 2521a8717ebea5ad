/*
 * Carries the user's own rows of a table over to the revised standard versions that an update list
 * names, and for codes 54 and 64 moves their rows in a side table along with them. run reads the
 * list and works the side table's block before the user table's block. Each listed row is sought
 * in the user table and in the source table, and classify sets chk_. carryListed then rewrites the
 * user row under a marked code. checkBranches may stop the carry, and laterVersions adds marked
 * copies for the later source versions. report and reportError log failures and set the process
 * error code.
 */
#include "appliers/make10.h"

#include "appliers/conventions.h"
#include "appliers/makechk.h"
#include "appliers/nullable.h"
#include "appliers/trap.h"
#include "appliers/updatelist.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"
#include "text/convert.h"
#include "text/dayserial.h"

#include <array>
#include <utility>
#include <vector>

namespace vqm {

namespace {

const QString kUpdating = QStringLiteral("更新中...");
// The side table of codes 54 and 64 is worked in a slot of its own, so that the user table
// stays open in slot 12 throughout.
constexpr int kSideSlot = slotUpdStd;

// These are the log codes of report. Each of them except kSideRowRemoved also becomes the process
// error code. actionOf turns a code into the action text of the log, and 0, used for a trapped
// error, falls to the default.
enum : qint32 {
  kCloseFailed = -12,
  kOpenFailed = -11,
  kSideRowRemoved = -6,
  kDeleteFailed = -4,
  kAddFailed = -3,
  kSaveFailed = -2,
  kEditFailed = -1,
};

QString actionOf(qint32 code) {
  switch (code) {
    case kCloseFailed:
      return QStringLiteral("ｸﾛｰｽﾞ");
    case kOpenFailed:
      return QStringLiteral("ｵｰﾌﾟﾝ");
    case kSideRowRemoved:
      return QStringLiteral("ﾕｰｻﾞｰ歩掛削除");
    case kDeleteFailed:
      return QStringLiteral("ﾚｺｰﾄﾞの削除");
    case kAddFailed:
      return QStringLiteral("ﾚｺｰﾄﾞの追加");
    case kSaveFailed:
      return QStringLiteral("ﾚｺｰﾄﾞの更新");
    case kEditFailed:
      return QStringLiteral("ﾚｺｰﾄﾞの編集");
    default:
      return QStringLiteral("ｴﾗｰ発生");
  }
}

// The entries of code 54's option list that a later version must not inherit.
const std::array<QString, 3> kPackageKeys = {QStringLiteral("施工パッケージ"),
                                             QStringLiteral("施工パッケージ一覧"),
                                             QStringLiteral("施工パッケージ追加")};

// A linear scan of the field definitions; fill uses it to skip user fields that the source table
// lacks.
bool hasField(const db::Recordset& rs, const QString& name) {
  for (int i = 0; i < rs.fieldCount(); ++i) {
    if (rs.fieldDef(i).name == name) return true;
  }
  return false;
}

// Marks a code as the user's by setting its second character to '@', so AB12 becomes A@12. A code
// shorter than two characters comes back unchanged.
QString withMark(QString code) {
  if (code.size() >= 2) code[1] = QLatin1Char('@');
  return code;
}

// Together with L000 and A000, these fields find one side row again by seek in moveSideRow.
struct SideKey {
  QVariant i000, l010, l003, l011;
};

class Carry {
 public:
  // side_ holds for codes 54 and 64, the only codes that have a side table (T253 or T263).
  Carry(int ind, const QString& workFolder)
      : ind_(ind), path_(updateListPath(workFolder)), side_(ind == 54 || ind == 64) {}
  void run();

 private:
  bool start();
  void readSideBlock(const QStringList& items);
  void listedSideGroup(const ListedRow& row);
  void readTableBlock(const QStringList& items);
  void listedRow(const ListedRow& row);
  void noteSource();
  void classify();
  void carryListed();
  void checkBranches();
  void laterVersions();
  void carryLater();
  void collectCarried();
  void copyStep();
  void fill(db::Recordset& user);
  void takeSerial();
  void moveSideRows(qint16 userI010);
  void moveSideRow(const SideKey& key, qint16 userI010);
  void closeSide();
  bool listed(const QString& name) const { return listedFields_.contains(name); }
  qint16 i010(int rsslot) const;
  void showProgress() const;
  void dropPending();
  void report(qint32 code, const QString& table, const QString& message);
  void reportError(const text::RuntimeError& e);
  template <typename F>
  bool guarded(F step) {
    return trapped(step, [this](const text::RuntimeError& e) { reportError(e); });
  }

  int ind_;
  QString path_;
  bool side_;
  bool sideOpen_ = false;
  int src_ = slotDiff;
  QString srcDesc_;
  QString userTable_;
  QString sideTable_;
  QString progress_;
  ListedRow listed_;
  double start_ = 0;  // day serials of the listed period
  double end_ = 0;
  QStringList listedFields_;
  // chk_ carries the state of one listed row between the steps. "0" means nothing was found to
  // carry, "1" and "2" are set by classify, "3" marks a later version being copied, and an empty
  // value means the carry was stopped.
  QString chk_;
  // newCode_ is the marked code the user row gets. After a later copy it is the code that the next
  // later version is carried from.
  QString newCode_;
  QString laterCode_;
  QVariant srcD000_;
  QVariant srcD001_;
  QVariant srcA004_;
  qint16 userI010_ = 0;
  qint16 stdI010_ = 0;
  // The listed values of the user's carried row, Null and line breaks as they were.
  std::vector<std::pair<QString, QVariant>> carried_;
};

void Carry::run() {
  if (!start()) return;
  QStringList items;
  // A list that cannot be read is reported, and nothing is carried.
  if (!guarded([&] { items = readUpdateList(path_); })) return;
  if (side_) readSideBlock(items);
  // Without its side table a carried row would leave its side rows behind under the old code.
  if (g().intMainteErr == 0) readTableBlock(items);
  closeSide();
}

bool Carry::start() {
  ProcessState& s = g();
  const db::Recordset& user = s.rsSlot[slotUser];
  // A user twin that the revision did not find has nothing to carry.
  if (!user.isSet() || !user.isOpen()) return false;
  return guarded([&] {
    s.rsSlot[slotUser].setIndex(QStringLiteral("Key00"));
    // The source of the revised rows is the installed standard when the panel's Check5(1) is set,
    // and the incoming table otherwise. Both are walked on Key01.
    src_ = s.panel.Check5(1).value() != 0 ? slotStd : slotDiff;
    s.rsSlot[src_].setIndex(QStringLiteral("Key01"));
    userTable_ = user.name();
    progress_ = kUpdating + QLatin1Char('\r') + slotFileName(slotUser) + QLatin1Char('[') +
                userTable_ + QLatin1Char(']');
    srcDesc_ = readDescription(src_, s.rsSlot[src_].name());
    readDescription(slotUser, userTable_);
  });
}

void Carry::readSideBlock(const QStringList& items) {
  sideTable_ = ind_ == 54 ? QStringLiteral("T253") : QStringLiteral("T263");
  int err = 0;
  QString msg;
  rsopen(sideTable_, kSideSlot, slotUser, err, false, msg);
  if (err != 0) {
    report(kOpenFailed, sideTable_, msg);
    return;
  }
  sideOpen_ = true;
  // The side table stays open even when the list has no block for it; closeSide closes it at the
  // end of run.
  const qsizetype from = findBlock(items, sideTable_);
  if (from < 0) return;
  readBlock(
      items, from, 25, [this](const ListedRow& row) { listedSideGroup(row); },
      [this](const text::RuntimeError& e) { reportError(e); });
}

// A listed side group follows the revised version of its item whether or not its user row is
// carried later: the user row may be gone, or refused.
void Carry::listedSideGroup(const ListedRow& row) {
  listed_ = row;
  chk_ = QStringLiteral("0");
  qint16 userI010 = 0;
  const bool found = guarded([&] {
    // In the side block the list column holds the user row's I010, not field names as it does in
    // the user table's block.
    userI010 = text::cint(row.list);
    start_ = text::toDaySerial(row.start);
    end_ = text::toDaySerial(row.end);
    db::Recordset& src = g().rsSlot[src_];
    src.setIndex(QStringLiteral("Key01"));
    // Finds the first source key at or after the listed item and start; classify then decides
    // whether it is the same item with the same start.
    src.seek(QStringLiteral(">="), {row.l000, row.a004, row.start, row.start});
    if (src.noMatch() || src.eof()) return;
    newCode_ = fieldText(src_, QStringLiteral("A000"));
    noteSource();
    stdI010_ = i010(src_);
    classify();
  });
  // Only a group found again with the listed start (chk_ "1" or "2") moves. A trapped error or a
  // miss leaves its side rows under the listed code.
  if (!found || (chk_ != QLatin1String("1") && chk_ != QLatin1String("2"))) return;
  newCode_ = withMark(newCode_);
  moveSideRows(userI010);
}

void Carry::readTableBlock(const QStringList& items) {
  const qsizetype from = findBlock(items, userTable_);
  if (from < 0) return;
  readBlock(
      items, from, 23, [this](const ListedRow& row) { listedRow(row); },
      [this](const text::RuntimeError& e) { reportError(e); });
}

void Carry::listedRow(const ListedRow& row) {
  listed_ = row;
  // In the user table's block the list column names the fields the user changed, separated by
  // spaces. fill keeps these fields, and collectCarried copies them to later versions.
  listedFields_ = row.list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  chk_ = QStringLiteral("0");
  const bool done = guarded([&] {
    start_ = text::toDaySerial(row.start);
    end_ = text::toDaySerial(row.end);
    ProcessState& s = g();
    db::Recordset& user = s.rsSlot[slotUser];
    user.setIndex(QStringLiteral("Key00"));
    user.seek(QStringLiteral("="), {row.l000, row.code});
    // A listed row that is no longer in the user table leaves chk_ at "0", so neither later step
    // runs.
    if (user.noMatch()) return;
    userI010_ = side_ ? i010(slotUser) : 0;
    db::Recordset& src = s.rsSlot[src_];
    src.setIndex(QStringLiteral("Key01"));
    src.seek(QStringLiteral(">="), {row.l000, row.a004, row.start});
    if (src.noMatch()) return;
    newCode_ = fieldText(src_, QStringLiteral("A000"));
    noteSource();
    stdI010_ = side_ ? i010(src_) : 0;
    classify();
    carryListed();
  });
  // A step that threw may have left the user row in edit mode; dropping the edit keeps the next
  // operation from saving it.
  if (!done) {
    dropPending();
    return;
  }
  // checkBranches may clear chk_, so chk_ is tested again before the later versions are walked.
  if (chk_ == QLatin1String("1") || chk_ == QLatin1String("2")) {
    guarded([this] { checkBranches(); });
    if (chk_ == QLatin1String("1") || chk_ == QLatin1String("2")) {
      guarded([this] { laterVersions(); });
    }
  }
}

void Carry::noteSource() {
  const db::Recordset& src = g().rsSlot[src_];
  srcD000_ = src.value(QStringLiteral("D000"));
  srcD001_ = src.value(QStringLiteral("D001"));
  srcA004_ = src.value(QStringLiteral("A004"));
}

void Carry::classify() {
  const db::Recordset& src = g().rsSlot[src_];
  const Tri sameItem = sameValue(src.value(QStringLiteral("L000")), listed_.l000) &&
                       sameValue(srcA004_, listed_.a004) && sameDay(srcD000_, start_);
  // Take a listed period from day 100 to 200. A source row of the same L000 and A004 running from
  // 100 to 200 gives "1", one from 100 to 300 gives "2", and one starting at 101 leaves "0".
  if ((sameItem && sameDay(srcD001_, end_)).isTrue()) {
    chk_ = QStringLiteral("1");
  } else if (sameItem.isTrue()) {
    chk_ = QStringLiteral("2");
  }
}

void Carry::carryListed() {
  ProcessState& s = g();
  int err = 0;
  QString msg;
  if (chk_ == QLatin1String("1")) {
    newCode_ = withMark(newCode_);
    rsedit(slotUser, err, false, msg);
    if (err != 0) {
      report(kEditFailed, userTable_, msg);
      return;
    }
    copyStep();
    return;
  }
  if (chk_ != QLatin1String("2")) return;
  qint32 result = 0;
  // The check is given the user and standard slots. Afterwards the user row and the source row are
  // sought again by key before the edit.
  makechk(1, ind_, slotUser, slotStd, result);
  showProgress();
  // A refused period has been reported by the check; the user row stays as it is.
  if (result != 0) return;
  db::Recordset& user = s.rsSlot[slotUser];
  user.setIndex(QStringLiteral("Key00"));
  user.seek(QStringLiteral("="), {listed_.l000, listed_.code});
  if (user.noMatch()) return;
  db::Recordset& src = s.rsSlot[src_];
  src.setIndex(QStringLiteral("Key00"));
  // Key00 on the source finds the exact new version, so fill copies from that version.
  src.seek(QStringLiteral("="), {listed_.l000, newCode_});
  if (src.noMatch()) return;
  newCode_ = withMark(newCode_);
  rsedit(slotUser, err, false, msg);
  if (err != 0) {
    report(kEditFailed, userTable_, msg);
    return;
  }
  copyStep();
}

// Another branch of the item in the user table that starts after the listed start keeps the
// later versions from being carried.
void Carry::checkBranches() {
  db::Recordset& user = g().rsSlot[slotUser];
  // The first 23 characters of the listed code are taken as the item; every user row whose A000
  // starts with them is walked as a branch of it.
  const QString item = listed_.code.left(23);
  user.setIndex(QStringLiteral("Key00"));
  user.seek(QStringLiteral(">="), {listed_.l000, item});
  while (!user.noMatch() && !user.eof()) {
    if (!sameValue(user.value(QStringLiteral("L000")), listed_.l000).isTrue() ||
        !fieldText(slotUser, QStringLiteral("A000")).startsWith(item)) {
      return;
    }
    // A branch starting after the listed start clears chk_, so laterVersions is skipped for this
    // row.
    if (dayAfter(user.value(QStringLiteral("D000")), start_).isTrue()) {
      chk_.clear();
      return;
    }
    user.moveNext();
  }
}

void Carry::laterVersions() {
  db::Recordset& src = g().rsSlot[src_];
  src.setIndex(QStringLiteral("Key01"));
  // Seeking ">" on the full Key01 of the version just carried moves the walk to the next version
  // of the item.
  src.seek(QStringLiteral(">"), {listed_.l000, listed_.a004, srcD000_, srcD001_});
  while (!src.noMatch() && !src.eof()) {
    // The walk stays within the listed item: its A004 and its L000.
    if (!(sameValue(src.value(QStringLiteral("A004")), listed_.a004) &&
          sameValue(src.value(QStringLiteral("L000")), listed_.l000))
             .isTrue()) {
      return;
    }
    chk_ = QStringLiteral("3");
    laterCode_ = fieldText(src_, QStringLiteral("A000"));
    noteSource();
    const QVariant a004 = srcA004_;
    const QVariant d000 = srcD000_;
    const QVariant d001 = srcD001_;
    // With the listed period 100 to 200, a later version from 150 to 180 or from 250 to 300 keeps
    // "3" and is copied. One from 150 to 250 (over the listed end) or one starting at or before
    // 100 clears chk_ and is skipped.
    const Tri within = !dayAfter(d000, start_) || dayAfter(d001, end_);
    if ((within && !dayAfter(d000, end_)).isTrue()) chk_.clear();
    if (chk_ == QLatin1String("3")) carryLater();
    // carryLater seeks the source on Key00, so the index is set back here and the walk goes on
    // from the key of this version saved above.
    src.setIndex(QStringLiteral("Key01"));
    src.seek(QStringLiteral(">"), {listed_.l000, a004, d000, d001});
  }
}

void Carry::carryLater() {
  ProcessState& s = g();
  db::Recordset& user = s.rsSlot[slotUser];
  user.setIndex(QStringLiteral("Key00"));
  // The check reads the user copy of the previous version, found under newCode_, and its listed
  // values are carried; if that copy is gone, nothing more is added.
  user.seek(QStringLiteral("="), {listed_.l000, newCode_});
  if (user.noMatch()) return;
  qint32 result = 0;
  makechk(1, ind_, slotUser, slotStd, result);
  showProgress();
  if (result != 0) return;
  user.setIndex(QStringLiteral("Key00"));
  user.seek(QStringLiteral("="), {listed_.l000, newCode_});
  if (user.noMatch()) return;
  collectCarried();
  db::Recordset& src = s.rsSlot[src_];
  src.setIndex(QStringLiteral("Key00"));
  src.seek(QStringLiteral("="), {listed_.l000, laterCode_});
  // Only a standard row that is there gives a user copy.
  if (src.noMatch()) return;
  // newCode_ moves on to this version even when its copy already exists, so the next later version
  // is carried from that existing copy.
  newCode_ = withMark(laterCode_);
  user.seek(QStringLiteral("="), {listed_.l000, newCode_});
  if (!user.noMatch()) return;
  int err = 0;
  QString msg;
  rsaddnew(slotUser, err, false, msg);
  if (err != 0) {
    report(kAddFailed, userTable_, msg);
    return;
  }
  copyStep();
}

void Carry::collectCarried() {
  const db::Recordset& user = g().rsSlot[slotUser];
  carried_.clear();
  for (int i = 0; i < user.fieldCount(); ++i) {
    const QString& name = user.fieldDef(i).name;
    if (listed(name)) carried_.emplace_back(name, user.value(i));
  }
  // For code 54, each key of kPackageKeys is set empty in M900's option text; a Null M900 is kept
  // as it is.
  if (ind_ != 54) return;
  for (auto& [name, value] : carried_) {
    if (name != QLatin1String("M900") || db::isNull(value)) continue;
    QString options = value.toString();
    for (const QString& key : kPackageKeys) keyvalset(options, key, QString());
    value = options;
  }
}

void Carry::copyStep() {
  ProcessState& s = g();
  db::Recordset& user = s.rsSlot[slotUser];
  if (chk_ != QLatin1String("1") && chk_ != QLatin1String("2") && chk_ != QLatin1String("3")) {
    msgwarnSelect(QStringLiteral("vqmsabn"), 24, QStringLiteral("make10"), QStringLiteral("chk"),
                  chk_);
    dropPending();
    return;
  }
  // A row that cannot be filled is dropped, never saved half filled.
  if (!guarded([&] { fill(user); })) {
    dropPending();
    return;
  }
  int err = 0;
  QString msg;
  rsupdate(slotUser, err, false, msg);
  if (err != 0) {
    report(kSaveFailed, userTable_, msg);
    dropPending();
    return;
  }
  // Each saved row brings the user table's update number to the source's; takeSerial writes only
  // when the two differ.
  guarded([this] { takeSerial(); });
  // Side rows follow only a row that has been carried.
  if (side_ && (chk_ == QLatin1String("1") || chk_ == QLatin1String("2"))) moveSideRows(userI010_);
}

void Carry::fill(db::Recordset& user) {
  const db::Recordset& src = g().rsSlot[src_];
  const bool later = chk_ == QLatin1String("3");
  for (int i = 0; i < user.fieldCount(); ++i) {
    const QString& name = user.fieldDef(i).name;
    if (!hasField(src, name)) continue;
    // Take a row of chk_ "1" or "2" whose listed fields are B001 and B002. A001 and every unlisted
    // field shared with the source are copied from the source, while B001 and B002 keep the user's
    // values. A later copy takes every shared field from the source and then lays the collected
    // listed values over them.
    if (later || name == QLatin1String("A001") || !listed(name)) user.setValue(i, src.value(name));
  }
  if (later) {
    for (const auto& [name, value] : carried_) user.setValue(name, value);
  }
  // Code and period are set last, so the marked code and the source's period win over anything
  // copied above.
  user.setValue(QStringLiteral("A000"), newCode_);
  user.setValue(QStringLiteral("D000"), src.value(QStringLiteral("D000")));
  user.setValue(QStringLiteral("D001"), src.value(QStringLiteral("D001")));
}

void Carry::takeSerial() {
  const QString userDesc = readDescription(slotUser, userTable_);
  // The user table's description is rewritten only when its update number differs from the
  // source's.
  if (updateNumber(userDesc) != updateNumber(srcDesc_)) {
    writeDescription(slotUser, userTable_, withUpdateNumber(userDesc, srcDesc_));
  }
}

void Carry::moveSideRows(qint16 userI010) {
  if (!sideOpen_) return;
  std::vector<SideKey> keys;
  // The rows are collected first: giving one its new code moves it within the index.
  guarded([&] {
    db::Recordset& sideRs = g().rsSlot[kSideSlot];
    sideRs.setIndex(QStringLiteral("Key00"));
    // Side rows are found by the listed code, since they have not been moved yet.
    sideRs.seek(QStringLiteral(">="), {listed_.l000, listed_.code});
    while (!sideRs.noMatch() && !sideRs.eof() &&
           sameValue(sideRs.value(QStringLiteral("L000")), listed_.l000).isTrue() &&
           fieldText(kSideSlot, QStringLiteral("A000")) == listed_.code) {
      keys.push_back({sideRs.value(QStringLiteral("I000")), sideRs.value(QStringLiteral("L010")),
                      sideRs.value(QStringLiteral("L003")), sideRs.value(QStringLiteral("L011"))});
      sideRs.moveNext();
    }
  });
  for (const SideKey& key : keys) guarded([&] { moveSideRow(key, userI010); });
}

void Carry::moveSideRow(const SideKey& key, qint16 userI010) {
  db::Recordset& sideRs = g().rsSlot[kSideSlot];
  sideRs.seek(QStringLiteral("="),
              {listed_.l000, listed_.code, key.i000, key.l010, key.l003, key.l011});
  if (sideRs.noMatch()) return;
  int err = 0;
  QString msg;
  // A user I010 below the standard's drops the side row instead of moving it. A successful removal
  // is logged as a notice and does not set the error code.
  if (userI010 < stdI010_) {
    rsdelete(kSideSlot, err, false, msg);
    report(err != 0 ? kDeleteFailed : kSideRowRemoved, sideTable_, msg);
    return;
  }
  rsedit(kSideSlot, err, false, msg);
  if (err != 0) {
    report(kEditFailed, sideTable_, msg);
    return;
  }
  sideRs.setValue(QStringLiteral("A000"), newCode_);
  rsupdate(kSideSlot, err, false, msg);
  if (err != 0) {
    report(kSaveFailed, sideTable_, msg);
    // A failed save leaves the side row in edit mode; cancelling the edit keeps the next side
    // operation from saving it.
    if (sideRs.editMode() != db::EditMode::None) sideRs.cancelUpdate();
  }
}

void Carry::closeSide() {
  if (!sideOpen_) return;
  int err = 0;
  QString msg;
  rsclose(kSideSlot, err, false, msg);
  if (err != 0) report(kCloseFailed, sideTable_, msg);
}

qint16 Carry::i010(int rsslot) const {
  return static_cast<qint16>(snull(rsslot, QStringLiteral("I010")).toInt());
}

void Carry::showProgress() const {
  if (Progress* p = progress()) {
    p->setProgressText(progress_ + QLatin1Char('\r') + srcA004_.toString(), kUpdating);
  }
}

// A row left pending would be saved by the next operation on the recordset.
void Carry::dropPending() {
  db::Recordset& user = g().rsSlot[slotUser];
  try {
    if (user.isSet() && user.isOpen() && user.editMode() != db::EditMode::None) {
      user.cancelUpdate();
    }
  } catch (const text::RuntimeError&) {
  }
}

void Carry::report(qint32 code, const QString& table, const QString& message) {
  ProcessState& s = g();
  QString file;
  QString subject;
  QString text = message;
  qint16 status = 1;
  // kSideRowRemoved is a notice: it is logged with status 0 and without file or table, and the run
  // goes on.
  if (code == kSideRowRemoved) {
    text = QStringLiteral("ﾕｰｻﾞｰ歩掛削除");
    status = 0;
  } else {
    // Every other code becomes the process error code; run tests that code before the user table's
    // block.
    s.intMainteErr = code;
    file = s.dbSlot[slotUser].name();
    subject = table;
  }
  try {
    M000LogAdd(1, file, subject, listed_.code, actionOf(code), text, status);
  } catch (const text::RuntimeError&) {
    // The log itself failed; the run code still stops the run.
  }
}

void Carry::reportError(const text::RuntimeError& e) {
  // The error's own number becomes the process error code, and the log records its number and
  // description.
  g().intMainteErr = e.number();
  try {
    M000LogAdd(1, QString(), QString(), listed_.code, actionOf(0),
               QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
                   e.description(),
               1);
  } catch (const text::RuntimeError&) {
    // As above.
  }
}

}  // namespace

void make10(int ind, const QString& workFolder) { Carry(ind, workFolder).run(); }

}  // namespace vqm
