#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kindutil.h"
#include "hierarchy_parts/m200rows.h"

#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"

#include <functional>

namespace vqm {

using namespace kindutil;

namespace {

// Kind 14 numbers its entries from 100000 up, kind 15 below.
constexpr qint32 kPatternBook = 100000;
constexpr qint32 kNumberCeiling = 20000000;

const QString kKey00 = QStringLiteral("Key00");
const QString kL000 = QStringLiteral("L000");
const QString kL001 = QStringLiteral("L001");

// The copy of one call: the slots, the range of its kind, and the failure texts.
struct Copy {
  M200Call& call;
  int srcHead;
  int srcDetail;
  int dstHead;
  int dstDetail;
  bool patterns;  // kind 14; else kind 15

  bool inRange(const db::Recordset& rs) const {
    const qint32 n = rs.value(kL000).toInt();
    return patterns ? n >= kPatternBook : n < kPatternBook;
  }
  bool op(Op o, int slot, const QString& word) const {
    const QString& table = slot == dstHead ? call.tblTarget[0] : call.tblTarget[1];
    return record(call, o, slot, call.targetFile, table, word);
  }
};

qint32 number(int slot) { return g().rsSlot[slot].value(kL000).toInt(); }

// Visits the rows of the kind's range from the call's book on, while `visit` asks to go on.
// visit may move the recordset itself (after a delete it stands where the walk goes on).
void walk(const Copy& c, int slot, const std::function<bool()>& visit) {
  db::Recordset& rs = g().rsSlot[slot];
  rs.setIndex(kKey00);
  rs.seek(QStringLiteral(">="), {c.call.lngBookTo});
  if (rs.noMatch()) return;
  while (going(c.call) && !rs.eof() && c.inRange(rs)) {
    if (!visit()) return;
    rs.moveNext();
    yieldRow();
  }
}

// Stands the detail table on the entry's detail row (L000, 0); false when it has none.
bool seekDetail(int detailSlot, qint32 entry) {
  db::Recordset& rs = g().rsSlot[detailSlot];
  rs.setIndex(kKey00);
  rs.seek(QStringLiteral("="), {entry, 0});
  return !rs.noMatch();
}

// Deletes every detail row of an entry: a detail left behind would hold the entry's number
// against the next entry that takes it.
bool deleteDetails(const Copy& c, qint32 entry) {
  db::Recordset& rs = g().rsSlot[c.dstDetail];
  rs.setIndex(kKey00);
  rs.seek(QStringLiteral(">="), {entry});
  if (rs.noMatch()) return true;
  for (; !rs.eof() && rs.value(kL000).toInt() == entry; rs.moveNext()) {
    if (!c.op(Op::Delete, c.dstDetail, QStringLiteral("更新失敗"))) return false;
  }
  return true;
}

// Deletes the target header the walk stands on, with its detail rows.
bool deleteEntry(const Copy& c) {
  return deleteDetails(c, number(c.dstHead)) &&
         c.op(Op::Delete, c.dstHead, QStringLiteral("更新失敗"));
}

// The entries of earlier district files, on the first file of the kind in the run.
void clearDistrict(const Copy& c) {
  walk(c, c.dstHead, [&] { return m200DistrictMark(c.dstHead).isEmpty() || deleteEntry(c); });
}

bool markedL001(int slot) { return snull(slot, kL001).toInt() != 0; }

// True when some header of the slot's range carries an L001 mark.
bool anyL001(const Copy& c, int slot) {
  bool found = false;
  walk(c, slot, [&] {
    found = markedL001(slot);
    return !found;
  });
  return found;
}

void resetL001(const Copy& c) {
  walk(c, c.dstHead, [&] {
    if (!markedL001(c.dstHead)) return true;
    if (!c.op(Op::Edit, c.dstHead, QStringLiteral("編集失敗"))) return false;
    g().rsSlot[c.dstHead].setValue(kL001, 0);
    return c.op(Op::Update, c.dstHead, QStringLiteral("更新失敗"));
  });
}

bool sameContent(int srcDetail, int dstDetail) {
  if (snull(srcDetail, QStringLiteral("D000")) != snull(dstDetail, QStringLiteral("D000"))) {
    return false;
  }
  for (const int from : {100, 150}) {
    const int count = from == 100 ? 20 : 10;
    for (int n = from; n < from + count; ++n) {
      const QString name = QStringLiteral("M%1").arg(n);
      if (snull(srcDetail, name) != snull(dstDetail, name)) return false;
    }
  }
  return true;
}

// Kind 14: the target entries that the incoming header replaces, by its A008 or, unless its
// I000 is 1, by the content of its detail row.
void deleteReplaced(const Copy& c) {
  const QString a008 = snull(c.srcHead, QStringLiteral("A008")).toString();
  const bool byContent = snull(c.srcHead, QStringLiteral("I000")).toInt() != 1;
  walk(c, c.dstHead, [&] {
    const bool sameKey = snull(c.dstHead, QStringLiteral("A008")).toString() == a008;
    const bool sameDetail = byContent && seekDetail(c.dstDetail, number(c.dstHead)) &&
                            sameContent(c.srcDetail, c.dstDetail);
    return !(sameKey || sameDetail) || deleteEntry(c);
  });
}

// Adds the incoming entry (its detail row, then its header) under the entry number `entry`.
bool addEntry(const Copy& c, qint32 entry, bool clearL001) {
  if (!c.op(Op::AddNew, c.dstDetail, QStringLiteral("新規失敗"))) return false;
  m200CopyFields(c.srcDetail, c.dstDetail);
  g().rsSlot[c.dstDetail].setValue(kL000, entry);
  if (!c.op(Op::Update, c.dstDetail, QStringLiteral("更新失敗"))) return false;

  if (!c.op(Op::AddNew, c.dstHead, QStringLiteral("新規失敗"))) return false;
  db::Recordset& head = g().rsSlot[c.dstHead];
  m200CopyFields(c.srcHead, c.dstHead);
  head.setValue(kL000, entry);
  if (clearL001) head.setValue(kL001, 0);
  QString options = snull(c.dstHead, QStringLiteral("M900")).toString();
  // Kind 15's entries always count as district data, kind 14's only from district files.
  if (!c.patterns || c.call.inttiku == -1) {
    keyvalset(options, QStringLiteral("代理店"), QStringLiteral("data"));
  }
  head.setValue(QStringLiteral("M900"), options);
  return c.op(Op::Update, c.dstHead, QStringLiteral("更新失敗"));
}

// The incoming entries that have their detail row, each under the next number.
void copyEntries(const Copy& c, qint32 next, bool clearL001) {
  walk(c, c.srcHead, [&] {
    if (!seekDetail(c.srcDetail, number(c.srcHead))) return true;
    if (c.patterns) {
      deleteReplaced(c);
      if (!going(c.call)) return false;
    } else if (next >= kPatternBook) {
      // Kind 14's numbers begin here: an initial value numbered on would become a pattern.
      refuse(c.call, c.call.targetFile, c.call.tblTarget[0], QStringLiteral("新規失敗"),
             QStringLiteral("初期値設定の番号99999まで使用"));
      return false;
    }
    if (!addEntry(c, next, clearL001)) return false;
    ++next;
    return true;
  });
}

void copyPatterns(const Copy& c) {
  if (firstOfKind(14)) clearDistrict(c);
  if (anyL001(c, c.srcHead)) resetL001(c);
  qint32 next = c.call.lngBookFrom;
  db::Recordset& rs = g().rsSlot[c.dstHead];
  rs.setIndex(kKey00);
  rs.seek(QStringLiteral(">="), {c.call.lngBookTo});
  if (!rs.noMatch()) {
    for (; going(c.call) && !rs.eof(); rs.moveNext()) {
      const qint32 n = rs.value(kL000).toInt();
      if (n < next || n >= kNumberCeiling) break;
      next = n;
      yieldRow();
    }
  }
  if (going(c.call)) copyEntries(c, next + 1, false);
}

void copyInitialValues(const Copy& c) {
  walk(c, c.dstHead, [&] {
    return seekDetail(c.dstDetail, number(c.dstHead)) ||
           c.op(Op::Delete, c.dstHead, QStringLiteral("更新失敗"));
  });
  walk(c, c.dstDetail, [&] {
    db::Recordset& head = g().rsSlot[c.dstHead];
    head.setIndex(kKey00);
    head.seek(QStringLiteral("="), {number(c.dstDetail)});
    return !head.noMatch() || c.op(Op::Delete, c.dstDetail, QStringLiteral("更新失敗"));
  });
  if (firstOfKind(15)) clearDistrict(c);
  const bool clearL001 = anyL001(c, c.dstHead);
  qint32 next = c.call.lngBookFrom;
  db::Recordset& rs = g().rsSlot[c.dstHead];
  rs.setIndex(kKey00);
  rs.seek(QStringLiteral("<"), {kPatternBook});
  if (!rs.noMatch()) next = rs.value(kL000).toInt() + 1;
  if (going(c.call)) copyEntries(c, next, clearL001);
}

}  // namespace

void m200PatternCopy(M200Call& call) {
  const Copy c{
      call, call.rsSrc[0], call.rsSrc[1], call.rsTarget[0], call.rsTarget[1], call.intla1 == 14};
  if (c.patterns) {
    copyPatterns(c);
  } else {
    copyInitialValues(c);
  }
}

}  // namespace vqm
