#include "appliers/makechk.h"

#include "appliers/conventions.h"
#include "appliers/nullable.h"
#include "appliers/trap.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "text/dayserial.h"
#include "text/error.h"
#include "text/format.h"

#include <QDate>

#include <optional>

namespace vqm {

namespace {

const QString kChecking = QStringLiteral("有効期間ﾁｪｯｸ中");
// A day after every period: the walk starts at the newest row of the key.
const QDateTime kAfterEveryPeriod(QDate(2100, 1, 1), QTime(0, 0));
// The highest value of code 27's fifth key part.
constexpr qint32 kHighestPart = 999999999;

enum class Shape { DatedGroup, ItemKeyed };

std::optional<Shape> shapeOf(int ind) {
  switch (ind) {
    case 21:
    case 22:
    case 28:
    case 80:
    case 81:
      return Shape::DatedGroup;
    case 14:
    case 24:
    case 27:
    case 44:
    case 54:
    case 64:
    case 84:
      return Shape::ItemKeyed;
    default:
      return std::nullopt;
  }
}

// The fields that place a target row in its index; stepping back seeks below them.
QStringList fullKey(int ind) {
  switch (ind) {
    case 21:
      return {"L000", "D000", "D001", "L001", "S000", "L002"};
    case 22:
      return {"L000", "D000", "D001", "A000"};
    case 28:
      return {"L000", "D000", "D001", "A000", "L003", "L004"};
    case 80:
      return {"L000", "D000", "D001", "A000", "L003"};
    case 81:
      return {"L000", "D000", "D001", "A000", "L003", "A001", "A010", "L001"};
    default:
      return {"L000", "A004", "D000", "D001"};
  }
}

// A day field in the pattern; Null gives "".
QString dayText(const QVariant& field, const QString& pattern) {
  const std::optional<double> serial = daySerialOf(field);
  return serial ? text::format(*serial, pattern) : QString();
}

// One call of the check: the slots it reads and what its failure records name.
class Check {
 public:
  Check(int mode, int ind, Shape shape, qint32& result)
      : mode_(mode), ind_(ind), shape_(shape), result_(result) {}

  void run(int rowSlot, int keySlot, int targetSlot);

 private:
  void readRow(int rowSlot);
  void testPeriod();
  void position(int keySlot);
  void walk();
  // False when the walk ends at this row.
  bool passOver(const db::Recordset& t);
  void showProgress() const;
  void fail(qint32 code, const QString& description = QString());
  // Runs one step; a run-time error is recorded and the step reported as failed.
  template <typename F>
  bool guarded(F step);

