/*
 * Computes numbers for new hierarchy rows by seeking in the recordset of a slot: the next node id
 * of a book, the next order number of a sibling group, and the last order number among the group's
 * added siblings. Each works through the shared m200Rs slots and index helpers, so it leaves the
 * slot's index and current row moved. Sums go through m200Add, which throws instead of wrapping.
 */
#include "hierarchy_parts/m200next.h"

#include "hierarchy_parts/m200treerows.h"

#include "common/state.h"

#include "db/db.h"

namespace vqm {

namespace {

// Floor for new node ids: a book with no rows, or whose highest id is below this, starts its new
// ids here. T276 has its own higher floor.
constexpr qint32 kFirstNewId = 10000;
constexpr qint32 kFirstNewIdT276 = 1000000000;
// Kind 1 keeps the added top nodes shown before the standard ones below this number.
constexpr qint32 kShownAfter = 1000;

qint32 intOf(const db::Recordset& rs, const char* field) {
  return rs.value(QLatin1String(field)).toInt();
}

// Whether an added node of the kind moves the result, or ends the walk.
enum class Counts { Pass, Take, Stop };

// Example for kind 1 with showBefore -1: added orders 5, 20 and 1200 take 5, then 20, and stop at
// 1200, so the result is 20. With any other showBefore, only added orders of 1000 and more are
// taken. Other kinds take every added node.
Counts counts(int showBefore, int kind, bool added, qint32 order) {
  if (kind != 1) return added ? Counts::Take : Counts::Pass;
  if (showBefore == -1) {
    if (!added) return Counts::Pass;
    return order >= kShownAfter ? Counts::Stop : Counts::Take;
  }
  return added && order >= kShownAfter ? Counts::Take : Counts::Pass;
}

}  // namespace

qint32 M200NextL001(int slot, qint32 book) {
  db::Recordset& rs = m200Rs(slot);
  m200UseIndex(rs, QStringLiteral("Key00"));
  // The last row before (book + 1) counts only if its L000 is the book; its L001 plus one is then
  // the candidate. For example, 10041 gives 10042, while 37 gives 38, which is raised to 10000.
  rs.seek(QStringLiteral("<"), {m200Add(book, 1)});
  qint32 result = 1;
  if (!rs.noMatch() && intOf(rs, "L000") == book) result = m200Add(intOf(rs, "L001"), 1);
  if (result < kFirstNewId) result = kFirstNewId;
  if (rs.name() == QLatin1String("T276") && result < kFirstNewIdT276) result = kFirstNewIdT276;
  return result;
}

qint32 M200NextL003(int slot, qint32 book, qint32 parent, qint32 group) {
  db::Recordset& rs = m200Rs(slot);
  // Tables whose name has '1' as second character step order numbers by 10000, others by 1. For
  // example, a T1 table whose group ends at 20000 gives 30000, and an empty group gives the step
  // itself.
  const qint32 step = rs.name().mid(1, 1) == QLatin1String("1") ? 10000 : 1;
  m200UseIndex(rs, QStringLiteral("Key01"));
  // The seek goes below (group + 1) within the book and parent. It lands on the group's last row
  // only when all three fields match; otherwise the group is taken as empty.
  rs.seek(QStringLiteral("<"), {book, parent, m200Add(group, 1)});
  if (!rs.noMatch() && intOf(rs, "L000") == book && intOf(rs, "L002") == parent &&
      intOf(rs, "L004") == group) {
    return m200Add(intOf(rs, "L003"), step);
  }
  return step;
}

qint32 M200NextAddL003(int showBefore, int kind, int slot, qint32 book, qint32 parent,
                       qint32 group) {
  ProcessState& s = g();
  db::Recordset& rs = m200Rs(slot);
  qint32 result = 0;
  // Walks the group's rows from the first in Key01 order, yielding after each row and stopping on
  // cancel. The result keeps the order of the last taken node, so 0 means none counted.
  for (bool at = m200FirstOfGroup(slot, book, parent, group); at && s.intCancel == 0;
       at = m200InGroup(slot, book, parent, group)) {
    const qint32 order = intOf(rs, "L003");
    const Counts c = counts(showBefore, kind, m200AddedNode(slot), order);
    if (c == Counts::Stop) break;
    if (c == Counts::Take) result = order;
    rs.moveNext();
    s.events.doEvents();
  }
  return result;
}

}  // namespace vqm
