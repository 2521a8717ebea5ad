#pragma once

// The stages of the general hierarchy path (kinds 1 to 4, 6 to 8, 10 and 12), in the order
// m200General runs them, each on the call's state, and the pieces they share.

#include "hierarchy_parts/m200rows.h"
#include "hierarchy_parts/m200treerows.h"

#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace db {
class Recordset;
}

namespace vqm {

struct M200Call;

// The district nodes an earlier district update left in the target book go (first district
// file of the kind in the program run); the side tables and the extra tables of kinds 6 and
// 7 are opened.
void m200Prepare(M200Call& call);

// The district detail rows of the target book go (first file of the kind in the program run),
// with their side rows; kind 6 saves some of them into the link database's work tables.
void m200DistrictDeletions(M200Call& call);

// The top nodes of the source are matched by name against the target's; the outcome is left
// in strNodeList for the copy.
void m200MatchNames(M200Call& call);

// The added top nodes of the target get order numbers of their own range (kinds 1 and 6).
void m200NumberAdded(M200Call& call);

// The special nodes and the tree below the top of the book are copied; the prepared nodes
// the copy inserted at the top are numbered behind the added ones and promoted.
void m200CopyHierarchy(M200Call& call);
// The promotion after the copy: base is the order number of the first top node that is
// neither prepared nor added (9999 without one); hasAdded tells whether an added node came
// before it; lastAdded is the order number of the last added node that counts.
qint32 m200PromoteBase(M200Call& call, bool& hasAdded);
void m200PromoteRows(M200Call& call, qint32 base, bool hasAdded, qint32 lastAdded);

// The update file's details go to the detail pass; the call then knows which special-row
// reset its completion runs.
void m200DetailHandOff(M200Call& call);
// The special-row reset after a detail pass that succeeded: 1 for T114, 2 for T128 and T154,
// 0 for other tables and district files.
int m200DelHantei(int inttiku, const QString& srcDetailTable);

// ----------------------------------------------------------------------------------------
// Shared pieces.

// The trace line of a stage: "vqmm200[m200mnt]," + file name + "," + marker + ",,,,,,,,".
void m200Trace(const M200Call& call, int marker);

// A top node (book, 7, 0) of a hierarchy table: its Key01 values and what the numbering
// reads. The walks that renumber collect the group first and then edit the rows one by one,
// found again by their key: an edit of L003 moves a row within the index being walked.
struct M200TopNode {
  QVariantList key;  // L000, L002, L004, L003, L001, D000, D001
  qint32 l003 = 0;
  QString m900;
};
std::vector<M200TopNode> m200TopGroup(int rsslot, qint32 book);
// The current row belongs to the top group (book, 7, 0).
bool m200InTopGroup(const db::Recordset& rs, qint32 book);

enum class M200EditFail { None, Edit, Save };
// Sets the node's order number (and its option list, when m900 is given); a failed edit or
// save leaves its code in call.lngErr.
M200EditFail m200SetOrder(M200Call& call, int rsslot, const M200TopNode& node, qint32 l003,
                          const QString* m900 = nullptr);
// The record of a failed edit or save of a kind-6 node.
void m200LogNodeEdit(M200Call& call, M200EditFail fail);

using M200NodeTest = std::function<bool(const M200TopNode&)>;
// Numbers the nodes that take passes first, first + 1, ... in their order, up to the first
// node that stop passes, the end or a cancel; false when an edit or save failed (recorded
// when record is set).
bool m200NumberNodes(M200Call& call, int rsslot, const std::vector<M200TopNode>& nodes,
                     qint32 first, const M200NodeTest& take, const M200NodeTest& stop, bool record);
// The value of key in a node's option list ("" when absent).
QString m200NodeMark(const M200TopNode& node, const QString& key);

}  // namespace vqm
