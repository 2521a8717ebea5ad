#pragma once

// Row helpers of the hierarchy walks and their numbering: the recordset of a slot, the groups
// of Key01 and the marks of a node's option list.

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <vector>

namespace db {
class Recordset;
}

namespace vqm {

// The recordset of a slot; a slot outside the table raises the engine's error 9.
db::Recordset& m200Rs(int slot);

// Makes index the current one before a seek. Setting the current index again would walk to
// the first row and drop the recordset's prepared reads, which the seek then prepares anew.
void m200UseIndex(db::Recordset& rs, const QString& index);

// a + b, raising the runtime's overflow (6) beyond the 32-bit range.
qint32 m200Add(qint32 a, qint32 b);

// The value of key in the option list M900 of the current row (Null reads as empty).
QString m200Mark(int slot, const QString& key);
// The current row carries 追加=data.
bool m200AddedNode(int slot);

// The Key01 place of a hierarchy row: enough to find the row's successor again after the
// recordset was moved or the row deleted.
struct M200NodeKey {
  qint32 l003 = 0;
  qint32 l001 = 0;
  QVariant d000;
  QVariant d001;
};

// The key of the current row.
M200NodeKey m200NodeKey(int slot);

// Positions the recordset on Key01 at the first row of the group (book, parent, group), or
// after the row `after` of that group; false when no row of the group is reached.
bool m200FirstOfGroup(int slot, qint32 book, qint32 parent, qint32 group);
bool m200NextOfGroup(int slot, qint32 book, qint32 parent, qint32 group, const M200NodeKey& after);
// The current row (if any) belongs to the group.
bool m200InGroup(int slot, qint32 book, qint32 parent, qint32 group);

// One row of a sibling group, read whole before any of them is changed.
struct M200GroupRow {
  M200NodeKey key;
  QString m900;
};

// Every row of the group in Key01 order.
std::vector<M200GroupRow> m200GroupRows(int slot, qint32 book, qint32 parent, qint32 group);

}  // namespace vqm
