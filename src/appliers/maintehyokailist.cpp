/*
 * Before a standard revision, lists the rows of a user table that copy standard rows and how they
 * differ, appending them to the update list file. Listing::run calls setUp (paths, index, user
 * table name, shared fields), then tableBlock. tableBlock walks the user rows, and listRow seeks
 * each row's standard twin by L000 and A000 and adds six lines for it. For T254 and T264,
 * sideBlock then opens the side table in slotUpdStd, and listGroup lists one twin per code group.
 * All lines build up in lines_ and are appended in one call at the end. Any failure sets
 * intMainteErr and logs with kind 1, and the walks end once it is set.
 */
#include "appliers/maintehyokailist.h"

#include "appliers/conventions.h"
#include "appliers/nullable.h"
#include "appliers/trap.h"
#include "appliers/updatelist.h"

#include "common/logs.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {

namespace {

const QString kUpdating = QStringLiteral("更新中...");
// Seeking ">" with this after a side group's code passes over the rest of the group.
constexpr qint16 kAfterEverySideRow = 32767;

// The log titles follow these codes: -10 is logged as ｵｰﾌﾟﾝ, and every other code as ｸﾛｰｽﾞ.
enum : qint32 { kOpenFailed = -10, kCloseFailed = -11 };

// A slot that is not set counts as not open.
bool isOpen(int rsslot) {
  const db::Recordset& rs = g().rsSlot[rsslot];
  return rs.isSet() && rs.isOpen();
}

// Empty when the slot is unset or closed; it is the first log subject of every report.
QString dbPath(int dbslot) {
  const db::Database& d = g().dbSlot[dbslot];
  return d.isSet() && d.isOpen() ? d.name() : QString();
}

// Only ASCII digits count; a full-width digit does not.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Values as the listing compares them once Null has its default: a date and the text of a day
// are the same day, numbers compare as numbers, texts exactly.
bool sameListed(const QVariant& a, const QVariant& b) {
  const auto isDate = [](const QVariant& v) {
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
  };
  // If either side is a date, both compare as the listDate text of their day.
  if (isDate(a) || isDate(b)) {
    const auto dayText = [&](const QVariant& v) { return isDate(v) ? listDate(v) : v.toString(); };
    return dayText(a) == dayText(b);
  }
  bool numberA = false;
  bool numberB = false;
  const double x = a.toDouble(&numberA);
  const double y = b.toDouble(&numberB);
  // If either side is a string, both compare as text. An int 5 and a double 5.0 are equal as
  // numbers, and string "5" equals int 5 as text, but string "5.0" differs from int 5.
  const bool textual = a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString;
  if (!textual && numberA && numberB) return x == y;
  return a.toString() == b.toString();
}

class Listing {
 public:
  // path_ is the update list file that updateListPath derives from the work folder.
  explicit Listing(const QString& workFolder) : path_(updateListPath(workFolder)) {}
  void run();

 private:
  void setUp();
  void tableBlock();
  // False when the walk is to end (cancel).
  bool listRow();
  QStringList twinLines(qint32 l000, const QString& list) const;
  QString differingFields() const;
  void sideBlock();
  bool listGroup();
  void showProgress(const QString& key) const;
  void report(qint32 code, const QString& table = QString(), const QString& message = QString());
  void reportError(const text::RuntimeError& e);
  template <typename F>
  bool guarded(F step) {
    return trapped(step, [this](const text::RuntimeError& e) { reportError(e); });
  }

