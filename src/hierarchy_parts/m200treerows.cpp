/*
 * Low-level helpers for walking hierarchy rows in the shared recordset slots. They cover a checked
 * slot lookup, index switching, overflow-checked addition, M900 option reads, and Key01 seeks
 * within one sibling group (book L000, parent L002, group L004). m200FirstOfGroup or
 * m200NextOfGroup positions the cursor, and m200InGroup tests it after each moveNext.
 * m200GroupRows uses both to collect a group's keys and option lists.
 */
#include "hierarchy_parts/m200treerows.h"

#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"
#include "db/dberror.h"
#include "text/error.h"

#include <limits>

namespace vqm {

namespace {

const QString kKey01 = QStringLiteral("Key01");

qint32 intOf(const db::Recordset& rs, const char* field) {
  return rs.value(QLatin1String(field)).toInt();
}

}  // namespace

db::Recordset& m200Rs(int slot) {
  // A slot number outside the slot array raises the subscript error before any element is read.
  if (slot < 0 || slot >= kRsSlotCount) db::raise(db::kErrSubscript);
  return g().rsSlot[static_cast<std::size_t>(slot)];
}

void m200UseIndex(db::Recordset& rs, const QString& index) {
  if (rs.index() != index) rs.setIndex(index);
}

qint32 m200Add(qint32 a, qint32 b) {
  // The sum is taken in 64 bits, so, for example, 2147483647 + 1 is caught and thrown as an
  // overflow instead of wrapping to a negative number.
  const qint64 sum = qint64{a} + b;
  if (sum > std::numeric_limits<qint32>::max() || sum < std::numeric_limits<qint32>::min()) {
    throw text::RuntimeError(text::kErrOverflow);
  }
  return static_cast<qint32>(sum);
}

QString m200Mark(int slot, const QString& key) {
  QString value;
  keyvalget(snull(slot, QStringLiteral("M900")).toString(), key, value);
  return value;
}

bool m200AddedNode(int slot) {
  return m200Mark(slot, QStringLiteral("追加")) == QLatin1String("data");
}

M200NodeKey m200NodeKey(int slot) {
  const db::Recordset& rs = m200Rs(slot);
  return {intOf(rs, "L003"), intOf(rs, "L001"), rs.value(QStringLiteral("D000")),
          rs.value(QStringLiteral("D001"))};
}

bool m200InGroup(int slot, qint32 book, qint32 parent, qint32 group) {
  const db::Recordset& rs = m200Rs(slot);
  // After a failed seek, or at the end, the cursor is on no row, so the test returns false before
  // any field is read.
  if (rs.noMatch() || rs.eof()) return false;
  return intOf(rs, "L000") == book && intOf(rs, "L002") == parent && intOf(rs, "L004") == group;
}

bool m200FirstOfGroup(int slot, qint32 book, qint32 parent, qint32 group) {
  db::Recordset& rs = m200Rs(slot);
  m200UseIndex(rs, kKey01);
  // The seek goes past the group key (book, parent, group); m200InGroup then confirms that the row
  // reached belongs to the group.
  rs.seek(QStringLiteral(">"), {book, parent, group});
  return m200InGroup(slot, book, parent, group);
}

bool m200NextOfGroup(int slot, qint32 book, qint32 parent, qint32 group, const M200NodeKey& after) {
  db::Recordset& rs = m200Rs(slot);
  m200UseIndex(rs, kKey01);
  // The previous row's full key (order, id and the two D fields) resumes the walk just after that
  // row.
  rs.seek(QStringLiteral(">"),
          {book, parent, group, after.l003, after.l001, after.d000, after.d001});
  return m200InGroup(slot, book, parent, group);
}

std::vector<M200GroupRow> m200GroupRows(int slot, qint32 book, qint32 parent, qint32 group) {
  std::vector<M200GroupRow> rows;
  db::Recordset& rs = m200Rs(slot);
  // Records each row with its key and raw M900 text until the cursor leaves the group or reaches
  // the end.
  for (bool at = m200FirstOfGroup(slot, book, parent, group); at;
       at = m200InGroup(slot, book, parent, group)) {
    rows.push_back({m200NodeKey(slot), snull(slot, QStringLiteral("M900")).toString()});
    rs.moveNext();
  }
  return rows;
}

}  // namespace vqm
