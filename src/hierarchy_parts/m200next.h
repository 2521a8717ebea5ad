#pragma once

// Numbers for new rows of the hierarchy maintenance: node ids and order numbers among
// siblings. Each sets the index of the recordset in the slot and moves its current
// row; none writes.

#include <QString>
#include <QtGlobal>

namespace vqm {

// A new node id for the book.
qint32 M200NextL001(int slot, qint32 book);

// The order number of a new last sibling of the group (book, parent, child group).
qint32 M200NextL003(int slot, qint32 book, qint32 parent, qint32 group);

// The order number of the last added sibling (追加=data) of the group that counts for the
// kind, or 0; showBefore is -1 when added nodes are shown before the standard ones.
qint32 M200NextAddL003(int showBefore, int kind, int slot, qint32 book, qint32 parent,
                       qint32 group);

}  // namespace vqm
