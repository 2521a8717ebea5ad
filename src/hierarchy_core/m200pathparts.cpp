/*
 * Shared pieces of the general hierarchy path: the stage trace line, reading the top group (book,
 * 7, 0) of a hierarchy table into a list, and setting a node's order number by finding it again
 * through its Key01 values. m200NumberNodes drives m200SetOrder over such a list in its order and
 * calls m200LogNodeEdit on a failure when asked to. The walks stop on a non-zero intCancel and
 * call doEvents after each row.
 */
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kindutil.h"
#include "hierarchy_core/m200path.h"

#include "hierarchy_parts/m200log.h"

#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"
#include "text/error.h"

namespace vqm {

void m200Trace(const M200Call& call, int marker) {
  kindutil::traceLine(call,
                      QLatin1Char(',') + QString::number(marker) + QStringLiteral(",,,,,,,,"));
}

namespace {

// The values are read in this order so that m200SetOrder can seek the row with "=" on Key01.
const QStringList kKey01 = {QStringLiteral("L000"), QStringLiteral("L002"), QStringLiteral("L004"),
                            QStringLiteral("L003"), QStringLiteral("L001"), QStringLiteral("D000"),
                            QStringLiteral("D001")};

}  // namespace

bool m200InTopGroup(const db::Recordset& rs, qint32 book) {
  const QVariant l000 = rs.value(QStringLiteral("L000"));
  const QVariant l002 = rs.value(QStringLiteral("L002"));
  const QVariant l004 = rs.value(QStringLiteral("L004"));
  // A row whose book, L002 or L004 is null counts as outside the group, so it ends the walk.
  return !db::isNull(l000) && !db::isNull(l002) && !db::isNull(l004) && l000.toInt() == book &&
         l002.toInt() == 7 && l004.toInt() == 0;
}

std::vector<M200TopNode> m200TopGroup(int rsslot, qint32 book) {
  ProcessState& s = g();
  db::Recordset& rs = s.rsSlot[rsslot];
  std::vector<M200TopNode> nodes;
  m200UseIndex(rs, QStringLiteral("Key01"));
  rs.seek(QStringLiteral(">"), {book, 7, 0});
  if (rs.noMatch()) return nodes;
  // The walk ends at the first row outside the group, so only a contiguous run of (book, 7, 0)
  // rows is collected.
  while (!rs.eof() && s.intCancel == 0 && m200InTopGroup(rs, book)) {
    M200TopNode node;
    for (const QString& f : kKey01) node.key << rs.value(f);
    node.l003 = snull(rsslot, QStringLiteral("L003")).toInt();
    node.m900 = snull(rsslot, QStringLiteral("M900")).toString();
    nodes.push_back(node);
    rs.moveNext();
    s.events.doEvents();
  }
  return nodes;
}

M200EditFail m200SetOrder(M200Call& call, int rsslot, const M200TopNode& node, qint32 l003,
                          const QString* m900) {
  db::Recordset& rs = g().rsSlot[rsslot];
  m200UseIndex(rs, QStringLiteral("Key01"));
  rs.seek(QStringLiteral("="), node.key);
  // Returning None here lets the numbering go on, although its counter has already moved past this
  // number.
  if (rs.noMatch()) return M200EditFail::None;  // gone meanwhile: nothing to number
  rsedit(rsslot, call.lngErr, false, call.strErrMsg);
  if (call.lngErr != 0) return M200EditFail::Edit;
  rs.setValue(QStringLiteral("L003"), l003);
  if (m900 != nullptr) rs.setValue(QStringLiteral("M900"), *m900);
  rsupdate(rsslot, call.lngErr, false, call.strErrMsg);
  if (call.lngErr == 0) return M200EditFail::None;
  // After a failed save the pending edit is dropped, so the next edit on this slot starts clean.
  try {
    rs.cancelUpdate();  // the row keeps what it held; the edit must not linger
  } catch (const text::RuntimeError&) {
    // Nothing was pending.
  }
  return M200EditFail::Save;
}

void m200LogNodeEdit(M200Call& call, M200EditFail fail) {
  M200Log(call.lngErr, QStringLiteral("階層"), QStringLiteral("単価表"), QString(),
          fail == M200EditFail::Edit ? QStringLiteral("変更失敗") : QStringLiteral("更新失敗"),
          call.strErrMsg);
}

bool m200NumberNodes(M200Call& call, int rsslot, const std::vector<M200TopNode>& nodes,
                     qint32 first, const M200NodeTest& take, const M200NodeTest& stop,
                     bool record) {
  ProcessState& s = g();
  qint32 counter = first;
  for (const M200TopNode& node : nodes) {
    // stop is tested before take, so the node that stops the walk is left with its old number.
    if (s.intCancel != 0 || stop(node)) break;
    if (take(node)) {
      // The counter moves on only for nodes that take accepts.
      const M200EditFail fail = m200SetOrder(call, rsslot, node, counter++);
      if (fail != M200EditFail::None) {
        if (record) m200LogNodeEdit(call, fail);
        return false;
      }
    }
    s.events.doEvents();
  }
  return true;
}

QString m200NodeMark(const M200TopNode& node, const QString& key) {
  // Starts empty, so an absent key gives "".
  QString value;
  keyvalget(node.m900, key, value);
  return value;
}

}  // namespace vqm
