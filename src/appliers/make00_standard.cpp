// The standard side of the general applier: under which code an incoming row is written, the
// replacement of that code's rows, and the carry-over of the user's changes to a new branch.

#include "appliers/conventions.h"
#include "appliers/make00_rows.h"
#include "appliers/make00_worker.h"
#include "appliers/makechk.h"
#include "appliers/nullable.h"

#include "common/forms.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

#include <QStringList>
#include <QtGlobal>

namespace vqm::make00detail {

namespace {

// The special row that is never renumbered.
const QString kSpecial = QStringLiteral("B0 00000000000000000000");

// number + 1 with the width of digits ("0041" -> "0042"; "9999" -> "10000").
QString successor(const QString& digits) {
  QString n = digits;
  int i = static_cast<int>(n.size()) - 1;
  for (; i >= 0; --i) {
    if (n.at(i) != u'9') {
      n[i] = QChar(n.at(i).unicode() + 1);
      break;
    }
    n[i] = u'0';
  }
  if (i < 0) n.prepend(u'1');
  return n;
}

bool isDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (const QChar c : s) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace

void Worker::standardStep() {
  switch (chk_.at(0).unicode()) {
    case u'0':
      newItem();
      break;
    case u'1':
      targetCode_ = textOrEmpty(g().rsSlot[slotStd].value(QStringLiteral("A000")));
      clearCode();
      addRows();
      break;
    case u'2':
      makechk(mode_, ind_, slotStd, 0, result_);
      showProgress();
      if (result_ == 0) {
        targetCode_ = textOrEmpty(g().rsSlot[slotStd].value(QStringLiteral("A000")));
        clearCode();
        addRows();
      }
      break;
    case u'3':
      newBranch();
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmsabn"), 10, QStringLiteral("make00"),
                    QStringLiteral("mid$(chk, 1, 1)"), chk_.mid(0, 1));
      break;
  }
}

void Worker::newItem() {
  if (a000_ == kSpecial && textOrEmpty(a004_) == kSpecial) {
    targetCode_ = kSpecial;
    addRows();
    return;
  }
  // A name-only row of an unknown item is written as a new one; it has no row of its own to
  // compare dates with, so there is nothing to report here (the cascade notes the name-only row).
  db::Recordset& std = g().rsSlot[slotStd];
  const QString head = a000_.left(3);
  QString serial;
  useIndex(std, QStringLiteral("Key00"));
  std.seek(QStringLiteral("<="),
           {l000_, head + QString(20, QChar(0xFF9D)) + QStringLiteral("9999")});
  if (!std.noMatch()) {
    const QString code = textOrEmpty(std.value(QStringLiteral("A000")));
    if (code.left(3) == head) serial = code.mid(3, 20);
  }
  if (serial.isEmpty()) serial = QString(20, u'0');
  // A serial that is no number cannot be continued: the run stops rather than guess one.
  if (!isDigits(serial)) throw text::RuntimeError(text::kErrTypeMismatch);
  targetCode_ =
      head + successor(serial.rightJustified(20, u'0')).right(20) + QStringLiteral("0000");
  addRows();
}

void Worker::newBranch() {
  db::Recordset& std = g().rsSlot[slotStd];
  oldCode_ = textOrEmpty(std.value(QStringLiteral("A000")));
  const QString item = oldCode_.left(23);
  QString serial;
  showProgress();
  makechk(mode_, ind_, slotStd, 0, result_);
  if (result_ != 0) return;
  useIndex(std, QStringLiteral("Key00"));
  std.seek(QStringLiteral("<="), {l000_, item + QStringLiteral("9999")});
  if (!std.noMatch()) {
    const QString code = textOrEmpty(std.value(QStringLiteral("A000")));
    if (code.left(23) == item) serial = code.right(4);
  }
  if (serial.isEmpty()) serial = QStringLiteral("0000");
  if (!isDigits(serial)) throw text::RuntimeError(text::kErrTypeMismatch);
  targetCode_ = item + successor(serial);
  addRows();

  db::Recordset& user = g().rsSlot[slotUser];
  useIndex(user, QStringLiteral("Key00"));
  user.seek(QStringLiteral("="), {l000_, oldCode_});
  if (user.noMatch()) return;
  // The user's changes go only onto a standard row that is there.
  useIndex(std, QStringLiteral("Key00"));
  if (ind_ == 27) {
    std.seek(QStringLiteral("="), {l000_, targetCode_, QStringLiteral("0")});
  } else {
    std.seek(QStringLiteral("="), {l000_, targetCode_});
  }
  if (std.noMatch()) return;
  carryOver();
}

void Worker::clearCode() {
  db::Recordset& std = byCode(slotStd);
  if (ind_ == 27) {
    std.seek(QStringLiteral("="), {l000_, targetCode_, QStringLiteral("0")});
  } else if (generalCode()) {
    std.seek(QStringLiteral("="), {l000_, targetCode_});
  } else {
    ApplierRun::warnCode(16, QStringLiteral("make00"), ind_);
    return;
  }
  if (std.noMatch()) return;
  while (!std.eof()) {
    if (!sameValue(std.value(QStringLiteral("L000")), l000_).isTrue() ||
        textOrEmpty(std.value(QStringLiteral("A000"))) != targetCode_) {
      return;
    }
    try {
      std.deleteRecord();
    } catch (const text::RuntimeError& e) {
      msg_ += e.description();
      report(kDelete, slotStd);
    }
    std.moveNext();
  }
}

void Worker::addRows() {
  ProcessState& s = g();
  db::Recordset& in = byCode(slotDiff);
  db::Recordset& std = s.rsSlot[slotStd];
  if (ind_ == 27) {
    in.seek(QStringLiteral("="), {l000_, a000_, 0});
  } else if (generalCode()) {
    in.seek(QStringLiteral("="), {l000_, a000_});
  } else {
    ApplierRun::warnCode(12, QStringLiteral("make00"), ind_);
    return;
  }
  if (in.noMatch()) return;
  const FieldCopy copy(in, std);
  while (!in.eof()) {
    if (!sameValue(in.value(QStringLiteral("L000")), l000_).isTrue() ||
        textOrEmpty(in.value(QStringLiteral("A000"))) != a000_) {
      return;
    }
    qint32 err = 0;
    rsaddnew(slotStd, err, false, msg_);
    if (err != 0) {
      report(kAddNew, slotStd);
    } else {
      const bool filled = guarded([&] {
        copy.copy(in, std);
        std.setValue(QStringLiteral("A000"), targetCode_);
        if (b000_ == 1) std.setValue(QStringLiteral("B000"), 0);
      });
      if (filled) {
        rsupdate(slotStd, err, false, msg_);
        if (err != 0) report(kUpdate, slotStd);
      }
      // A row that could not be filled or saved must not be saved by a later write.
      if (std.editMode() != db::EditMode::None) guarded([&] { std.cancelUpdate(); });
    }
    in.moveNext();
  }
}

void Worker::carryOver() {
  ProcessState& s = g();
  db::Recordset& std = s.rsSlot[slotStd];
  db::Recordset& user = s.rsSlot[slotUser];
  useIndex(std, QStringLiteral("Key00"));
  useIndex(user, QStringLiteral("Key00"));
  const auto key = [this](const QString& code) -> QVariantList {
    if (ind_ == 27) return {l000_, code, QStringLiteral("0")};
    return {l000_, code};
  };
  std.seek(QStringLiteral("="), key(oldCode_));
  user.seek(QStringLiteral("="), key(oldCode_));
  if (std.noMatch() || user.noMatch()) return;
  const Differences list = differences(slotUser);
  user.seek(QStringLiteral("="), key(targetCode_));
  if (user.noMatch()) return;
  qint32 err = 0;
  rsedit(slotUser, err, false, msg_);
  if (err != 0) {
    report(kEdit, slotUser);
    return;
  }
  for (const auto& [field, value] : list) guarded([&] { user.setValue(field, value); });
  rsupdate(slotUser, err, false, msg_);
  if (err != 0) {
    report(kUpdate, slotUser);
    guarded([&] { user.cancelUpdate(); });
  }
  // The standard side takes the update number only when the whole table is through.
}

// The fields (walked in the order of walkSlot's table, 11 or 12) in which the user's row
// (slot 12) differs from the standard row (slot 11), with the user's values.
Differences Worker::differences(int walkSlot) const {
  const ProcessState& s = g();
  const db::Recordset& walk = s.rsSlot[walkSlot];
  const db::Recordset& other = s.rsSlot[walkSlot == slotUser ? slotStd : slotUser];
  QStringList otherNames;
  for (int i = 0; i < other.fieldCount(); ++i) otherNames << other.fieldDef(i).name;
  Differences list;
  for (int i = 0; i < walk.fieldCount(); ++i) {
    const QString name = walk.fieldDef(i).name;
    if (!otherNames.contains(name)) continue;
    if (!sameRead(slotStd, slotUser, name)) list.emplace_back(name, s.rsSlot[slotUser].value(name));
  }
  return list;
}

}  // namespace vqm::make00detail
