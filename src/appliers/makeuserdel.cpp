#include "appliers/makeuserdel.h"

#include "appliers/conventions.h"
#include "appliers/nullable.h"
#include "appliers/trap.h"

#include "common/logs.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "text/error.h"

namespace vqm {

namespace {

const QString kUpdating = QStringLiteral("更新中...");
const QString kRemoving = QStringLiteral("ﾕｰｻﾞ歩掛削除中");

// Statuses of the removal; adding and saving are numbered the other way round from the
// appliers' own.
enum : qint32 {
  kRemoved = -6,
  kDeleteFailed = -4,
  kAddFailed = -3,
  kSaveFailed = -2,
  kEditFailed = -1,
};

QString actionOf(qint32 status) {
  switch (status) {
    case kRemoved:
      return QStringLiteral("ﾕｰｻﾞ歩掛削除");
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

// text with value written over it from position (counted from 1), as far as text reaches:
// it never grows. A position beyond its end is an invalid call.
QString overwritten(QString text, int position, const QString& value) {
  if (position > text.size()) throw text::RuntimeError(text::kErrInvalidCall);
  const qsizetype n = std::min(value.size(), text.size() - (position - 1));
  text.replace(position - 1, n, value.left(n));
  return text;
}

struct Item {
  int mode;
  qint32 number;
  QString code;        // in the incoming data
  QString targetCode;  // on the target side
  int namesOnly;
  int removal;
  QString description;  // of the caller's incoming item table
};

class Removal {
 public:
  explicit Removal(const Item& item) : item_(item) {}
  void run();

 private:
  void enter();
  bool findIncoming();
  void deleteStandard();
  void removeUser();
  void addStandard();
  void addOne();
  void writeDescriptions();

  // The running walk names this slot's file and table in its records.
  void note(int slot);
  // The row of a recordset does not belong to the item under the code.
  bool leaves(int slot, const QString& code) const;
  void show(const QString& panel, const QString& line) const;
  void fail(qint32 code, const QString& description = QString());
  template <typename F>
  bool guarded(F step);

  const Item& item_;
  int in_ = slotDiff;  // the incoming side
  qint32 status_ = 0;
  QString msg_;
  QString file_;
  QString table_;
  QString header_;
  QString incomingText_;
  QString standardText_;
  QString userText_;
  bool userTextRead_ = false;
};

template <typename F>
bool Removal::guarded(F step) {
  return trapped(step, [this](const text::RuntimeError& e) { fail(e.number(), e.description()); });
}

void Removal::run() {
  enter();
  if (item_.namesOnly == 0 && findIncoming()) {
    deleteStandard();
    QString code;
    guarded([&] { code = g().rsSlot[slotStd].name().mid(2, 2); });
    if ((code == QLatin1String("53") || code == QLatin1String("63")) && item_.mode == 0) {
      removeUser();
    }
    addStandard();
  }
  writeDescriptions();
}

void Removal::enter() {
  ProcessState& s = g();
  // A names-only item brings no sub-table rows: the standard side stands in for the incoming.
  in_ = item_.namesOnly == 1 ? slotStd : slotDiff;
  for (const int slot : {in_, slotStd, slotUser}) {
    guarded([&] { s.rsSlot[slot].setIndex(QStringLiteral("Key00")); });
  }
  guarded([&] {
    userText_ = readDescription(slotUser, s.rsSlot[slotUser].name());
    userTextRead_ = true;
  });
  guarded([&] {
    header_ = kUpdating + QLatin1Char('\r') + slotFileName(in_) + QLatin1Char('[') +
              s.rsSlot[in_].name() + QStringLiteral("] → ") + slotFileName(slotStd) +
              QLatin1Char('[') + s.rsSlot[slotStd].name() + QLatin1Char(']');
  });
  if (item_.namesOnly == 1) {
    incomingText_ = item_.description;
  } else {
    guarded([&] { incomingText_ = readDescription(slotDiff, s.rsSlot[slotDiff].name()); });
  }
  guarded([&] { standardText_ = readDescription(slotStd, s.rsSlot[slotStd].name()); });
}

bool Removal::findIncoming() {
  bool found = false;
  guarded([&] {
    db::Recordset& in = g().rsSlot[in_];
    in.seek(QStringLiteral(">="), {item_.number, item_.code});
    found = !in.noMatch() && !leaves(in_, item_.code);
  });
  return found;
}

void Removal::deleteStandard() {
  ProcessState& s = g();
  db::Recordset& rs = s.rsSlot[slotStd];
  bool found = false;
  guarded([&] {
    rs.seek(QStringLiteral(">="), {item_.number, item_.targetCode});
    found = !rs.noMatch() && !leaves(slotStd, item_.targetCode);
  });
  if (!found) return;
  while (!rs.eof() && s.intMainteErr == 0) {
    note(slotStd);
    if (s.intCancel != 0) return;
    show(header_ + QLatin1Char('\r') + item_.code, kUpdating);
    bool leave = true;
    guarded([&] { leave = leaves(slotStd, item_.targetCode); });
    if (leave) return;
    status_ = 0;
    rsdelete(slotStd, status_, false, msg_);
    if (status_ != 0) fail(kDeleteFailed);
    guarded([&] { rs.moveNext(); });
  }
}

void Removal::removeUser() {
  ProcessState& s = g();
  db::Recordset& rs = s.rsSlot[slotUser];
  bool found = false;
  guarded([&] {
    rs.seek(QStringLiteral(">="), {item_.number, item_.targetCode});
    found = !rs.noMatch() && !leaves(slotUser, item_.targetCode);
  });
  if (!found) return;
  while (!rs.eof() && s.intMainteErr == 0) {
    note(slotUser);
    if (s.intCancel != 0) return;
    show(kRemoving + QLatin1Char('\r') + item_.code, kRemoving);
    bool leave = true;
    guarded([&] { leave = leaves(slotUser, item_.targetCode); });
    if (leave || item_.removal == 0) return;
    status_ = 0;
    rsdelete(slotUser, status_, false, msg_);
    fail(status_ == 0 ? kRemoved : kDeleteFailed);
    // The removal is stamped even when it failed: the table says which update reached it.
    guarded([&] { userText_ = overwritten(userText_, 6, updateNumber(incomingText_)); });
    guarded([&] { rs.moveNext(); });
  }
}

void Removal::addStandard() {
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[in_];
  while (!in.eof() && s.intMainteErr == 0) {
    note(slotStd);
    bool leave = true;
    guarded([&] { leave = leaves(in_, item_.code); });
    if (leave || s.intCancel != 0) return;
    show(header_ + QLatin1Char('\r') + item_.targetCode, kUpdating);
    addOne();
    guarded([&] { in.moveNext(); });
  }
}

void Removal::addOne() {
  ProcessState& s = g();
  db::Recordset& rs = s.rsSlot[slotStd];
  status_ = 0;
  rsaddnew(slotStd, status_, false, msg_);
  if (status_ != 0) {
    fail(kAddFailed);
    return;
  }
  // A row that cannot be filled is dropped, never saved half filled.
  const bool filled = guarded([&] {
    const db::Recordset& in = s.rsSlot[in_];
    FieldCopy(in, rs).copy(in, rs);
    rs.setValue(QStringLiteral("A000"), item_.targetCode);
  });
  if (!filled) {
    guarded([&] { rs.cancelUpdate(); });
    return;
  }
  status_ = 0;
  rsupdate(slotStd, status_, false, msg_);
  if (status_ != 0) fail(kSaveFailed);
}

void Removal::writeDescriptions() {
  ProcessState& s = g();
  if (s.intCancel == 0 && s.intMainteErr == 0) {
    guarded([&] {
      standardText_ = withUpdateNumber(standardText_, incomingText_);
      writeDescription(slotStd, s.rsSlot[slotStd].name(), standardText_);
    });
  }
  // Written also after a cancel or a failure, so that it records every removal made; never
  // when it could not be read, which would wipe it.
  if (userTextRead_) {
    guarded([&] { writeDescription(slotUser, s.rsSlot[slotUser].name(), userText_); });
  }
}

void Removal::note(int slot) {
  ProcessState& s = g();
  file_ = s.dbSlot[slot].isOpen() ? s.dbSlot[slot].name() : QString();
  table_ = s.rsSlot[slot].isOpen() ? s.rsSlot[slot].name() : QString();
}

bool Removal::leaves(int slot, const QString& code) const {
  const db::Recordset& rs = g().rsSlot[slot];
  return (!sameValue(rs.value(QStringLiteral("L000")), item_.number) ||
          !sameValue(rs.value(QStringLiteral("A000")), code))
      .isTrue();
}

void Removal::show(const QString& panel, const QString& line) const {
  if (Progress* p = progress()) p->setProgressText(panel, line);
  g().events.doEvents();
}

void Removal::fail(qint32 code, const QString& description) {
  ProcessState& s = g();
  status_ = code;
  const QString action = actionOf(status_);
  QString message;
  if (status_ >= kDeleteFailed && status_ <= kEditFailed) {
    s.intMainteErr = status_;
    message = msg_;
  } else if (status_ == kRemoved) {
    status_ = 0;
  } else {
    s.intMainteErr = status_;
    message =
        QStringLiteral("ｺｰﾄﾞ=") + QString::number(status_) + QStringLiteral(" 内容=") + description;
  }
  try {
    M000LogAdd(static_cast<qint16>(item_.mode), file_, table_, item_.targetCode, action, message,
               status_ != 0 ? 1 : 0);
  } catch (const text::RuntimeError&) {
    // The log itself failed; the run code still stops the run.
  }
  status_ = 0;
  msg_.clear();
}

}  // namespace

void makeuserdel(int mode, qint32 itemNumber, const QString& itemCode, const QString& targetCode,
                 int namesOnly, int removal, const QString& incomingDescription) {
  const Item item{mode, itemNumber, itemCode, targetCode, namesOnly, removal, incomingDescription};
  Removal(item).run();
}

}  // namespace vqm