  QString path_;
  QString userFile_;
  QString stdFile_;
  QString userTable_;
  QString progress_;
  QString lastCode_;
  QStringList compared_;  // the standard table's fields that the user twin has too
  // Every line of both blocks; nothing is written until the end of run().
  QStringList lines_;
  // Set by reportError; it becomes the show flag of the side table's close.
  bool showBoxes_ = false;
};

void Listing::run() {
  // setUp runs under its own trap. Even when it fails, the block's name and its "End" line are
  // still written.
  guarded([this] { setUp(); });
  lines_ << userTable_;
  if (isOpen(slotUser)) tableBlock();
  lines_ << QStringLiteral("End ") + userTable_;
  ProcessState& s = g();
  // The side block runs only for T254 and T264, and is skipped after a failure or a cancel.
  const bool side = userTable_ == QLatin1String("T254") || userTable_ == QLatin1String("T264");
  if (side && isOpen(slotUser) && s.intMainteErr == 0 && s.intCancel == 0) sideBlock();
  guarded([this] { appendUpdateList(path_, lines_); });
}

void Listing::setUp() {
  ProcessState& s = g();
  userFile_ = dbPath(slotUser);
  stdFile_ = dbPath(slotStd);
  const QString standard = s.rsSlot[slotStd].name();
  s.rsSlot[slotStd].setIndex(QStringLiteral("Key00"));
  // A user twin the revision does not find stays unopened: its block is empty.
  userTable_ =
      isOpen(slotUser) ? s.rsSlot[slotUser].name() : QStringLiteral("T2") + standard.mid(2, 2);
  // The target name in the header is rebuilt as "T1" + the same two digits, so user "T254" shows
  // "[T154]".
  progress_ = kUpdating + QLatin1Char('\r') + slotFileName(slotUser) + QLatin1Char('[') +
              userTable_ + QStringLiteral("] → ") + slotFileName(slotStd) + QLatin1Char('[') +
              QStringLiteral("T1") + userTable_.mid(2, 2) + QLatin1Char(']');
  if (Progress* p = progress()) p->setProgressText(progress_, kUpdating);
  s.events.doEvents();
  if (!isOpen(slotUser)) return;
  db::Recordset& user = s.rsSlot[slotUser];
  // tableBlock walks the user rows in Key01 order.
  user.setIndex(QStringLiteral("Key01"));
  const db::Recordset& std = s.rsSlot[slotStd];
  // compared_ keeps the standard table's field order, and names match case-sensitively.
  for (int i = 0; i < std.fieldCount(); ++i) {
    const QString& name = std.fieldDef(i).name;
    for (int j = 0; j < user.fieldCount(); ++j) {
      if (user.fieldDef(j).name == name) {
        compared_ << name;
        break;
      }
    }
  }
}

void Listing::tableBlock() {
  ProcessState& s = g();
  db::Recordset& user = s.rsSlot[slotUser];
  // A nonzero result from rsmovefirst leaves the block without rows.
  if (rsmovefirst(slotUser) != 0) return;
  // Every user row is examined, also the further rows of one item and period.
  while (s.intMainteErr == 0) {
    bool goOn = true;
    // If listRow raises, reportError sets intMainteErr, which ends the while loop.
    guarded([&] { goOn = listRow(); });
    if (!goOn) return;
    bool more = false;
    // moveNext and the end test share one trap; a raise leaves more false and ends the walk.
    guarded([&] {
      user.moveNext();
      more = !user.eof();
    });
    if (!more) return;
  }
}

bool Listing::listRow() {
  ProcessState& s = g();
  const db::Recordset& user = s.rsSlot[slotUser];
  const qint32 l000 = longOf(user, QStringLiteral("L000"));
  // Set before the cancel test, so that a log written for this row names its code.
  lastCode_ = fieldText(slotUser, QStringLiteral("A000"));
  if (s.intCancel != 0) return false;
  showProgress(fieldText(slotUser, QStringLiteral("A004")));
  // Only a code whose second character is a digit copies a standard row: "A1..." is listed,
  // "AB..." is skipped.
  if (lastCode_.size() < 2 || !isDigit(lastCode_.at(1))) return true;
  db::Recordset& std = s.rsSlot[slotStd];
  // The standard slot uses Key00 from setUp. The seek is by L000 and code, and a row with no twin
  // adds nothing.
  std.seek(QStringLiteral("="), {l000, lastCode_});
  if (std.noMatch()) return true;
  // A twin whose fields all match still gets its six lines, with an empty List.
  lines_ << twinLines(l000, differingFields());
  return true;
}

// A listed row's lines: its L000 and code, its standard twin's item code and period, and the
// list. They are made whole before any goes in.
QStringList Listing::twinLines(qint32 l000, const QString& list) const {
  const db::Recordset& std = g().rsSlot[slotStd];
  return {QStringLiteral("Key1") + QString::number(l000),
          QStringLiteral("Key2") + lastCode_,
          QStringLiteral("Key3") + fieldText(slotStd, QStringLiteral("A004")),
          QStringLiteral("Key4") + listDate(std.value(QStringLiteral("D000"))),
          QStringLiteral("Key5") + listDate(std.value(QStringLiteral("D001"))),
          QStringLiteral("List") + list};
}

QString Listing::differingFields() const {
  QString list;
  for (const QString& name : compared_) {
    // snull gives both values their defaults for Null. Each field that differs adds a space and
    // its name, for example " A004 D010".
    if (!sameListed(snull(slotStd, name), snull(slotUser, name))) list += QLatin1Char(' ') + name;
  }
  return list;
}

void Listing::sideBlock() {
  ProcessState& s = g();
  const QString side =
      userTable_ == QLatin1String("T254") ? QStringLiteral("T253") : QStringLiteral("T263");
  int err = 0;
  QString msg;
  // The side table opens into slotUpdStd. If the open fails, -10 is logged and not even the side
  // table's name line is written.
  rsopen(side, slotUpdStd, slotUser, err, false, msg);
  if (err != 0) {
    report(kOpenFailed, side,
           QStringLiteral("ｺｰﾄﾞ=") + QString::number(err) + QStringLiteral(" 内容=") + msg);
    return;
  }
  lines_ << side;
  if (rsmovefirst(slotUpdStd) == 0) {
    bool goOn = true;
    while (goOn && s.intMainteErr == 0) guarded([&] { goOn = listGroup(); });
  }
  lines_ << QStringLiteral("End ") + side;
  // Reset so that the close reports only its own error.
  err = 0;
  msg.clear();
  // Boxes are asked for only after an error was reported, and never in an unattended run.
  rsclose(slotUpdStd, err, applierShowsBoxes(showBoxes_), msg);
  if (err != 0) {
    report(kCloseFailed, side,
           QStringLiteral("ｺｰﾄﾞ=") + QString::number(err) + QStringLiteral(" 内容=") + msg);
  }
}

bool Listing::listGroup() {
  ProcessState& s = g();
  db::Recordset& sideRs = s.rsSlot[slotUpdStd];
  const qint32 l000 = longOf(sideRs, QStringLiteral("L000"));
  lastCode_ = fieldText(slotUpdStd, QStringLiteral("A000"));
  if (s.intCancel != 0) return false;
  showProgress(lastCode_);
  if (lastCode_.size() >= 2 && isDigit(lastCode_.at(1))) {
    db::Recordset& std = s.rsSlot[slotStd];
    std.seek(QStringLiteral("="), {l000, lastCode_});
    if (!std.noMatch()) {
      // Unlike the user block, List here holds the twin's I010 as a number, not field names.
      lines_ << twinLines(l000, QString::number(snull(slotStd, QStringLiteral("I010")).toInt()));
    }
  }
  // Seeking ">" past the highest third key of this L000 and code lands on the next group. No match
  // ends the side walk.
  sideRs.seek(QStringLiteral(">"), {l000, lastCode_, kAfterEverySideRow});
  return !sideRs.noMatch();
}

void Listing::showProgress(const QString& key) const {
  if (Progress* p = progress()) p->setProgressText(progress_ + QLatin1Char('\r') + key, kUpdating);
  // Yields on every row, so a cancel takes effect at the next row.
  g().events.doEvents();
}

void Listing::report(qint32 code, const QString& table, const QString& message) {
  const QString action = code == kOpenFailed ? QStringLiteral("ｵｰﾌﾟﾝ") : QStringLiteral("ｸﾛｰｽﾞ");
  // The run code is set before the log is written, so it holds even if M000LogAdd raises.
  g().intMainteErr = code;
  try {
    M000LogAdd(1, userFile_, table, lastCode_, action, message, 1);
  } catch (const text::RuntimeError&) {
    // The log itself failed; the run code still stops the run.
  }
}

void Listing::reportError(const text::RuntimeError& e) {
  // From here on, the close of the side table may show its boxes.
  showBoxes_ = true;
  traceput(QStringLiteral(",[MainteHyoKaiList]") + userFile_ + QStringLiteral(" / ") + stdFile_);
  traceput(QStringLiteral(",[MainteHyoKaiList]") + userTable_ + QStringLiteral(" : ") + progress_ +
           QLatin1Char(':') + lastCode_);
  g().intMainteErr = e.number();
  try {
    M000LogAdd(1, QString(), QString(), lastCode_, QStringLiteral("ｴﾗｰ発生"),
               QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
                   e.description(),
               1);
  } catch (const text::RuntimeError&) {
    // As above.
  }
}

}  // namespace

// Each call builds a fresh Listing, so no state carries from one table pair to the next.
void MainteHyoKaiList(const QString& workFolder) { Listing(workFolder).run(); }

}  // namespace vqm
