/*
 * Copies an update file's detail rows for one book into the target, one node group at a time.
 * M200MntMei builds a Walk from its arguments. run picks the key-by-key walk for kind 4 or the
 * general walk, and for kind 6 in sibling editions it first cleans the side tables. rowTest
 * classifies each newly met node's code, and handOn passes it to one of three copy routines. node_
 * makes sure a node is handed on only once, steps_ and result_ gather failures, and show puts the
 * current node on the progress panel.
 */
#include "hierarchy_parts/m200mei.h"

#include "hierarchy_parts/m200code.h"
#include "hierarchy_parts/m200meistep.h"

#include "common/edition.h"
#include "common/progress.h"
#include "common/state.h"

#include "db/db.h"

#include <QWidget>

namespace vqm {

namespace {

using namespace m200f;

const QString kRoutine = QStringLiteral("m200mntmei");

// The caption of the progress panel as the walk found it.
QString entryCaption() {
  const Progress* p = progress();
  return p != nullptr ? p->progressText() : QString();
}

// True only when a progress form exists and is named Q001F; show then gives it the short status
// line instead of the full panel text.
bool onQ001F() {
  const QWidget* w = g().frmProgress.get();
  return w != nullptr && w->objectName() == QLatin1String("Q001F");
}

class Walk {
 public:
  // The caption is read once here, so every show builds on the entry caption instead of stacking
  // node after node.
  explicit Walk(const M200DetailCall& call) : c_(call), caption_(entryCaption()) {}

  int run();

 private:
  struct Tested {
    bool goes = false;
    QString head1, cls, head3;
  };

  void kind4();
  void general();
  void cleanSides();
  void show(const QString& node, const QString& line) const;
  Tested rowTest(const QString& code, int warnNo) const;
  bool handOn(const QString& code, const QString& node, const Tested& t, const QDateTime& d000,
              const QDateTime& d001, const QDateTime& d010);
  bool ownCopy(QString node, const QDateTime& d000, const QDateTime& d001);
  bool ownDetail(const M200Row& source, const QString& newCode);
  void ownSides(const QString& code, const QString& newCode);

