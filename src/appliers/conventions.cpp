/*
 * Implements the rules every record applier shares, with all run state held in the process state
 * returned by g(). The Description helpers split the table-state text, and ApplierRun frames one
 * applier call over the incoming slot (slotDiff) and the target slot (slotStd). enter() must come
 * first, since it builds the header and reads both texts that serialTest, kindTest, report and
 * finish use. report turns a status into a maintenance-log record; only the codes -1 to -4 set
 * intMainteErr, which stops row loops through stopped(). FieldCopy pairs fields by name once so
 * each row's copy is positional, and addUpdTable collects changed table names.
 */
#include "appliers/conventions.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "text/convert.h"

#include <algorithm>

namespace vqm {

namespace {

const QString kDescription = QStringLiteral("Description");
const QString kUpdating = QStringLiteral("更新中...");
const QString kDeleted = QStringLiteral("削除済み");

// The log title of a status code; any code without a case gets an empty title.
QString titleOf(qint32 code) {
  switch (code) {
    case kStatusEdit:
      return QStringLiteral("ﾚｺｰﾄﾞの編集");
    case kStatusAddNew:
      return QStringLiteral("ﾚｺｰﾄﾞの追加");
    case kStatusUpdate:
      return QStringLiteral("ﾚｺｰﾄﾞの更新");
    case kStatusDelete:
      return QStringLiteral("ﾚｺｰﾄﾞの削除");
    case kStatusSerial:
      return QStringLiteral("差分連番");
    case kStatusDate:
      return QStringLiteral("更新日");
    case kStatusKind:
      return QStringLiteral("更新種類");
    default:
      return QString();
  }
}

// The recordset slot's name is the table name whose Description property is read and written.
QString tableName(int rsslot) { return g().rsSlot[rsslot].name(); }

}  // namespace

QString updateNumber(const QString& description) { return description.left(4); }

// Offset 10 of length 4 is characters 11 to 14; for "0013xxxxxx0004" this gives clng("0004") = 4.
qint32 kindNumber(const QString& description) { return text::clng(description.mid(10, 4)); }

bool serialApplies(const QString& incoming, const QString& target) {
  // Equal numbers give 0 and so fail the test: "0012" against "0012" means the update is already
  // in. An empty incoming number sorts before any other text.
  return updateNumber(incoming).compare(updateNumber(target), Qt::CaseSensitive) > 0;
}

QString withUpdateNumber(QString target, const QString& incoming) {
  const QString number = updateNumber(incoming);
  // n is the shorter length, so the target keeps its size. For target "0012AB" and incoming "0013"
  // the result is "0013AB"; for target "01" it is "00".
  const qsizetype n = std::min(target.size(), number.size());
  target.replace(0, n, number.left(n));
  return target;
}

QString readDescription(int dbslot, const QString& table) {
  return g().dbSlot[dbslot].property(table, QString(), kDescription).toString();
}

void writeDescription(int dbslot, const QString& table, const QString& text) {
  g().dbSlot[dbslot].setProperty(table, QString(), kDescription, text);
}

QString fieldText(int rsslot, const QString& field) {
  const QVariant v = g().rsSlot[rsslot].value(field);
  // A Null field gives an empty string, not the variant's own text.
  return db::isNull(v) ? QString() : v.toString();
}

QString slotFileName(int dbslot) {
  const db::Database& d = g().dbSlot[dbslot];
  // A slot that is unset or closed gives an empty name, so headers and messages then show "[]".
  return d.isSet() && d.isOpen() ? M000FsoFileName(d.name()) : QString();
}

bool applierShowsBoxes(bool wanted) {
  return wanted && !unattended(g().panel) && g().boxes.canAsk();
}

// ---------------------------------------------------------------------------------------

ApplierRun::ApplierRun(int mode, QString defaultTitle)
    : mode_(mode), defaultTitle_(std::move(defaultTitle)) {}

// Everything runs under one trap: a raise in setIndex or readDescription is reported by
// reportError and makes enter() return false.
bool ApplierRun::enter() {
  return guarded([this] {
    ProcessState& s = g();
    s.rsSlot[slotDiff].setIndex(QStringLiteral("Key00"));
    s.rsSlot[slotStd].setIndex(QStringLiteral("Key00"));
    // The header reads "更新中..." + CR + "a[X] → b[Y]", with the file names and tables of the
    // incoming and target slots. showProgress appends the current key after another CR.
    header_ = kUpdating + QLatin1Char('\r') + slotFileName(slotDiff) + QLatin1Char('[') +
              tableName(slotDiff) + QStringLiteral("] → ") + slotFileName(slotStd) +
              QLatin1Char('[') + tableName(slotStd) + QLatin1Char(']');
    incoming_ = readDescription(slotDiff, tableName(slotDiff));
    target_ = readDescription(slotStd, tableName(slotStd));
  });
}

bool ApplierRun::serialTest() {
  if (serialApplies(incoming_, target_)) return true;
  // report stores -5 in status, and ended() keeps it there.
  report(kStatusSerial);
  return false;
}

bool ApplierRun::kindTest() {
  qint32 targetKind = 0;
  qint32 incomingKind = 0;
  // Each text is read under its own trap, so a bad target text does not stop the incoming one from
  // being read. A text that fails stays 0, and kindsShare with 0 is false.
  guarded([&] { targetKind = kindNumber(target_); });
  guarded([&] { incomingKind = kindNumber(incoming_); });
  if (kindsShare(incomingKind, targetKind)) return true;
  report(kStatusKind, QStringLiteral("[差分ﾃﾞｰﾀ更新種類番号") + QString::number(incomingKind) +
                          QStringLiteral("] [更新先の更新種類番号") + QString::number(targetKind) +
                          QLatin1Char(']'));
  return false;
}

QString ApplierRun::serialMessage() const {
  return QLatin1Char('[') + slotFileName(slotDiff) + QStringLiteral("]差分連番") +
         updateNumber(incoming_) + QStringLiteral(" [") + slotFileName(slotStd) +
         QStringLiteral("]差分連番") + updateNumber(target_) +
         QStringLiteral(" 既に差分がかかっている為、更新の必要はありませんでした。");
}

void ApplierRun::report(qint32 code, const QString& message) {
  ProcessState& s = g();
  // The status is set before the switch so that the ended() test below sees the new code.
  status = code;
  switch (code) {
    case kStatusEdit:
    case kStatusAddNew:
    case kStatusUpdate:
    case kStatusDelete:
      // Only row failures set the run code; -5 to -7 are logged without stopping other work.
      s.intMainteErr = code;
      // Row failures log the text that the record routines left in msg, not the message argument.
      log(s.dbSlot[slotStd].name(), tableName(slotStd), titleOf(code), msg);
      break;
    case kStatusSerial:
      log(s.dbSlot[slotDiff].name(), tableName(slotDiff), titleOf(code), serialMessage());
      break;
    default:  // -6 and -7 carry their own message
      log(QString(), QString(), titleOf(code), message);
      break;
  }
  // Every code except -5 and -7 returns the status to 0 after logging.
  if (!ended()) status = 0;
  // Cleared so that a later failure does not log this one's text.
  msg.clear();
}

void ApplierRun::reportError(const text::RuntimeError& e) {
  g().intMainteErr = e.number();
  log(QString(), QString(), defaultTitle_,
      QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
          e.description());
}

void ApplierRun::log(const QString& subject1, const QString& subject2, const QString& title,
                     const QString& message) const {
  // A log that cannot be written must not turn the report into a second failure of the
  // applier; the text log keeps what was lost.
  try {
    // The current row's subject goes in as the third subject, and mode_ selects the log mode.
    M000LogAdd(static_cast<qint16>(mode_), subject1, subject2, subject, title, message, 1);
  } catch (const text::RuntimeError& e) {
    // The text log keeps the error number, the title and the message of the lost record.
    logput(0, QStringLiteral("M000LogAdd ") + QString::number(e.number()) + QLatin1Char(' ') +
                  title + QLatin1Char(' ') + message);
  }
}

bool ApplierRun::copyAndSave(const FieldCopy& copy, bool show) {
  ProcessState& s = g();
  db::Recordset& target = s.rsSlot[slotStd];
  // The fill runs under its own trap; if it raises, the error is reported and no save is tried.
  const bool filled = guarded([&] { copy.copy(s.rsSlot[slotDiff], target); });
  if (filled) {
    rsupdate(slotStd, status, show, msg);
    // A status still 0 after rsupdate counts as saved; any other value is reported as -3.
    if (status == 0) return true;
    report(kStatusUpdate);
  }
  // A row left pending would be saved by the next operation on the recordset.
  try {
    // An edit or addition is cancelled only while one is pending. An error from the cancel is
    // swallowed, so false still comes back.
    if (target.editMode() != db::EditMode::None) target.cancelUpdate();
  } catch (const text::RuntimeError&) {
  }
  return false;
}

void ApplierRun::warnCode(int caseNo, const QString& routine, int ind) {
  msgwarnSelect(QStringLiteral("vqmsabn"), caseNo, routine, QStringLiteral("ind"),
                QString::number(ind));
}

void ApplierRun::showProgress() const {
  // When no progress window exists, nothing is shown.
  if (Progress* p = progress()) p->setProgressText(header_, kUpdating);
}

void ApplierRun::showProgress(const QString& key) const {
  if (Progress* p = progress()) p->setProgressText(header_ + QLatin1Char('\r') + key, kUpdating);
}

void ApplierRun::yield() { g().events.doEvents(); }

bool ApplierRun::cancelled() { return g().intCancel != 0; }

// cancelled() looks only at intCancel, while stopped() also ends on any run code.
bool ApplierRun::stopped() { return g().intCancel != 0 || g().intMainteErr != 0; }

void ApplierRun::finish() {
  if (stopped()) return;
  // target_ holds what takeUpdateNumber may have changed. A failed write is reported as a runtime
  // error.
  guarded([this] { writeDescription(slotStd, tableName(slotStd), target_); });
}

// ---------------------------------------------------------------------------------------

FieldCopy::FieldCopy(const db::Recordset& from, const db::Recordset& to) {
  // Each incoming field is paired with the first target field of the same name. Fields without a
  // namesake get no pair, so copy() leaves them alone.
  for (int i = 0; i < from.fieldCount(); ++i) {
    const QString& name = from.fieldDef(i).name;
    for (int j = 0; j < to.fieldCount(); ++j) {
      if (to.fieldDef(j).name == name) {
        pairs_.emplace_back(i, j);
        break;
      }
    }
  }
}

void FieldCopy::copy(const db::Recordset& from, db::Recordset& to) const {
  // The pairs are positions, so both recordsets must keep the field layout they had when the pairs
  // were made.
  for (const auto& [i, j] : pairs_) to.setValue(j, from.value(i));
}

void addUpdTable(const QString& name) {
  QString& list = g().strUpdTables;
  if (list.isEmpty()) {
    list = name;
  } else if (list != kDeleted && !list.contains(name, Qt::CaseSensitive)) {
    list += QLatin1Char(':') + name;
  }
}

}  // namespace vqm
