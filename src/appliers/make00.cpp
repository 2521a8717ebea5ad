/*
 * Applies an incoming difference table (slotDiff) to the standard table (slotStd) and, where the
 * rows match, to the user table (slotUser), row by row on the key L000, A004, D000, D001.
 * Worker::run checks the table code, then calls enter (indexes, header, both Description texts)
 * and startTests (serial and kind). Then it walks the incoming rows: readRow caches each row's
 * key, classify records in chk_ how the standard and user tables match, and the user, standard and
 * cascade steps act on that. report turns each status into a log record through logRecord; result_
 * carries the current status, and only -5 and -7 survive a report. At the end the target's update
 * number is written, unless the run was cancelled or failed.
 */
#include "appliers/make00.h"

#include "appliers/conventions.h"
#include "appliers/make00_rows.h"
#include "appliers/make00_worker.h"
#include "appliers/nullable.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {

namespace make00detail {

namespace {

const QString kUpdating = QStringLiteral("更新中...");

// Codes without a case, runtime error numbers among them, get the title ｴﾗｰ発生.
QString titleOf(qint32 code) {
  switch (code) {
    case kEdit:
      return QStringLiteral("ﾚｺｰﾄﾞの編集");
    case kUpdate:
      return QStringLiteral("ﾚｺｰﾄﾞの更新");
    case kAddNew:
      return QStringLiteral("ﾚｺｰﾄﾞの追加");
    case kDelete:
      return QStringLiteral("ﾚｺｰﾄﾞの削除");
    case kSerial:
      return QStringLiteral("差分連番");
    case kDate:
      return QStringLiteral("更新日");
    case kKind:
      return QStringLiteral("更新種類");
    case kNamesOnly:
      return QStringLiteral("名称ﾃﾞｰﾀだけ更新");
    case kOpen:
      return QStringLiteral("ｵｰﾌﾟﾝ");
    case kClose:
      return QStringLiteral("ｸﾛｰｽﾞ");
    default:
      return QStringLiteral("ｴﾗｰ発生");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Frame

void Worker::run() {
  // A code outside the eight in generalCode changes nothing, not even the Description.
  if (!generalCode()) {
    // Without its key the table cannot be walked; it keeps its rows and its update number.
    ApplierRun::warnCode(11, QStringLiteral("make00"), ind_);
    return;
  }
  // A failed entry or a failed test ends the call before any row is read.
  if (!enter() || !startTests()) return;
  if (rsmovefirst(slotDiff) != 0) {
    // Nothing comes in, but the dependent tables still take the update; a code-74 table
    // chooses its tables by the row's code, so without a row it has none.
    if (ind_ != 74) guarded([this] { cascade(); });
  } else {
    rowLoop();
  }
  // Closes the by-code recordsets that byCode opened. A failed close is reported, and the run then
  // stops at the next test.
  for (auto* mine : {&diffByCode_, &stdByCode_}) {
    if (*mine && (*mine)->isOpen()) guarded([&] { (*mine)->close(); });
  }
  if (ApplierRun::stopped()) return;
  // cleanUp is skipped for code 27 and whenever flag_ is nonzero.
  if (ind_ != 27 && flag_ == 0) cleanUp();
  finish();
}

bool Worker::enter() {
  return guarded([this] {
    ProcessState& s = g();
    // The incoming slot gets Key01, the four-part key that the row loop's seeks use.
    s.rsSlot[slotDiff].setIndex(QStringLiteral("Key01"));
    s.rsSlot[slotStd].setIndex(QStringLiteral("Key00"));
    s.rsSlot[slotUser].setIndex(QStringLiteral("Key00"));
    header_ = kUpdating + QLatin1Char('\r') + slotFileName(slotDiff) + QLatin1Char('[') +
              tableOf(slotDiff) + QStringLiteral("] → ") + slotFileName(slotStd) +
              QLatin1Char('[') + tableOf(slotStd) + QLatin1Char(']');
    diffText_ = readDescription(slotDiff, tableOf(slotDiff));
    targetText_ = readDescription(slotStd, tableOf(slotStd));
  });
}

bool Worker::startTests() {
  // Both tests always run, so both failures are logged. The serial result is saved first because
  // the kind report overwrites result_.
  if (!serialApplies(diffText_, targetText_)) report(kSerial, slotDiff);
  const qint32 serial = result_;
  qint32 targetKind = 0;
  qint32 diffKind = 0;
  guarded([&] { targetKind = kindNumber(targetText_); });
  guarded([&] { diffKind = kindNumber(diffText_); });
  if (!kindsShare(diffKind, targetKind)) report(kKind, slotDiff);
  // In mode 2 with equal update numbers, report has already reset result_ to 0, so that serial
  // case passes and the run goes on.
  return serial != kSerial && result_ != kKind;
}

void Worker::rowLoop() {
  ProcessState& s = g();
  while (s.intMainteErr == 0) {
    bool more = false;
    // The end test runs after each ">" seek of nextRow: no match or end of file ends the loop.
    guarded([&] { more = !s.rsSlot[slotDiff].noMatch() && !s.rsSlot[slotDiff].eof(); });
    if (!more) return;
    result_ = 0;
    standardI010_ = 0;
    if (!readRow()) return;
    if (s.intCancel != 0) return;
    showProgress();
    ApplierRun::yield();
    // Runs on every row; addUpdTable adds the name only once.
    guarded([this] { addUpdTable(tableOf(slotDiff)); });
    oneRow();
    if (!nextRow()) return;
  }
}

bool Worker::readRow() {
  return guarded([this] {
    const db::Recordset& in = g().rsSlot[slotDiff];
    // The key parts stay variants, so later seeks use the row's own values after the slot has
    // moved. I010 is read only for labour codes.
    l000_ = in.value(QStringLiteral("L000"));
    a000_ = textOrEmpty(in.value(QStringLiteral("A000")));
    a004_ = in.value(QStringLiteral("A004"));
    d000_ = in.value(QStringLiteral("D000"));
    d001_ = in.value(QStringLiteral("D001"));
    lastA004_ = textOrEmpty(a004_);
    b000_ = snull(slotDiff, QStringLiteral("B000")).toInt();
    incomingI010_ = labourCode() ? snull(slotDiff, QStringLiteral("I010")).toInt() : 0;
  });
}

void Worker::oneRow() {
  // Two characters: the first is the standard match, '1' exact key, '2' same start with another
  // end, '3' same item, '9' standard newer; the second is the user match. Both start as '0'.
  chk_ = QStringLiteral("00");
  guarded([this] { classify(); });
  const QChar standard = chk_.at(0);
  if ((standard == u'1' || standard == u'2' || standard == u'3') && ind_ != 27) {
    guarded([this] { userStep(); });
  }
  bool found = false;
  guarded([&] {
    // The earlier steps move slot 20; the validity checks read the current row from it.
    db::Recordset& in = g().rsSlot[slotDiff];
    useIndex(in, QStringLiteral("Key01"));
    in.seek(QStringLiteral("="), {l000_, a004_, d000_, d001_});
    found = !in.noMatch();
  });
  if (!found) {
    // When the incoming row can no longer be found, the row is logged under the update-date title
    // and its standard step is skipped.
    report(kDate, slotStd);
    return;
  }
  // '9' skips the standard step. The cascade runs only when the standard step left result_ at 0,
  // and never for code 27.
  if (chk_.at(0) < u'9') {
    guarded([this] { standardStep(); });
    if (ind_ != 27 && result_ == 0) guarded([this] { cascade(); });
  }
}

bool Worker::nextRow() {
  return guarded([this] {
    db::Recordset& in = g().rsSlot[slotDiff];
    useIndex(in, QStringLiteral("Key01"));
    if (ind_ == 27) {
      // Code 27 adds a fifth key part after the four.
      in.seek(QStringLiteral(">"), {l000_, a004_, d000_, d001_, 99999999});
    } else if (generalCode()) {
      in.seek(QStringLiteral(">"), {l000_, a004_, d000_, d001_});
    } else {
      ApplierRun::warnCode(11, QStringLiteral("make00"), ind_);
    }
  });
}

// Opens a second recordset of the slot's table on Key00 the first time it is needed, and again
// after it was closed.
db::Recordset& Worker::byCode(int slot) {
  std::unique_ptr<db::Recordset>& mine = slot == slotDiff ? diffByCode_ : stdByCode_;
  if (!mine || !mine->isOpen()) {
    mine = std::make_unique<db::Recordset>(g().dbSlot[slot].openRecordset(tableOf(slot)));
    mine->setIndex(QStringLiteral("Key00"));
  }
  return *mine;
}

void Worker::finish() {
  if (ApplierRun::stopped()) return;
  // Equal numbers mean nothing to write. For target "0012AB" and incoming "0013" the target
  // becomes "0013AB".
  if (updateNumber(targetText_) == updateNumber(diffText_)) return;
  guarded([this] {
    targetText_ = withUpdateNumber(targetText_, diffText_);
    writeDescription(slotStd, tableOf(slotStd), targetText_);
  });
}

void Worker::showProgress() const {
  if (Progress* p = progress()) {
    p->setProgressText(header_ + QLatin1Char('\r') + textOrEmpty(a004_), kUpdating);
  }
}

bool Worker::generalCode() const {
  switch (ind_) {
    case 14:
    case 24:
    case 27:
    case 44:
    case 54:
    case 64:
    case 74:
    case 84:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------
// Classification

void Worker::classify() {
  db::Recordset& std = g().rsSlot[slotStd];
  useIndex(std, QStringLiteral("Key01"));
  std.seek(QStringLiteral("="), {l000_, a004_, d000_, d001_});
  if (!std.noMatch()) {
    if (!newerStandard()) {
      if (labourCode()) standardI010_ = snull(slotStd, QStringLiteral("I010")).toInt();
      chk_[0] = u'1';
    }
  } else {
    // A ">=" seek on three parts can land on a later key, so the found row's three values are
    // checked afterwards.
    std.seek(QStringLiteral(">="), {l000_, a004_, d000_});
    if (!std.noMatch() && !std.eof() &&
        (sameValue(std.value(QStringLiteral("L000")), l000_) &&
         sameValue(std.value(QStringLiteral("A004")), a004_) &&
         sameValue(std.value(QStringLiteral("D000")), d000_))
            .isTrue()) {
      if (!newerStandard()) {
        if (labourCode()) standardI010_ = snull(slotStd, QStringLiteral("I010")).toInt();
        chk_[0] = u'2';
      }
    }
  }
  // The item-level fallback: code 27 takes the first row of the item, and the other codes take the
  // last row whose start is not after lastDay().
  if (chk_.at(0) == u'0') {
    bool sought = true;
    if (ind_ == 27) {
      std.seek(QStringLiteral(">="), {l000_, a004_});
    } else if (generalCode()) {
      std.seek(QStringLiteral("<="), {l000_, a004_, lastDay()});
    } else {
      ApplierRun::warnCode(7, QStringLiteral("make00"), ind_);
      sought = false;
    }
    if (sought && !std.noMatch() && !std.eof() &&
        (sameValue(std.value(QStringLiteral("L000")), l000_) &&
         sameValue(std.value(QStringLiteral("A004")), a004_))
            .isTrue()) {
      chk_[0] = u'3';
    }
  }
  const QChar standard = chk_.at(0);
  if ((standard == u'1' || standard == u'2' || standard == u'3') && ind_ != 27) classifyUser();
}

bool Worker::newerStandard() {
  const QVariant standard = g().rsSlot[slotStd].value(QStringLiteral("D010"));
  if (db::isNull(standard)) return false;
  // The standard counts as newer only when the incoming D010, as dayOrToday gives it, is an
  // earlier day. A Null standard D010 never counts as newer.
  if (!(dayOrToday(slotDiff, QStringLiteral("D010")) < *daySerialOf(standard))) return false;
  chk_[0] = u'9';
  report(kDate, slotStd);
  return true;
}

void Worker::classifyUser() {
  ProcessState& s = g();
  const db::Recordset& std = s.rsSlot[slotStd];
  db::Recordset& user = s.rsSlot[slotUser];
  const QString standardCode = textOrEmpty(std.value(QStringLiteral("A000")));
  // The item is the first 23 characters of the standard code. The walk starts at item + "0000" and
  // ends at the first code of another item or another L000.
  const QString item = standardCode.left(23);
  useIndex(user, QStringLiteral("Key00"));
  user.seek(QStringLiteral(">="), {l000_, item + QStringLiteral("0000")});
  while (!user.noMatch() && !user.eof()) {
    const QString code = textOrEmpty(user.value(QStringLiteral("A000")));
    if (code.left(23) != item || !sameValue(user.value(QStringLiteral("L000")), l000_).isTrue()) {
      return;
    }
    targetCode_ = standardCode;
    userCode_ = code;
    userA004_ = user.value(QStringLiteral("A004"));
    userStart_ = user.value(QStringLiteral("D000"));
    userEnd_ = user.value(QStringLiteral("D001"));
    const bool sameStart = sameValue(userStart_, d000_).isTrue();
    // The first user row with the same start and end gives '1', and one with the same start only
    // gives '2'. The fields above keep the last row examined.
    if (sameStart && sameValue(userEnd_, d001_).isTrue()) {
      chk_[1] = u'1';
      return;
    }
    if (sameStart) {
      chk_[1] = u'2';
      return;
    }
    // Passes over the rest of this code's rows to the next code.
    user.seek(QStringLiteral(">"), {l000_, userCode_});
  }
}

// ---------------------------------------------------------------------------------------
// Reporting

void Worker::report(qint32 code, int slot) {
  ProcessState& s = g();
  result_ = code;
  QString message;
  switch (code) {
    case kEdit:
    case kUpdate:
    case kAddNew:
    case kDelete:
      s.intMainteErr = static_cast<qint16>(code);
      dbSubject_ = pathOf(slot);
      tableSubject_ = tableOf(slot);
      message = msg_;
      keySubject_ = lastA004_;
      break;
    case kOpen:
    case kClose:
      s.intMainteErr = static_cast<qint16>(code);
      dbSubject_ = pathOf(slot);
      message = msg_;
      break;
    case kSerial:
      message = serialMessage();
      dbSubject_ = pathOf(slotDiff);
      tableSubject_ = tableOf(slotDiff);
      // In mode 2, equal update numbers are logged as a note (last argument 0) and do not end the
      // run.
      if (mode_ == 2 && updateNumber(diffText_) == updateNumber(targetText_)) result_ = 0;
      break;
    case kDate:
      message = dateMessage();
      dbSubject_ = pathOf(slotDiff);
      tableSubject_ = tableOf(slotDiff);
      keySubject_ = lastA004_;
      break;
    case kKind:
      message = kindMessage();
      dbSubject_ = pathOf(slotDiff);
      tableSubject_ = tableOf(slotDiff);
      break;
    default:  // -8: the step set the key
      break;
  }
  // The last argument is 0 when result_ is 0, and 1 otherwise.
  logRecord(mode_, dbSubject_, tableSubject_, keySubject_, titleOf(code), message,
            result_ == 0 ? 0 : 1);
  keySubject_.clear();
  // Every status except -5 and -7 returns to 0 after logging.
  if (result_ != kSerial && result_ != kKind) result_ = 0;
  msg_.clear();
}

void Worker::reportError(const text::RuntimeError& e) {
  // Keeps the subjects of the last report, so the record names where the error happened.
  g().intMainteErr = static_cast<qint16>(e.number());
  logRecord(mode_, dbSubject_, tableSubject_, QString(), titleOf(e.number()),
            QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
                e.description(),
            1);
  keySubject_.clear();
}

QString Worker::serialMessage() const {
  return QLatin1Char('[') + slotFileName(slotDiff) + QStringLiteral("]差分連番") +
         updateNumber(diffText_) + QStringLiteral(" [") + slotFileName(slotStd) +
         QStringLiteral("]差分連番") + updateNumber(targetText_) +
         QStringLiteral(" 既に差分がかかっている為、更新の必要はありませんでした。");
}

QString Worker::dateMessage() const {
  return QStringLiteral("[差分ﾃﾞｰﾀ更新日") + dayTextOf(slotDiff, QStringLiteral("D010")) +
         QStringLiteral("] [更新先の更新日") + dayTextOf(slotStd, QStringLiteral("D010")) +
         QLatin1Char(']');
}

QString Worker::kindMessage() const {
  qint32 diffKind = 0;
  qint32 targetKind = 0;
  // A failed conversion was already reported in startTests; here it only shows as 0.
  try {
    diffKind = kindNumber(diffText_);
  } catch (const text::RuntimeError&) {
  }
  try {
    targetKind = kindNumber(targetText_);
  } catch (const text::RuntimeError&) {
  }
  return QStringLiteral("[差分ﾃﾞｰﾀ更新種類番号") + QString::number(diffKind) +
         QStringLiteral("] [更新先の更新種類番号") + QString::number(targetKind) + QLatin1Char(']');
}

}  // namespace make00detail

void make00(int mode, int ind, const QString& /*workFolder*/, int flag) {
  // One Worker per call, so no state carries between tables.
  make00detail::Worker(mode, ind, flag).run();
}

}  // namespace vqm
