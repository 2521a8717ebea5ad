#include "hierarchy_parts/m200kai.h"

#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200next.h"
#include "hierarchy_parts/m200rows.h"
#include "hierarchy_parts/m200treerows.h"

#include "common/edition.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"

#include <algorithm>
#include <vector>

namespace vqm {

namespace {

const QString kModule = QStringLiteral("vqmm200");
const QString kData = QStringLiteral("data");
const QChar kCr = QLatin1Char('\r');
constexpr qint32 kBuiltIn = 10000;
constexpr qint32 kTop = 7;

QString dec(qint64 v) { return QString::number(v); }

bool removesSameName(int inttiku, int intmode) {
  return inttiku == -1 || (inttiku == 0 && (intmode == 101 || intmode == 106 || intmode == 109));
}

bool standardMode(int intmode) { return intmode == 101 || intmode == 106; }

// The kinds whose added top nodes are numbered by the core after the walk.
bool topNumberedKind(int kind) {
  return kind == 1 || kind == 17 || (kind == 6 && g().blnShowBefore);
}

// One delete with its own error code, so that a failure is logged once and a later delete
// that succeeds is not reported as failed.
bool deleteRow(int slot) {
  int err = 0;
  QString msg;
  rsdelete(slot, err, false, msg);
  if (err == 0) return true;
  M200Log(err, QString(), m200Rs(slot).name(), QString(), QStringLiteral("削除失敗"), msg);
  return false;
}

// Rows are deleted before their subtree is walked, so the walk ends even on a table whose
// parent links loop; `path` still guards a loop whose rows could not be deleted. A node that
// stays keeps the rows below it.
int kaiDel(int slot, qint32 book, qint32 node, std::vector<qint32>& path) {
  ProcessState& s = g();
  int result = 0;
  path.push_back(node);
  for (bool at = m200FirstOfGroup(slot, book, node, 0); at && s.intCancel == 0;) {
    const M200NodeKey key = m200NodeKey(slot);
    const bool deleted = deleteRow(slot);
    if (!deleted) result = -1;
    const bool loops = std::find(path.begin(), path.end(), key.l001) != path.end();
    if (deleted && !loops && kaiDel(slot, book, key.l001, path) != 0) {
      result = -1;
      break;
    }
    s.events.doEvents();
    at = m200NextOfGroup(slot, book, node, 0, key);
  }
  path.pop_back();
  if (result != 0 || s.intCancel != 0) return result;
  for (bool at = m200FirstOfGroup(slot, book, node, 1); at && s.intCancel == 0;) {
    const M200NodeKey key = m200NodeKey(slot);
    if (!deleteRow(slot)) result = -1;
    s.events.doEvents();
    at = m200NextOfGroup(slot, book, node, 1, key);
  }
  return result;
}

// The editions whose list keeps every entry; elsewhere the kinds numbered after the walk
// drop it.
void noteEntry(int kind, const QString& entry) {
  QString& list = g().strNodeList;
  if (!siblingEdition() && topNumberedKind(kind)) {
    list.clear();
  } else {
    list += entry;
  }
}

int kaiNamTree(int kind, const M200Slots& src, const M200Slots& tgt, qint32 book, qint32 parent,
               int inttiku, int intmode, std::vector<qint32>& path) {
  ProcessState& s = g();
  const int slot = src[0];
  path.push_back(parent);
  int result = 0;
  for (bool at = m200FirstOfGroup(slot, book, parent, 0); at && s.intCancel == 0;) {
    const M200NodeKey key = m200NodeKey(slot);
    if (key.l001 < kBuiltIn) {
      if (std::find(path.begin(), path.end(), key.l001) == path.end()) {
        result = kaiNamTree(kind, src, tgt, book, key.l001, inttiku, intmode, path);
      }
    } else {
      result =
          m200kainam(kind, tgt[0], book, parent, snull(slot, QStringLiteral("M010")).toString(),
                     key.l001, inttiku, intmode);
    }
    if (result != 0) break;
    s.events.doEvents();
    at = m200NextOfGroup(slot, book, parent, 0, key);
  }
  path.pop_back();
  return result;
}

// --- node insertion ---

// The order number a replaced same-named node leaves for the source node, or -1.
qint32 replacedOrder(qint32 srcId) {
  const QString& list = g().strNodeList;
  const QString head = kCr + dec(srcId) + QLatin1Char('=');
  const qsizetype at = list.indexOf(head);
  if (at < 0) return -1;
  const qsizetype from = at + head.size();
  const qsizetype end = list.indexOf(kCr, from);
  return list.mid(from, end < 0 ? -1 : end - from).toInt();
}

// A new top node goes in front of the first node of the group that is not an added one.
qint32 topOfBook(int tgt, qint32 book) {
  ProcessState& s = g();
  const qint32 start = M200NextL003(tgt, book, kTop, 0);
  db::Recordset& rs = m200Rs(tgt);
  if (!m200FirstOfGroup(tgt, book, kTop, 0) && (rs.noMatch() || rs.eof())) return 9999;
  bool standardSeen = false;
  while (true) {
    if (s.intCancel != 0) return start;
    // The end of the table ends the group like a row of another group.
    if (rs.eof() || !m200InGroup(tgt, book, kTop, 0)) return standardSeen ? start : 9999;
    if (!m200AddedNode(tgt)) {
      standardSeen = true;
      const qint32 order = rs.value(QStringLiteral("L003")).toInt();
      if (order > 1) return order - 1;
    }
    rs.moveNext();
    s.events.doEvents();
  }
}

qint32 orderOfNew(int kind, int src, int tgt, qint32 book, qint32 srcId, qint32 tgtParent,
                  qint32 group) {
  if (tgtParent >= kBuiltIn) return m200Rs(src).value(QStringLiteral("L003")).toInt();
  const qint32 replaced = replacedOrder(srcId);
  if (replaced >= 0) return replaced;
  if (topNumberedKind(kind) && tgtParent == kTop && group == 0 &&
      m200Rs(src).name().mid(1, 1) == QLatin1String("1")) {
    return topOfBook(tgt, book);
  }
  return M200NextL003(tgt, book, tgtParent, group);
}

void noteChangedTable(const QString& table) {
  QString& list = g().strUpdTables;
  if (list.isEmpty()) {
    list = table;
  } else if (!list.contains(table)) {
    list += QLatin1Char(':') + table;
  }
}

// Adds the pending copy of the source row; false (logged) when the row could not be added.
bool addCopy(int src, int tgt) {
  int err = 0;
  QString msg;
  rsaddnew(tgt, err, false, msg);
  if (err != 0) {
    M200Log(err, QString(), m200Rs(tgt).name(), QString(), QStringLiteral("新規失敗"), msg);
    return false;
  }
  m200CopyFields(src, tgt);
  return true;
}

bool saveCopy(int tgt) {
  int err = 0;
  QString msg;
  rsupdate(tgt, err, false, msg);
  if (err == 0) return true;
  M200Log(err, QString(), m200Rs(tgt).name(), QString(), QStringLiteral("更新失敗"), msg);
  m200Rs(tgt).cancelUpdate();
  return false;
}

void setMark(int tgt, const QString& key) {
  QString marks = snull(tgt, QStringLiteral("M900")).toString();
  keyvalset(marks, key, kData);
  m200Rs(tgt).setValue(QStringLiteral("M900"), marks);
}

// Kind 8 keeps the node's id, parent and order; a row of the same id and dates stays.
int insertKind8(int src, int tgt, qint32 book, qint32 srcId, const QDateTime& d000,
                const QDateTime& d001) {
  db::Recordset& rs = m200Rs(tgt);
  m200UseIndex(rs, QStringLiteral("Key00"));
  rs.seek(QStringLiteral("="), {book, srcId, d000, d001});
  if (!rs.noMatch()) return 0;
  if (!addCopy(src, tgt)) return -1;
  setMark(tgt, QStringLiteral("代理店"));
  return saveCopy(tgt) ? 0 : -1;
}

// --- hierarchy walk ---

// What one call of a walk hands down its recursion.
struct Walk {
  int kind;
  const M200Slots& twin;
  const M200Slots& src;
  const M200Slots& other;
  const M200Slots& tgt;
  qint32 book;
  qint32 detailBook;
  int inttiku;
  int intmode;
  bool special;              // the walk of the special nodes: its trace line and warning numbers
  std::vector<qint32> path;  // source ids above the current level, against looping parents
};

void walkWarn(const Walk& w, int caseNo, const QString& expression, const QString& value) {
  const QString routine =
      w.special ? QStringLiteral("m200mntkaitokushu") : QStringLiteral("m200mntkai");
  msgwarnSelect(kModule, w.special ? caseNo + 5 : caseNo, routine, expression, value);
}

QString classLetter(int kind) {
  static const QString letters = QStringLiteral("DHJP BKB O A");
  return kind >= 1 && kind <= letters.size() ? letters.mid(kind - 1, 1) : QString();
}

QString firstChar(int slot, const QString& field) {
  const QString text = snull(slot, field).toString();
  return text.isEmpty() ? QStringLiteral(" ") : text.left(1);
}

// The item has detail rows under the owning node in the detail table of the slot; a group
// without a detail table (a negative slot) has none.
bool hasDetails(int slot, qint32 detailBook, const QString& owner) {
  if (slot < 0) return false;
  db::Recordset& rs = m200Rs(slot);
  m200UseIndex(rs, QStringLiteral("Key01"));
  rs.seek(QStringLiteral(">="), {detailBook, owner});
  if (rs.noMatch() || rs.eof()) return false;
  return rs.value(QStringLiteral("L000")).toInt() == detailBook &&
         rs.value(QStringLiteral("A004")).toString() == owner;
}

int insertNode(Walk& w, qint32 srcParent, qint32 tgtParent, qint32 group, const M200NodeKey& key,
               qint32& newId) {
  return m200mntkaisub(w.kind, w.twin, w.src, w.other, w.tgt, w.book, key.l001, srcParent,
                       key.d000.toDateTime(), key.d001.toDateTime(), newId, tgtParent, group,
                       w.inttiku);
}

// How a node of child group 0 is handled, and the mode its children are walked with.
struct Decision {
  bool copy = false;
  bool walkChildren = true;
  int childKai = 0;
};

Decision decide(const Walk& w, int slot, qint32 id, int intkai) {
  if (intkai == 1 || intkai == -1) return {false, true, intkai};
  if (intkai != 0) {
    walkWarn(w, 37, QStringLiteral("intkai"), dec(intkai));
    return {false, false, 0};
  }
  if (removesSameName(w.inttiku, w.intmode)) {
    if (snull(slot, QStringLiteral("M010")).toString() == QStringLiteral("明細のみ")) {
      return {false, true, 1};
    }
    return {true, true, 0};
  }
  if (w.inttiku == 0) {
    if (g().strNodeList.contains(kCr + dec(id) + kCr)) return {false, true, -1};
    return {true, true, 0};
  }
  walkWarn(w, 36, QStringLiteral("inttiku "), dec(w.inttiku));
  return {false, false, 0};
}

int walk(Walk& w, qint32 srcParent, qint32 tgtParent, int intkai);

int walkNodes(Walk& w, qint32 srcParent, qint32 tgtParent, int intkai) {
  ProcessState& s = g();
  const int slot = w.src[0];
  db::Recordset& rs = m200Rs(slot);
  m200UseIndex(rs, QStringLiteral("Key01"));
  rs.seek(w.special ? QStringLiteral("=") : QStringLiteral(">"), {w.book, srcParent, 0});
  while (s.intCancel == 0 && m200InGroup(slot, w.book, srcParent, 0)) {
    const M200NodeKey key = m200NodeKey(slot);
    if (w.special) {
      traceput(QStringLiteral(",[M200MntKaiTokushu]　階層 L002=-1あり: L001=") + dec(key.l001) +
               QStringLiteral(" M010=") + snull(slot, QStringLiteral("M010")).toString());
    }
    const Decision d = decide(w, slot, key.l001, intkai);
    qint32 newId = 0;
    if (d.copy && insertNode(w, srcParent, tgtParent, 0, key, newId) != 0) return -1;
    const bool loops = std::find(w.path.begin(), w.path.end(), key.l001) != w.path.end();
    // Below a node that was not copied nothing is inserted under the target parent (see
    // walkItems), so no parent is handed down.
    if (d.walkChildren && !loops && walk(w, key.l001, d.copy ? newId : 0, d.childKai) != 0) {
      return -1;
    }
    m200NextOfGroup(slot, w.book, srcParent, 0, key);
    s.events.doEvents();
  }
  return 0;
}

// Whether an item node that passed the class test is inserted by its code class.
bool itemByCode(const Walk& w, int slot, int intkai, QString code) {
  if (standardMode(w.intmode)) code = QStringLiteral("Z");
  const bool installed = code == QLatin1String("0");
  if (!installed && code != QLatin1String("Z")) {
    walkWarn(w, 40, QStringLiteral("strak07"), code);
    return false;
  }
  const QString owner = snull(slot, QStringLiteral("A010")).toString();
  const bool has = hasDetails(installed ? w.other[1] : w.src[1], w.detailBook, owner);
  bool insert = false;
  if (has) {
    if (w.kind == 8 || intkai == 0) {
      insert = true;
    } else if (intkai != 1 && intkai != -1) {
      walkWarn(w, installed ? 38 : 39, QStringLiteral("intkai"), dec(intkai));
    }
  }
  if (!has && (installed ? g().ProKubu == 10 : standardMode(w.intmode))) insert = true;
  return insert;
}

int walkItems(Walk& w, qint32 srcParent, qint32 tgtParent, int intkai) {
  ProcessState& s = g();
  const int slot = w.src[0];
  const QString letter = classLetter(w.kind);
  for (bool at = m200FirstOfGroup(slot, w.book, srcParent, 1); at && s.intCancel == 0;) {
    const M200NodeKey key = m200NodeKey(slot);
    const QString cls = firstChar(slot, QStringLiteral("A006"));
    const bool passes = s.ProKubu == 10 || cls == letter || cls == QLatin1String("H");
    bool insert = passes && itemByCode(w, slot, intkai, firstChar(slot, QStringLiteral("A007")));
    if (w.intmode == 109) insert = true;
    // An item below a node that was not copied has no parent in the target; kind 8 keeps its
    // own parent and is the exception.
    if (intkai != 0 && w.kind != 8) insert = false;
    qint32 newId = 0;
    if (insert && insertNode(w, srcParent, tgtParent, 1, key, newId) != 0) return -1;
    s.events.doEvents();
    at = m200NextOfGroup(slot, w.book, srcParent, 1, key);
  }
  return 0;
}

int walk(Walk& w, qint32 srcParent, qint32 tgtParent, int intkai) {
  w.path.push_back(srcParent);
  const int result = walkNodes(w, srcParent, tgtParent, intkai);
  w.path.pop_back();
  if (result != 0) return result;
  if (g().intCancel != 0) return 0;
  return walkItems(w, srcParent, tgtParent, intkai);
}

}  // namespace

int M200KaiNamTree(int kind, const M200Slots& /*twin*/, const M200Slots& src,
                   const M200Slots& /*other*/, const M200Slots& tgt, qint32 book, qint32 parent,
                   int inttiku, int intmode) {
  std::vector<qint32> path;
  return kaiNamTree(kind, src, tgt, book, parent, inttiku, intmode, path);
}

int m200kainam(int kind, int tgtSlot, qint32 book, qint32 parent, const QString& name, qint32 srcId,
               int inttiku, int intmode) {
  ProcessState& s = g();
  // Read once a row: in milliseconds, which cost no time-zone look-up.
  qint64 yielded = s.clock->msecsSinceEpoch();
  int result = 0;
  for (bool at = m200FirstOfGroup(tgtSlot, book, parent, 0); at;) {
    const M200NodeKey key = m200NodeKey(tgtSlot);
    if (snull(tgtSlot, QStringLiteral("M010")).toString() == name) {
      if (removesSameName(inttiku, intmode)) {
        // A node that could not be deleted keeps its subtree and its place.
        if (!deleteRow(tgtSlot) || M200KaiDel(tgtSlot, book, key.l001) != 0) {
          result = -1;
        } else {
          noteEntry(kind, dec(srcId) + QLatin1Char('=') + dec(key.l003) + kCr);
        }
      } else if (inttiku == 0) {
        noteEntry(kind, dec(srcId) + kCr);
      } else {
        msgwarnSelect(kModule, 50, QStringLiteral("m200kainam"), QStringLiteral("inttiku "),
                      dec(inttiku));
      }
    }
    at = m200NextOfGroup(tgtSlot, book, parent, 0, key);
    if ((s.clock->msecsSinceEpoch() - yielded) / 1000 > 3) {
      s.events.doEvents();
      yielded = s.clock->msecsSinceEpoch();
    }
  }
  return result;
}

int M200KaiDel(int slot, qint32 book, qint32 node) {
  std::vector<qint32> path;
  return kaiDel(slot, book, node, path);
}

int M200MntKai(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
               const M200Slots& tgt, qint32 book, qint32 srcParent, qint32 tgtParent,
               qint32 detailBook, int intkai, int inttiku, int intmode) {
  Walk w{kind, twin, src, other, tgt, book, detailBook, inttiku, intmode, false, {}};
  return walk(w, srcParent, tgtParent, intkai);
}

int M200MntKaiTokushu(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
                      const M200Slots& tgt, qint32 book, qint32 srcParent, qint32 tgtParent,
                      qint32 detailBook, int intkai, int inttiku, int intmode) {
  Walk w{kind, twin, src, other, tgt, book, detailBook, inttiku, intmode, true, {}};
  return walk(w, srcParent, tgtParent, intkai);
}

int m200mntkaisub(int kind, const M200Slots& /*twin*/, const M200Slots& src,
                  const M200Slots& /*other*/, const M200Slots& tgt, qint32 book, qint32 srcId,
                  qint32 /*srcParent*/, const QDateTime& d000, const QDateTime& d001, qint32& newId,
                  qint32 tgtParent, qint32 group, int inttiku) {
  newId = srcId;
  if (srcId < kBuiltIn) return 0;
  if (kind == 8) return insertKind8(src[0], tgt[0], book, srcId, d000, d001);
  newId = M200NextL001(tgt[0], book);
  const qint32 order = orderOfNew(kind, src[0], tgt[0], book, srcId, tgtParent, group);
  if (!addCopy(src[0], tgt[0])) return -1;
  db::Recordset& rs = m200Rs(tgt[0]);
  rs.setValue(QStringLiteral("L001"), newId);
  rs.setValue(QStringLiteral("L002"), tgtParent);
  rs.setValue(QStringLiteral("L003"), order);
  if (inttiku == -1) {
    setMark(tgt[0], QStringLiteral("代理店"));
  } else if (inttiku == 0) {
    if (topNumberedKind(kind) && tgtParent == kTop) setMark(tgt[0], QStringLiteral("追加準備"));
    noteChangedTable(rs.name());
  } else {
    msgwarnSelect(kModule, 24, QStringLiteral("m200mntkaisub"), QStringLiteral("inttiku "),
                  dec(inttiku));
  }
  return saveCopy(tgt[0]) ? 0 : -1;
}

}  // namespace vqm
