/*
 * Implements the shared helpers of the detail pass. These are recordset steps that log their own
 * failure, the pacing of event processing, row tests on the current row, per-kind side-table
 * rules, and in-memory detail rows. m200NodeRows and m200ReadRow collect rows, and m200AddRow
 * writes one row through M200Steps. m200DeleteCode and m200CopyCode walk a code's rows on Key00
 * and stop at the first failed step.
 */
#include "hierarchy_parts/m200meistep.h"

#include "hierarchy_parts/m200code.h"
#include "hierarchy_parts/m200log.h"

#include "common/forms.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"

#include <algorithm>

namespace vqm {

namespace {

using namespace m200f;

}  // namespace

// Each step runs with false as its third argument and returns err and msg. The action text records
// in the log which step failed.
bool M200Steps::run(int slot, Step step) {
  int err = 0;
  QString msg;
  QString action;
  switch (step) {
    case Step::Delete:
      rsdelete(slot, err, false, msg);
      action = QStringLiteral("削除失敗");
      break;
    case Step::AddNew:
      rsaddnew(slot, err, false, msg);
      action = QStringLiteral("新規失敗");
      break;
    case Step::Update:
      rsupdate(slot, err, false, msg);
      action = QStringLiteral("更新失敗");
      break;
  }
  if (err == 0) return true;
  db::Recordset& rs = m200Rs(slot);
  // Only a failed save cancels the pending edit, so the recordset is not left in edit mode for the
  // next step.
  if (step == Step::Update && rs.isOpen() && rs.editMode() != db::EditMode::None) {
    rs.cancelUpdate();
  }
  // The table name is taken only from an open recordset. result becomes M200Log's -1, and since
  // only failures write it, it stays -1.
  result = M200Log(err, QString(), rs.isOpen() ? rs.name() : QString(), QString(), action, msg);
  return false;
}

M200Pace::M200Pace() : lastMs_(g().clock->msecsSinceEpoch()) {}

void M200Pace::yield() { g().events.doEvents(); }

void M200Pace::timed() {
  const qint64 now = g().clock->msecsSinceEpoch();
  // Whole seconds are compared: 3999 ms since the last yield gives 3 and does not yield, while
  // 4000 ms gives 4 and does.
  if ((now - lastMs_) / 1000 <= 3) return;
  yield();
  // lastMs_ moves only when a yield happens, so the interval is counted from the last actual
  // yield.
  lastMs_ = now;
}

bool m200Cancelled() { return g().intCancel != 0; }

void m200Warn(int no, const QString& routine, const QString& expression, const QString& value) {
  msgwarn(QStringLiteral("予期しない select 文です。[vqmm200] ") + QString::number(no) +
          QStringLiteral(" (") + routine + QStringLiteral(") ") + expression +
          QStringLiteral(" = ") + value);
}

bool m200InBook(const db::Recordset& rs, qint32 book) {
  const QVariant v = rs.value(L000);
  // A row whose L000 is Null belongs to no book, book 0 included.
  return !v.isNull() && v.toInt() == book;
}

bool m200Matches(const db::Recordset& rs, qint32 book, const QString& field, const QString& value) {
  const QVariant v = rs.value(field);
  return m200InBook(rs, book) && !v.isNull() && v.toString() == value;
}

bool m200Found(const db::Recordset& rs, qint32 book, const QString& field, const QString& value) {
  return !rs.noMatch() && !rs.eof() && m200Matches(rs, book, field, value);
}

QString m200Text(const db::Recordset& rs, const QString& field) {
  return rs.value(field).toString();
}

// Returns the last side-table element. For example, kind 3 gives 4, meaning elements 3 and 4.
int m200SideCount(int kind) {
  switch (kind) {
    case 1:
    case 2:
    case 12:
      return 2;
    case 3:
      return 4;
    case 6:
      return 5;
    case 7:
      return 6;
    case 10:
      return 3;
    default:
      return -1;
  }
}

int m200HasTable6(int kind) {
  switch (kind) {
    case 6:
      return 1;
    case 1:
    case 2:
    case 3:
    case 7:
    case 10:
    case 12:
      return 0;
    default:
      return -1;
  }
}

bool m200DistrictClass(const QVariant& i000) {
  if (i000.isNull()) return false;
  const int v = i000.toInt();
  // Both bounds are inclusive, so 20 and 29 both count.
  return v >= 20 && v <= 29;
}

QString m200WithDistrict(const QVariant& m900) {
  QString list = m900.isNull() ? QString() : m900.toString();
  keyvalset(list, QStringLiteral("代理店"), QStringLiteral("data"));
  return list;
}

QString m200NewRowList(const QVariant& m900, int inttiku) {
  const QString list = m900.isNull() ? QString() : m900.toString();
  // With inttiku 0 the list is kept as read. Another value, for example 5, is warned and the list
  // is also kept unchanged.
  if (inttiku == -1) return m200WithDistrict(list);
  if (inttiku != 0) {
    m200Warn(33, QStringLiteral("m200mntmeisub"), QStringLiteral("inttiku "),
             QString::number(inttiku));
  }
  return list;
}

QVariant M200Row::value(const QString& name) const {
  // Searches the fields linearly by name. The first match wins, and a name that is not present
  // gives a Null QVariant.
  for (const auto& [field, v] : fields) {
    if (field == name) return v;
  }
  return QVariant();
}

void M200Row::set(const QString& name, const QVariant& v) {
  for (auto& [field, old] : fields) {
    if (field == name) {
      old = v;
      return;
    }
  }
  // A name that is not yet present is appended, so set always stores the value.
  fields.emplace_back(name, v);
}

M200Row m200ReadRow(const db::Recordset& rs) {
  M200Row row;
  row.fields.reserve(static_cast<std::size_t>(rs.fieldCount()));
  for (int i = 0; i < rs.fieldCount(); ++i)
    row.fields.emplace_back(rs.fieldDef(i).name, rs.value(i));
  return row;
}

std::vector<M200Row> m200NodeRows(int slot, qint32 book, const QString& node,
                                  const std::function<bool(const db::Recordset&)>& keep) {
  db::Recordset& rs = m200Rs(slot);
  m200UseIndex(rs, Key01);
  // Reads from (book, node) onward on Key01 for as long as the rows belong to that node. A null
  // keep takes every row.
  rs.seek(QStringLiteral(">="), {book, node});
  std::vector<M200Row> rows;
  for (bool found = !rs.noMatch(); found && !rs.eof() && m200Matches(rs, book, A004, node);
       rs.moveNext()) {
    if (!keep || keep(rs)) rows.push_back(m200ReadRow(rs));
  }
  // The sort is stable, so rows with equal code and order number keep the order in which they were
  // read.
  std::stable_sort(rows.begin(), rows.end(), [](const M200Row& a, const M200Row& b) {
    const QString ca = a.text(A000);
    const QString cb = b.text(A000);
    if (ca != cb) return ca < cb;
    return a.value(L003).toLongLong() < b.value(L003).toLongLong();
  });
  return rows;
}

std::vector<QString> m200Stems(const std::vector<M200Row>& rows) {
  std::vector<QString> stems;
  for (const M200Row& row : rows) {
    const QString stem = row.text(A000).left(kA000StemLength);
    // Each stem keeps the position of the first row that has it.
    if (std::find(stems.begin(), stems.end(), stem) == stems.end()) stems.push_back(stem);
  }
  return stems;
}

bool m200AddRow(M200Steps& steps, int slot, const M200Row& row) {
  // A failed add returns before any field is set. A failed save is cancelled and logged by update.
  if (!steps.addNew(slot)) return false;
  db::Recordset& rs = m200Rs(slot);
  // Every field that was read is written, including A000 as the caller last set it.
  for (const auto& [field, v] : row.fields) rs.setValue(field, v);
  return steps.update(slot);
}

bool m200DeleteCode(M200Steps& steps, int slot, qint32 book, const QString& code, bool cancellable,
                    const std::function<bool(const db::Recordset&)>& keep) {
  db::Recordset& rs = m200Rs(slot);
  m200UseIndex(rs, Key00);
  rs.seek(QStringLiteral(">="), {book, code});
  for (bool found = !rs.noMatch(); found && !rs.eof() && m200Matches(rs, book, A000, code);
       rs.moveNext()) {
    // Cancellation is checked before each row. It returns true and leaves the deletions already
    // made in place.
    if (cancellable && m200Cancelled()) break;
    // A row spared by keep is stepped over, and the yield still runs after it.
    if ((!keep || !keep(rs)) && !steps.remove(slot)) return false;
    M200Pace::yield();
  }
  return true;
}

bool m200CopyCode(M200Steps& steps, int fromSlot, int toSlot, qint32 book, const QString& from,
                  const QString& to, M200Pace& pace,
                  const std::function<bool(const db::Recordset&)>& take) {
  db::Recordset& rs = m200Rs(fromSlot);
  m200UseIndex(rs, Key00);
  // Each matching row is copied with only A000 replaced by to. All other fields are written as
  // they were read.
  rs.seek(QStringLiteral(">="), {book, from});
  for (bool found = !rs.noMatch(); found && !rs.eof() && m200Matches(rs, book, A000, from);
       rs.moveNext()) {
    if (!take || take(rs)) {
      M200Row row = m200ReadRow(rs);
      row.set(A000, to);
      // The first failed add or save ends the copy with false. Rows already added stay in the
      // target.
      if (!m200AddRow(steps, toSlot, row)) return false;
    }
    pace.timed();
  }
  return true;
}

}  // namespace vqm