  int mode_;
  int ind_;
  Shape shape_;
  qint32& result_;
  int targetSlot_ = 0;
  std::optional<double> start_;  // day serials
  std::optional<double> end_;
  QVariant incomingL000_;
  QVariant keyL000_;  // L000 of the key row
  QString sourceFile_;
  QString itemCode_;
  QString label_;
  QString subject1_;
  QString subject2_;
  QVariant rowStart_;
  QVariant rowEnd_;
};

template <typename F>
bool Check::guarded(F step) {
  return trapped(step, [this](const text::RuntimeError& e) { fail(e.number(), e.description()); });
}

void Check::run(int rowSlot, int keySlot, int targetSlot) {
  targetSlot_ = targetSlot;
  readRow(rowSlot);
  // A row whose dates could not be read has its failure recorded and the run code set: no row
  // would be compared.
  if (!start_ || !end_) return;
  testPeriod();
  if (!guarded([&] { position(keySlot); })) return;
  walk();
}

void Check::readRow(int rowSlot) {
  ProcessState& s = g();
  const db::Recordset& r = s.rsSlot[rowSlot];
  guarded([&] { start_ = dateOf(r, QStringLiteral("D000")); });
  guarded([&] { end_ = dateOf(r, QStringLiteral("D001")); });
  guarded([&] { incomingL000_ = longOf(r, QStringLiteral("L000")); });
  sourceFile_ = slotFileName(rowSlot);
}

void Check::testPeriod() {
  if (*start_ > *end_) fail(-20);
}

void Check::position(int keySlot) {
  ProcessState& s = g();
  db::Recordset& t = s.rsSlot[targetSlot_];
  const QDateTime far = kAfterEveryPeriod;
  if (shape_ == Shape::DatedGroup) {
    t.setIndex(QStringLiteral("Key00"));
    keyL000_ = incomingL000_;
    t.seek(QStringLiteral("<"), {keyL000_, far, far});
    return;
  }
  const db::Recordset& k = s.rsSlot[keySlot];
  // The caller has placed the user-side table on the row whose item code counts.
  const int codeSlot = ind_ != 27 && targetSlot_ == slotUser ? slotUser : keySlot;
  itemCode_ = textOf(s.rsSlot[codeSlot], QStringLiteral("A004"));
  keyL000_ = k.value(QStringLiteral("L000"));
  t.setIndex(QStringLiteral("Key01"));
  if (ind_ == 27) {
    t.seek(QStringLiteral("<="), {keyL000_, itemCode_, far, far, kHighestPart});
  } else {
    t.seek(QStringLiteral("<="), {keyL000_, itemCode_, far, far});
  }
}

void Check::walk() {
  ProcessState& s = g();
  db::Recordset& t = s.rsSlot[targetSlot_];
  while (!t.noMatch() && s.intMainteErr == 0) {
    bool goOn = false;
    // An error ends the walk: the run code it sets would end it at the next test anyway.
    if (!guarded([&] { goOn = passOver(t); }) || !goOn) return;
    if (!guarded([&] {
          QVariantList key;
          for (const QString& f : fullKey(ind_)) key << t.value(f);
          t.seek(QStringLiteral("<"), key);
        })) {
      return;
    }
    s.events.doEvents();
  }
}

bool Check::passOver(const db::Recordset& t) {
  switch (ind_) {
    case 21:
      label_ = QStringLiteral("係数ﾗﾝｸ") + t.value(QStringLiteral("L001")).toString();
      break;
    case 22:
    case 81:
      label_ = snull(targetSlot_, QStringLiteral("A000")).toString();
      break;
    case 28:
      label_ = snull(targetSlot_, QStringLiteral("A010")).toString();
      break;
    case 80:
      label_ = snull(targetSlot_, QStringLiteral("A011")).toString();
      break;
    default:
      label_ = snull(targetSlot_, QStringLiteral("A004")).toString();
      break;
  }
  const bool dated = shape_ == Shape::DatedGroup;
  if (dated) showProgress();

  rowStart_ = t.value(QStringLiteral("D000"));
  rowEnd_ = t.value(QStringLiteral("D001"));
  const double start = *start_;
  const double end = *end_;
  // A row of the item-keyed shape belongs to the key by its L000 and its item code together,
  // and every test after the key test asks for both again.
  const Tri sameKey = sameValue(t.value(QStringLiteral("L000")), keyL000_) &&
                      (dated ? Tri(true) : sameValue(t.value(QStringLiteral("A004")), itemCode_));
  const Tri sameItem = dated ? Tri(true) : sameKey;
  if ((!sameKey).isTrue()) return false;

  const Tri sameStart = sameDay(rowStart_, start);
  const Tri coversEnd = dated ? !dayBefore(rowEnd_, end) : Tri(true);
  if ((sameItem && sameStart && coversEnd).isTrue()) return false;
  if ((dayBefore(rowStart_, start) && dayBefore(rowEnd_, start)).isTrue()) return false;
  if ((sameItem && dayAfter(rowStart_, end) && dayAfter(rowEnd_, end)).isTrue()) {
    if (!dated) showProgress();
    return true;
  }
  if ((sameItem && (!sameStart || !sameDay(rowEnd_, end))).isTrue()) fail(-21);
  return false;
}

void Check::showProgress() const {
  if (Progress* p = progress())
    p->setProgressText(kChecking + QLatin1Char('\r') + label_, kChecking);
}

void Check::fail(qint32 code, const QString& description) {
  ProcessState& s = g();
  QString action;
  QString message;
  if (code == -20) {
    // Slot 20 may hold nothing when the row under test came from slot 11.
    subject1_ = s.dbSlot[slotDiff].isOpen() ? s.dbSlot[slotDiff].name() : QString();
    subject2_ = s.rsSlot[slotDiff].isOpen() ? s.rsSlot[slotDiff].name() : QString();
    action = QStringLiteral("運用開始日より有効終了日の方が前に設定");
    message = QStringLiteral("設定有効期間[") + text::generalDate(text::fromDaySerial(*start_)) +
              QStringLiteral("～") + text::generalDate(text::fromDaySerial(*end_)) +
              QLatin1Char(']');
  } else if (code == -21) {
    subject1_ = s.dbSlot[targetSlot_].name();
    subject2_ = s.rsSlot[targetSlot_].name();
    action = QStringLiteral("有効期間が重なるﾃﾞｰﾀが存在");
    const QString pattern = QStringLiteral("yyyy/mm/dd");
    message = sourceFile_ + QStringLiteral(":[") + text::format(*start_, pattern) +
              QStringLiteral("～") + text::format(*end_, pattern) + QStringLiteral("]\r") +
              slotFileName(targetSlot_) + QStringLiteral(":[") + dayText(rowStart_, pattern) +
              QStringLiteral("～") + dayText(rowEnd_, pattern) + QLatin1Char(']');
  } else {
    action = QStringLiteral("ｴﾗｰ発生");
    message =
        QStringLiteral("ｺｰﾄﾞ=") + QString::number(code) + QStringLiteral(" 内容=") + description;
  }
  result_ = code;
  s.intMainteErr = static_cast<qint16>(code);
  try {
    M000LogAdd(static_cast<qint16>(mode_), subject1_, subject2_, label_, action, message, 1);
  } catch (const text::RuntimeError&) {
    // The log itself failed; the run code still stops the run.
  }
}

}  // namespace

void makechk(int mode, int ind, int targetSlot, int otherSlot, qint32& result) {
  int rowSlot = slotDiff;
  int keySlot = slotDiff;
  switch (mode) {
    case 0:
    case 2:
      if (targetSlot == slotUser) keySlot = otherSlot;
      break;
    case 1:
      rowSlot = g().panel.Check5(1).value() != 0 ? slotStd : slotDiff;
      keySlot = rowSlot;
      targetSlot = slotUser;
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmsabn"), 2, QStringLiteral("makechk"), QStringLiteral("mode"),
                    QString::number(mode));
      // No caller passes another mode: nothing has been read, so there is nothing to check.
      return;
  }
  const std::optional<Shape> shape = shapeOf(ind);
  if (!shape) {
    msgwarnSelect(QStringLiteral("vqmsabn"), 5, QStringLiteral("makechk"), QStringLiteral("ind"),
                  QString::number(ind));
    return;
  }
  Check(mode, ind, *shape, result).run(rowSlot, keySlot, targetSlot);
}

}  // namespace vqm
