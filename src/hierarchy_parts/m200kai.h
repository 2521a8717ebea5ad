#pragma once

// The hierarchy walks of the hierarchy maintenance: the name matching of source nodes against
// the target's siblings, the deletion of a subtree and the copy of a source hierarchy below a
// parent. Every routine addresses the tables through the recordset-slot groups of the call
// (position 0 the hierarchy table, 1 the detail table): twin, source, other side, target.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>

namespace vqm {

using M200Slots = std::array<int, 10>;

// Matches the source nodes below a built-in node by name against their target siblings,
// descending through built-in children. 0, or the non-zero result that ended the walk.
int M200KaiNamTree(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
                   const M200Slots& tgt, qint32 book, qint32 parent, int inttiku, int intmode);

// Matches one source node by name against the target siblings below parent: a same-named
// sibling is deleted with its subtree or kept, and the outcome goes into strNodeList.
// 0, or -1 when a removal failed.
int m200kainam(int kind, int tgtSlot, qint32 book, qint32 parent, const QString& name, qint32 srcId,
               int inttiku, int intmode);

// Deletes every node below the given node (not the node itself). 0, or -1 when a removal
// failed.
int M200KaiDel(int slot, qint32 book, qint32 node);

// Copies the source hierarchy below srcParent into the target below tgtParent; intkai is the
// walk mode (0 copy, 1 or -1 walk without copying). 0 when the walk ended (also on cancel),
// -1 when inserting a node failed.
int M200MntKai(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
               const M200Slots& tgt, qint32 book, qint32 srcParent, qint32 tgtParent,
               qint32 detailBook, int intkai, int inttiku, int intmode);

// The same walk for the special nodes (parent -1).
int M200MntKaiTokushu(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
                      const M200Slots& tgt, qint32 book, qint32 srcParent, qint32 tgtParent,
                      qint32 detailBook, int intkai, int inttiku, int intmode);

// Inserts the current source hierarchy row into the target hierarchy table; newId receives
// the node's id in the target. 0, or -1 when adding or saving the row failed (logged).
int m200mntkaisub(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
                  const M200Slots& tgt, qint32 book, qint32 srcId, qint32 srcParent,
                  const QDateTime& d000, const QDateTime& d001, qint32& newId, qint32 tgtParent,
                  qint32 group, int inttiku);

}  // namespace vqm
