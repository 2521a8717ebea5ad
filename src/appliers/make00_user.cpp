// The user side of the general applier: the user's rows kept in step with the incoming rows,
// the clean-up of user rows without a standard row of their period, and the cascade into the
// dependent labour-rate tables.

#include "appliers/conventions.h"
#include "appliers/make00_rows.h"
#include "appliers/make00_worker.h"
#include "appliers/makechk.h"
#include "appliers/makeuserdel.h"
#include "appliers/nullable.h"

#include "common/forms.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "text/dayserial.h"

#include <QDateTime>
#include <QStringList>

namespace vqm::make00detail {

namespace {

// User rows that start on or after this day are left out of the clean-up.
const QDateTime kFarDay(QDate(2100, 1, 1), QTime(0, 0));

// The key and period of one user row, read before the clean-up renames or deletes rows.
struct UserRow {
  QVariant l000;
  QString a000;
  QVariant d000;
  QVariant d001;
};

QStringList fieldNames(const db::Recordset& rs) {
  QStringList names;
  for (int i = 0; i < rs.fieldCount(); ++i) names << rs.fieldDef(i).name;
  return names;
}

// Drops a pending edit or add so that a later write cannot save it. An error while cancelling is
// swallowed, so the failure that led here is the one reported or rethrown.
void cancelPending(db::Recordset& rs) {
  try {
    if (rs.editMode() != db::EditMode::None) rs.cancelUpdate();
  } catch (const text::RuntimeError&) {
  }
}

}  // namespace

// The second character of chk_ picks the case. '0' leaves the user row alone. '1' refreshes the
// current user row. '2' refreshes it only when makechk leaves result_ at 0. After '1' and '2' the
// step goes on to later versions; any other character is warned about and ends the step.
void Worker::userStep() {
  ProcessState& s = g();
  db::Recordset& user = s.rsSlot[slotUser];
  const QChar kind = chk_.at(1);
  qint32 err = 0;
  if (kind == u'0') {
    // For example, an incoming I010 of 3 against a standard I010 of 5 becomes 0.
    if (labourCode() && incomingI010_ <= standardI010_) incomingI010_ = 0;
    return;
  }
  if (kind == u'1') {
    // The row keeps its own code: fillUserRow writes targetCode_ back into A000.
    targetCode_ = textOrEmpty(user.value(QStringLiteral("A000")));
    rsedit(slotUser, err, false, msg_);
    if (err != 0) {
      report(kEdit, slotUser);
    } else {
      guarded([this] { fillUserRow({}); });
    }
  } else if (kind == u'2') {
    makechk(mode_, ind_, slotUser, slotStd, result_);
    showProgress();
    if (result_ == 0) {
      useIndex(user, QStringLiteral("Key00"));
      user.seek(QStringLiteral("="), {l000_, targetCode_});
      // The user may hold the version under a branch of their own: left alone it would keep
      // the old end date and the clean-up would remove it. It follows as if it had the
      // standard branch, which it takes.
      if (user.noMatch()) user.seek(QStringLiteral("="), {l000_, userCode_});
      if (!user.noMatch()) {
        rsedit(slotUser, err, false, msg_);
        if (err != 0) {
          report(kEdit, slotUser);
        } else {
          guarded([this] { fillUserRow({}); });
        }
      }
    }
  } else {
    msgwarnSelect(QStringLiteral("vqmsabn"), 8, QStringLiteral("make00"),
                  QStringLiteral("mid$(chk, 2, 1)"), chk_.mid(1, 1));
    return;
  }
  laterVersions();
}

// Later incoming versions of the item that start inside the user row's period give the user a
// new row each, with the later version's values and the user's own.
void Worker::laterVersions() {
  ProcessState& s = g();
  db::Recordset& in = s.rsSlot[slotDiff];
  db::Recordset& user = s.rsSlot[slotUser];
  db::Recordset& std = s.rsSlot[slotStd];
  useIndex(in, QStringLiteral("Key01"));
  // The seek keys are L000, A004, start and end. Seeking ">" past the user row's start with
  // lastDay as the end lands on the first incoming version of the same item that starts after the
  // user row.
  in.seek(QStringLiteral(">"), {l000_, a004_, userStart_, lastDay()});
  // The walk stops at the first recorded error or when A004 leaves the item.
  while (!in.noMatch() && !in.eof() && s.intMainteErr == 0 &&
         sameValue(in.value(QStringLiteral("A004")), a004_).isTrue()) {
    const QVariant laterStart = in.value(QStringLiteral("D000"));
    const QVariant laterEnd = in.value(QStringLiteral("D001"));
    const QVariant laterA004 = in.value(QStringLiteral("A004"));
    const bool inside = !(dayAfter(userStart_, *daySerialOf(laterStart)).isTrue() ||
                          dayBefore(userEnd_, *daySerialOf(laterStart)).isTrue());
    // The mark stays in chk_ for fillUserRow: '3' makes it copy every shared field, and '0' leaves
    // this version alone. The last mark set is still there after the loop.
    chk_[1] = inside && result_ == 0 ? u'3' : u'0';
    if (chk_.at(1) == u'3')
      guarded([&] {
        useIndex(user, QStringLiteral("Key01"));
        user.seek(QStringLiteral("<="), {l000_, userA004_, d000_, d001_});
        if (user.noMatch()) return;
        makechk(mode_, ind_, slotUser, slotStd, result_);
        showProgress();
        if (result_ != 0) return;
        // makechk judges the row found by "<=", but a new row is made only when a row with exactly
        // this key exists.
        user.seek(QStringLiteral("="), {l000_, userA004_, d000_, d001_});
        if (user.noMatch()) return;
        useIndex(std, QStringLiteral("Key01"));
        std.seek(QStringLiteral("<="), {l000_, a004_, userStart_, userEnd_});
        // The differences are taken in the standard table's field order but hold the user's
        // values, which are the user's own changes to carry onto the new row.
        const Differences list = std.noMatch() ? Differences() : differences(slotStd);
        useIndex(user, QStringLiteral("Key00"));
        const QString item = targetCode_.left(23);
        // Seeking "<=" with the item and "9999" lands on the item's highest code. For example, a
        // last branch of "0003" gives the new code item + "0004".
        user.seek(QStringLiteral("<="), {l000_, item + QStringLiteral("9999")});
        if (user.noMatch()) return;
        const QString code = textOrEmpty(user.value(QStringLiteral("A000")));
        if (code.left(23) != item) return;
        bool ok = false;
        const int branch = code.right(4).toInt(&ok);
        // A branch that is no number stops the run, as on the standard side.
        if (!ok) throw text::RuntimeError(text::kErrTypeMismatch);
        targetCode_ = item + QStringLiteral("%1").arg(branch + 1, 4, 10, QLatin1Char('0'));
        qint32 err = 0;
        rsaddnew(slotUser, err, false, msg_);
        if (err != 0) {
          report(kAddNew, slotUser);
          return;
        }
        fillUserRow(list);
      });
    useIndex(in, QStringLiteral("Key01"));
    // The stored key of the version just handled resumes the walk after it, whatever the block or
    // makechk did to the position of slot 20.
    in.seek(QStringLiteral(">"), {l000_, laterA004, laterStart, laterEnd});
  }
}

// Slot 12 is in edit or add mode; slot 20 stands on the row whose values it takes.
void Worker::fillUserRow(const Differences& differences) {
  ProcessState& s = g();
  db::Recordset& user = s.rsSlot[slotUser];
  const db::Recordset& in = s.rsSlot[slotDiff];
  try {
    // For labour codes, the incoming I010 is cleared when it is not above the user row's own I010.
    if (labourCode() && incomingI010_ <= snull(slotUser, QStringLiteral("I010")).toInt()) {
      incomingI010_ = 0;
    }
    const QStringList inNames = fieldNames(in);
    const QStringList stdNames = fieldNames(s.rsSlot[slotStd]);
    const QChar kind = chk_.at(1);
    for (int i = 0; i < user.fieldCount(); ++i) {
      const QString name = user.fieldDef(i).name;
      // Only fields found in all three tables (incoming, standard and user) are written.
      if (!inNames.contains(name) || !stdNames.contains(name)) continue;
      // For '3', every shared field comes from the incoming row. For '1' and '2', A001 always
      // comes from it, and any other field only where the user row still equals the standard row,
      // so a field the user changed keeps the user's value.
      if (kind == u'3' || ((kind == u'1' || kind == u'2') &&
                           (name == QLatin1String("A001") || sameRead(slotStd, slotUser, name)))) {
        user.setValue(name, in.value(name));
      } else if (kind != u'0' && kind != u'1' && kind != u'2') {
        msgwarnSelect(QStringLiteral("vqmsabn"), 17, QStringLiteral("make00"),
                      QStringLiteral("mid$(chk, 2, 1)"), chk_.mid(1, 1));
      }
    }
    if (kind == u'3') {
      // The user's differences then override the incoming values on the new row.
      for (const auto& [field, value] : differences) user.setValue(field, value);
    }
    // The code and the period always come from here, whatever the case.
    user.setValue(QStringLiteral("A000"), targetCode_);
    user.setValue(QStringLiteral("D000"), in.value(QStringLiteral("D000")));
    user.setValue(QStringLiteral("D001"), in.value(QStringLiteral("D001")));
  } catch (const text::RuntimeError&) {
    // Never saved half filled.
    cancelPending(user);
    throw;
  }
  qint32 err = 0;
  rsupdate(slotUser, err, false, msg_);
  if (err != 0) {
    cancelPending(user);
    report(kUpdate, slotUser);
    return;
  }
  // The table is stamped only after a row has been saved.
  stampUserTable();
}

void Worker::stampUserTable() {
  const QString table = tableOf(slotUser);
  // Nothing else in this call writes the user table's text: once it has the number, it keeps it.
  if (table == stampedUserTable_) return;
  const QString text = readDescription(slotUser, table);
  // The description is rewritten only when its update number differs from the incoming one.
  if (updateNumber(text) != updateNumber(diffText_)) {
    writeDescription(slotUser, table, withUpdateNumber(text, diffText_));
  }
  stampedUserTable_ = table;
}

// ---------------------------------------------------------------------------------------
// Clean-up

void Worker::cleanUp() {
  ProcessState& s = g();
  db::Recordset& user = s.rsSlot[slotUser];
  // The pass renames rows, which moves them in the index: it collects first, then works.
  std::vector<UserRow> rows;
  if (!guarded([&] {
        useIndex(user, QStringLiteral("Key00"));
        // A non-zero result, as for an empty table, leaves nothing to clean.
        if (rsmovefirst(slotUser) != 0) return;
        while (!user.eof()) {
          rows.push_back({user.value(QStringLiteral("L000")),
                          textOrEmpty(user.value(QStringLiteral("A000"))),
                          user.value(QStringLiteral("D000")), user.value(QStringLiteral("D001"))});
          user.moveNext();
        }
      })) {
    // When the rows cannot all be collected, nothing is cleaned rather than working from a partial
    // list.
    return;
  }
  for (const UserRow& row : rows) {
    if (s.intMainteErr != 0) return;
    // Each row is guarded on its own, so a failing row does not stop the others; a recorded error
    // does.
    guarded([&] { cleanUpRow(row.l000, row.a000, row.d000, row.d001); });
  }
}

void Worker::cleanUpRow(const QVariant& l000, const QString& a000, const QVariant& d000,
                        const QVariant& d001) {
  ProcessState& s = g();
  db::Recordset& user = s.rsSlot[slotUser];
  db::Recordset& std = s.rsSlot[slotStd];
  const QChar mark = a000.size() > 1 ? a000.at(1) : QChar();
  // User rows whose code has Z or @ as its second character are never touched.
  if (mark == u'Z' || mark == u'@') return;
  // Rows without a start are kept: the pass cannot judge them.
  const std::optional<double> start = daySerialOf(d000);
  if (!start || *start >= text::toDaySerial(kFarDay)) return;
  bool keep = false;
  useIndex(std, QStringLiteral("Key00"));
  // The walk runs over the standard rows of the same item, meaning the same first 23 characters
  // and the same L000, in code order.
  std.seek(QStringLiteral(">="), {l000, a000.left(23)});
  while (!std.noMatch() && !std.eof() && s.intMainteErr == 0) {
    const QString code = textOrEmpty(std.value(QStringLiteral("A000")));
    if (!sameValue(std.value(QStringLiteral("L000")), l000).isTrue() ||
        code.left(23) != a000.left(23)) {
      break;
    }
    if ((sameValue(std.value(QStringLiteral("D000")), d000) &&
         sameValue(std.value(QStringLiteral("D001")), d001))
            .isTrue()) {
      // When the standard side holds this period under another branch, the user row takes that
      // code. If the user already has a row under that code, the row is left as it is but is still
      // kept.
      if (code != a000) {
        useIndex(user, QStringLiteral("Key00"));
        user.seek(QStringLiteral("="), {l000, code});
        if (user.noMatch()) {
          user.seek(QStringLiteral("="), {l000, a000});
          if (!user.noMatch()) {
            qint32 err = 0;
            rsedit(slotUser, err, false, msg_);
            if (err != 0) {
              report(kEdit, slotUser);
            } else {
              user.setValue(QStringLiteral("A000"), code);
              rsupdate(slotUser, err, false, msg_);
              if (err != 0) {
                cancelPending(user);
                report(kUpdate, slotUser);
              }
            }
          }
        }
      }
      keep = true;
      break;
    }
    // Seeking ">" on the current key moves to the next standard code.
    std.seek(QStringLiteral(">"), {std.value(QStringLiteral("L000")), code});
  }
  // A user row with no standard row of the same item and period is deleted.
  if (keep) return;
  useIndex(user, QStringLiteral("Key00"));
  user.seek(QStringLiteral("="), {l000, a000});
  if (user.noMatch()) return;
  qint32 err = 0;
  rsdelete(slotUser, err, false, msg_);
  if (err != 0) report(kDelete, slotUser);
}

// ---------------------------------------------------------------------------------------
// Cascade

void Worker::cascade() {
  // Dependent codes close slots 20 and 11 before the turns and reopen them under T1 + code
  // afterwards, for example T154 for code 54.
  const bool dependent = ind_ == 54 || ind_ == 64 || ind_ == 74 || ind_ == 84;
  const QString code = QString::number(ind_);
  const auto close = [this](int slot) {
    tableSubject_ = tableOf(slot);
    qint32 err = 0;
    rsclose(slot, err, false, msg_);
    if (err != 0) report(kClose, slot);
  };
  const auto open = [this](const QString& table, int slot) {
    qint32 err = 0;
    rsopen(table, slot, slot, err, false, msg_);
    if (err != 0) report(kOpen, slot);
    return err == 0;
  };
  if (dependent) {
    close(slotDiff);
    close(slotStd);
  } else if (ind_ != 14 && ind_ != 24 && ind_ != 27 && ind_ != 44) {
    ApplierRun::warnCode(19, QStringLiteral("make00"), ind_);
  }
  if (b000_ == 1) {
    // A name-only row is reported under the code it was written with.
    keySubject_ = targetCode_;
    report(kNamesOnly);
  }
  // The turns: incoming and standard table, and the user table of codes 54 and 64.
  struct Turn {
    QString side;
    QString user;
  };
  std::vector<Turn> turns;
  // Code 54, for example, gives the turns T150 to T153 on the incoming and standard side and T250
  // to T253 on the user side.
  if (ind_ == 54 || ind_ == 64) {
    for (int i = 0; i < 4; ++i) {
      turns.push_back({QStringLiteral("T1") + code.left(1) + QString::number(i),
                       QStringLiteral("T2") + code.left(1) + QString::number(i)});
    }
  } else if (ind_ == 74) {
    const QString first = a000_.left(1);
    if (first == QLatin1String("R")) {
      // For code 74, an item starting with R runs T170 to T173 and one starting with Q runs T178,
      // with no user table in either case.
      for (int i = 0; i < 4; ++i) turns.push_back({QStringLiteral("T17") + QString::number(i), {}});
    } else if (first == QLatin1String("Q")) {
      turns.push_back({QStringLiteral("T178"), {}});
    } else {
      msgwarnSelect(QStringLiteral("vqmsabn"), 20, QStringLiteral("make00"),
                    QStringLiteral("left$(a000, 1)"), first);
    }
  } else if (ind_ == 84) {
    turns.push_back({QStringLiteral("T182"), {}});
  } else if (!dependent && ind_ != 14 && ind_ != 24 && ind_ != 27 && ind_ != 44) {
    ApplierRun::warnCode(21, QStringLiteral("make00"), ind_);
  }
  bool opened20 = false;
  bool opened11 = false;
  bool opened12 = false;
  for (const Turn& t : turns) {
    // Each turn opens its tables, because open is called before the ||; the flags only remember
    // whether any open succeeded.
    opened20 = open(t.side, slotDiff) || opened20;
    if (!t.user.isEmpty()) opened12 = open(t.user, slotUser) || opened12;
    opened11 = open(t.side, slotStd) || opened11;
    // makeuserdel runs once per turn, on the tables that turn has just opened.
    makeuserdel(mode_, l000_.toInt(), a000_, targetCode_, b000_, incomingI010_, diffText_);
  }
  // Codes 14, 24, 27 and 44 have no turns and return here with the worker's tables left open.
  if (!dependent) return;
  // Only what a turn opened is closed; the worker's own tables come back in any case.
  if (opened20) close(slotDiff);
  if (opened11) close(slotStd);
  if (opened12) close(slotUser);
  // Only codes 54 and 64 reopen the user slot, because only their turns replaced it.
  if (ind_ == 54 || ind_ == 64) open(QStringLiteral("T2") + code, slotUser);
  open(QStringLiteral("T1") + code, slotDiff);
  open(QStringLiteral("T1") + code, slotStd);
}

}  // namespace vqm::make00detail