  const M200DetailCall c_;
  QString caption_;
  QString node_;  // the remembered node
  M200Steps steps_;
  M200Pace pace_;
  int result_ = 0;
};

int Walk::run() {
  if (c_.kind == 4) {
    kind4();
  } else {
    if (c_.kind == 6 && siblingEdition()) cleanSides();
    general();
  }
  // result_, set when a copy fails, takes precedence over the result logged by steps_. Either way
  // the caller gets -1 on failure and 0 otherwise.
  return result_ != 0 ? result_ : steps_.result;
}

void Walk::show(const QString& node, const QString& line) const {
  Progress* p = progress();
  if (p == nullptr) return;
  const QString panel = caption_ + QStringLiteral("\n\n[") + node + QLatin1Char(']');
  p->setProgressText(panel, onQ001F() ? line : panel);
}

Walk::Tested Walk::rowTest(const QString& code, int warnNo) const {
  // The padding still yields three one-character parts for a short code: "A" gives head1 "A", cls
  // " " and head3 " ". A blank cls then reaches the warning branch, unless head1 has already
  // rejected the code.
  const QString padded = code + QStringLiteral("   ");
  Tested t;
  t.head1 = padded.mid(0, 1);
  t.cls = padded.mid(1, 1);
  t.head3 = padded.mid(2, 1);
  // A code whose first character is neither the kind's class letter nor "H" is skipped without a
  // warning, because goes stays false.
  if (t.head1 != m200ClassLetter(c_.kind) && t.head1 != QLatin1String("H")) return t;
  // Modes 101 and 106 treat every accepted code as class Z, whatever its second character is.
  if (c_.intmode == 101 || c_.intmode == 106) t.cls = QStringLiteral("Z");
  // Class 0 goes on only when the code already exists for this book in the twin's detail table.
  // Class Z goes on without that check. Kind 8 never goes on in either case.
  if (t.cls == QLatin1String("0")) {
    db::Recordset& upd = m200Rs(c_.twin[1]);
    m200UseIndex(upd, Key00);
    upd.seek(QStringLiteral("="), {c_.book, code});
    t.goes = !upd.noMatch() && c_.kind != 8;
  } else if (t.cls == QLatin1String("Z")) {
    t.goes = c_.kind != 8;
  } else {
    // Any other class is warned under the caller's number (46 from kind4, 47 from general) and is
    // not handed on.
    m200Warn(warnNo, kRoutine, QStringLiteral("strak07"), t.cls);
  }
  return t;
}

bool Walk::handOn(const QString& code, const QString& node, const Tested& t, const QDateTime& d000,
                  const QDateTime& d001, const QDateTime& d010) {
  int r = 0;
  // For kinds 1 and 6 in sibling editions, this walk copies Z rows itself. ownDetail sets result_
  // when it fails, so r stays 0 on that path.
  if (t.cls == QLatin1String("Z") && (c_.kind == 1 || c_.kind == 6) && siblingEdition()) {
    if (!ownCopy(node, d000, d001)) return false;
  } else if (c_.kind != 4 && g().blnSabunFile > 0) {
    r = M200MntMeiSub_Sabun(c_.kind, c_.twin, c_.src, c_.other, c_.tgt, c_.book, t.head1, t.cls,
                            t.head3, code, node, d000, d001, d010, c_.inttiku, c_.intmode);
  } else {
    r = m200mntmeisub(c_.kind, c_.twin, c_.src, c_.other, c_.tgt, c_.book, t.head1, t.cls, t.head3,
                      code, node, c_.inttiku, c_.intmode);
  }
  if (r != 0) result_ = -1;
  return r == 0;
}

void Walk::kind4() {
  db::Recordset& rs = m200Rs(c_.src[1]);
  m200UseIndex(rs, Key01);
  // Seeks past (book, empty node) and advances afterwards by seeking past each row's full key,
  // never by moveNext.
  rs.seek(QStringLiteral(">"), {c_.book, QString()});
  while (!rs.noMatch() && !rs.eof() && m200InBook(rs, c_.book)) {
    const QVariant node = rs.value(A004);
    const QVariant d000 = rs.value(D000);
    const QVariant d001 = rs.value(D001);
    const QVariant l003 = rs.value(L003);
    show(node.toString(), caption_);
    // A row is classified only when its L003 is 0 and its node differs from the one last handed
    // on. A second L003-0 row of the same node, such as one from another period, is skipped.
    if (l003.toLongLong() == 0 && node.toString() != node_) {
      node_ = node.toString();
      const QString code = m200Text(rs, A000);
      const Tested t = rowTest(code, 46);
      // A failed hand-on ends the walk, and the book's remaining nodes are not visited.
      if (t.goes && !handOn(code, node_, t, {}, {}, {})) break;
    }
    m200UseIndex(rs, Key01);
    rs.seek(QStringLiteral(">"), {c_.book, node, d000, d001, l003});
    // The call inside the loop yields at most every few seconds. The one after the loop yields
    // only if that interval has passed again.
    pace_.timed();
  }
  pace_.timed();
}

void Walk::general() {
  db::Recordset& rs = m200Rs(c_.src[1]);
  // In differential files every dated row group is handed on, even when it repeats the remembered
  // node.
  const bool sabun = g().blnSabunFile > 0;
  m200UseIndex(rs, Key01);
  // node_ is still empty here, so the seek starts from the lowest node key of the book.
  rs.seek(QStringLiteral(">"), {c_.book, node_});
  while (!rs.noMatch() && !rs.eof()) {
    // Leaving the book ends the walk after one last yield. A failed hand-on ends it without that
    // yield.
    if (!m200InBook(rs, c_.book)) {
      M200Pace::yield();
      return;
    }
    const QVariant node = rs.value(A004);
    const QVariant d000 = rs.value(D000);
    const QVariant d001 = rs.value(D001);
    // A group without an update date is handed none, so that it is weighed against no other
    // group's date.
    const QDateTime d010 = sabun ? rs.value(D010).toDateTime() : QDateTime();
    show(node.toString(), QStringLiteral("追加ﾃﾞｰﾀ 更新中"));
    if (sabun || node.toString() != node_) {
      node_ = node.toString();
      const QString code = m200Text(rs, A000);
      const Tested t = rowTest(code, 47);
      if (t.goes && !handOn(code, node_, t, d000.toDateTime(), d001.toDateTime(), d010)) return;
    }
    m200UseIndex(rs, Key01);
    rs.seek(QStringLiteral(">"), {c_.book, node, d000, d001});
    // A Key01 longer than the group's four fields would bring the seek back to the same group.
    while (!rs.noMatch() && !rs.eof() && m200InBook(rs, c_.book) && rs.value(A004) == node &&
           rs.value(D000) == d000 && rs.value(D001) == d001) {
      rs.moveNext();
    }
    M200Pace::yield();
  }
}

// Kind 6 in the editions that copy their own "Z" rows: the target keeps in the side tables only
// the book's codes that the update file's detail table holds.
void Walk::cleanSides() {
  db::Recordset& src = m200Rs(c_.src[1]);
  // Side tables 3 to 6 of the target are cleaned.
  for (int i = 3; i <= 6; ++i) {
    db::Recordset& rs = m200Rs(c_.tgt[i]);
    QString code;
    bool known = true;
    m200UseIndex(rs, Key00);
    rs.seek(QStringLiteral(">"), {c_.book});
    for (bool found = !rs.noMatch(); found && !rs.eof() && m200InBook(rs, c_.book); rs.moveNext()) {
      const QString a000 = m200Text(rs, A000);
      // The source is looked up once for each run of equal codes. Because code starts out null,
      // the first row always triggers a lookup.
      if (a000 != code || code.isNull()) {
        code = a000;
        m200UseIndex(src, Key00);
        src.seek(QStringLiteral("="), {c_.book, rs.value(A000)});
        known = !src.noMatch();
      }
      // A failed delete is logged; the pass goes on.
      if (!known) steps_.remove(c_.tgt[i]);
    }
  }
}

// The walk's own copy of a "Z" group: every row of the node and period comes in; an item of
// which a code is taken in the target comes in under the next free serial of its head, each
// row with its own branch, and the target's rows stay.
bool Walk::ownCopy(QString node, const QDateTime& d000, const QDateTime& d001) {
  // Clearing node_ makes the general walk treat the next group as new, even when it belongs to
  // this same node.
  node_.clear();
  // All rows of the node and period are read before anything is written, sorted by code and then
  // by order number.
  const std::vector<M200Row> rows =
      m200NodeRows(c_.src[1], c_.book, node, [&](const db::Recordset& rs) {
        return rs.value(D000).toDateTime() == d000 && rs.value(D001).toDateTime() == d001;
      });
  db::Recordset& tgt = m200Rs(c_.tgt[1]);
  for (const QString& stem : m200Stems(rows)) {
    // A stem counts as taken when any of its codes already exists in the target for this book. The
    // first hit stops the checks for that stem.
    bool taken = false;
    for (const M200Row& row : rows) {
      if (taken || row.text(A000).left(kA000StemLength) != stem) continue;
      m200UseIndex(tgt, Key00);
      tgt.seek(QStringLiteral("="), {c_.book, row.value(A000)});
      taken = !tgt.noMatch();
    }
    // Only the stem part of a taken stem is renumbered, from the next free code under its first
    // three characters. The rest of each code is kept: stem plus suffix becomes newStem plus the
    // same suffix.
    const QString newStem =
        taken ? M200NextA000(c_.tgt[1], c_.book, stem.left(3)).left(kA000StemLength) : stem;
    for (const M200Row& source : rows) {
      const QString code = source.text(A000);
      if (code.left(kA000StemLength) != stem) continue;
      const QString newCode = newStem + code.mid(kA000StemLength);
      // For kind 6, the code's side-table rows are moved under the new code before the detail row
      // is added.
      if (c_.kind == 6) ownSides(code, newCode);
      // The first failed detail row ends the copy. Rows written before it, including side-table
      // rows, stay in the target.
      if (!ownDetail(source, newCode)) return false;
    }
  }
  return true;
}

bool Walk::ownDetail(const M200Row& source, const QString& newCode) {
  M200Row row = source;
  row.set(A000, newCode);
  row.set(M900, m200NewRowList(row.value(M900), c_.inttiku));
  if (m200AddRow(steps_, c_.tgt[1], row)) return true;
  result_ = -1;
  return false;
}

void Walk::ownSides(const QString& code, const QString& newCode) {
  for (int i = 3; i <= 6; ++i) {
    // A failure is logged and ends the work on this side table only.
    if (!m200DeleteCode(steps_, c_.tgt[i], c_.book, newCode, false)) continue;
    // Rows already under newCode are deleted first so the copy does not duplicate them. A failed
    // copy is only logged by steps_, and the next table is still tried.
    m200CopyCode(steps_, c_.src[i], c_.tgt[i], c_.book, code, newCode, pace_);
  }
}

}  // namespace

int M200MntMei(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
               const M200Slots& tgt, qint32 book, int inttiku, int intmode) {
  // The Walk lives only for this call, so node_, steps_, pace_ and result_ start fresh for each
  // book.
  return Walk({kind, twin, src, other, tgt, book, inttiku, intmode}).run();
}

}  // namespace vqm
