// The detail copies of one node: the ordinary one (m200mntmeisub) and the one of differential
// files (M200MntMeiSub_Sabun). Both clear the node's rows in the target first and then bring in
// every source row of the node (of the handed period, for a differential file), in all its
// codes and branches: the rows are read whole before anything is written.

#include "hierarchy_parts/m200code.h"
#include "hierarchy_parts/m200mei.h"
#include "hierarchy_parts/m200meistep.h"

#include "common/logs.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {

namespace {

using namespace m200f;

// Subjects that m200Warn receives beside the routine name and the offending value: kIntla1 goes
// with a bad kind, kTiku with a bad inttiku, kClass and kClassOf with an unknown code class.
const QString kIntla1 = QStringLiteral("intla1");
const QString kTiku = QStringLiteral("inttiku ");
const QString kClass = QStringLiteral("strak07");
const QString kClassOf = QStringLiteral("mid$(stram00, 2, 1)");

// Before this day a target row counts as replaceable by the ordinary copy.
const QDateTime kOpenEnd(QDate(2100, 1, 1), QTime(0, 0));

// The detail pass's call with the node handed over and its code and code class.
struct Call : M200DetailCall {
  // The handed code class, used instead of classOf only for the stem made by the handed code's
  // first kA000StemLength characters; copyStems compares it with "0" and "Z".
  QString cls;
  QString code;
  QString node;
};

// Intmodes 101 and 106 make classOf give "Z" for every stem, and they reverse which district rows
// clearTable6's predicate gives true for.
bool tableMode(int intmode) { return intmode == 101 || intmode == 106; }

// One copy of one node. run() clears the target through kind4() or general(), reads the source
// rows into rows_, and copyStems() sends each stem to copyInstalled or numberAnew by its code
// class. Every record step goes through steps_, whose non-zero result stops the work and is
// returned.
class Copy {
 public:
  // Only a reference to the call is held, so the Call must outlive the Copy; both entry points
  // build it in the same scope as the Copy.
  Copy(const Call& call, bool sabun) : c_(call), sabun_(sabun) {}

  int run();
  // The differential copy's group.
  QDateTime d000, d001, d010;

 private:
  QString routine() const {
    return sabun_ ? QStringLiteral("M200MntMeiSub_Sabun") : QStringLiteral("m200mntmeisub");
  }
  // Writes a step mark only when intLogFlg is set. run writes 1 first, and 9 (ordinary) or 3
  // (differential) last; the other numbers mark stages between.
  void trace(int n, const QString& tail = QString()) const;
  // Position 1 of the target group is where the node's rows are cleared and written; positions 3
  // and up and position 6 are cleared and filled by code.
  int tgt1() const { return c_.tgt[1]; }
  bool failed() const { return steps_.result != 0; }

  void kind4();
  void general();
  bool clearKind4();
  bool clearNode();
  bool clearCode(const QString& x);
  bool clearTable6(const QString& x);
  bool replaceable(const db::Recordset& rs) const;
  bool inGroup(const db::Recordset& rs) const;
  QString classOf(const QString& code) const;
  void copyStems();
  bool copyInstalled(const QString& stem);
  bool numberAnew(const QString& stem, const std::vector<M200Row>& rows);
  bool copySides(const QString& s, const QString& n);
  bool copyTable6(const QString& s, const QString& n);
  bool carryOver(const M200Row& row, const QString& n);
  bool copyDetail(const M200Row& row, const QString& n, bool firstOfCode);
  void markCopied(db::Recordset& rs, int warnNo);

  const Call& c_;
  bool sabun_;
  M200Steps steps_;
  M200Pace pace_;
  // The node's source rows, read by m200NodeRows after clearing and before any write; copyStems
  // and copyInstalled work from this list.
  std::vector<M200Row> rows_;
};

void Copy::trace(int n, const QString& tail) const {
  if (g().intLogFlg == 0) return;
  const QString tag = sabun_ ? QStringLiteral("vqmm200[m200mntmeisub_sabun],")
                             : QStringLiteral("vqmm200[m200mntmeisub],");
  // Pads every line to the same column count. Without a tail it is n then eight commas, so n=2
  // gives ",2,,,,,,,,". A tail takes one comma's place, so n=4 with tail "S,N" gives
  // ",4,,,,,,,S,N".
  const QString mark =
      tail.isNull() ? QLatin1Char(',') + QString::number(n) + QString(8, QLatin1Char(','))
                    : QLatin1Char(',') + QString::number(n) + QString(7, QLatin1Char(',')) + tail;
  logput(0, tag + c_.node + mark);
}

int Copy::run() {
  trace(1);
  if (sabun_) {
    pace_.timed();
  }
  // Kind 4 has its own clearing only in the ordinary copy; a differential file of kind 4 clears
  // and reads by period through general().
  if (c_.kind == 4 && !sabun_) {
    kind4();
  } else {
    general();
  }
  trace(sabun_ ? 3 : 9);
  return steps_.result;
}

QString Copy::classOf(const QString& code) const {
  // Three spaces of padding keep mid(1, 1) inside the string. "A0123" gives "0", while a
  // one-character code gives " ", which copyStems warns about.
  return tableMode(c_.intmode) ? QStringLiteral("Z") : (code + QStringLiteral("   ")).mid(1, 1);
}

// --- clearing -------------------------------------------------------------------------------

bool Copy::clearKind4() {
  db::Recordset& rs = m200Rs(tgt1());
  // Each pass seeks again from the node's first key, since the removal takes away the row the
  // cursor stood on. The loop ends once no row of the book and node is left.
  while (true) {
    m200UseIndex(rs, Key01);
    rs.seek(QStringLiteral(">="), {c_.book, c_.node});
    // Running out of rows and a cancel both count as success; only a failed removal returns false.
    if (rs.noMatch() || m200Cancelled() || rs.eof() || !m200Matches(rs, c_.book, A004, c_.node)) {
      return true;
    }
    const QVariant x = rs.value(A000);
    if (x.isNull()) {
      // A row without a code cannot be reached by its code: it goes by itself.
      if (!steps_.remove(tgt1())) return false;
    } else if (!m200DeleteCode(steps_, tgt1(), c_.book, x.toString(), true)) {
      return false;
    }
    if (m200Cancelled()) return true;
    pace_.timed();
  }
}

bool Copy::replaceable(const db::Recordset& rs) const {
  const QVariant from = rs.value(D000);
  const QVariant to = rs.value(D001);
  // A row missing either end of its period is never replaced.
  if (from.isNull() || to.isNull()) return false;
  // The ordinary copy replaces any row whose period ends before kOpenEnd; a row reaching
  // 2100-01-01 or later stays.
  if (!sabun_) return from.toDateTime() < kOpenEnd && to.toDateTime() < kOpenEnd;
  const QVariant updated = rs.value(D010);
  // The differential copy replaces only rows of exactly the handed period that were updated before
  // d010; an invalid d010 replaces nothing.
  return !updated.isNull() && from.toDateTime() == d000 && to.toDateTime() == d001 &&
         d010.isValid() && updated.toDateTime() < d010;
}

// Removes the node's replaceable rows at position 1 together with their codes' rows in the side
// tables. The result tells whether any row went; a failure also returns false, so general() checks
// failed() first.
bool Copy::clearNode() {
  db::Recordset& rs = m200Rs(tgt1());
  m200UseIndex(rs, Key01);
  rs.seek(QStringLiteral(">="), {c_.book, c_.node});
  bool cleared = false;
  for (bool found = !rs.noMatch(); found && !rs.eof() && m200Matches(rs, c_.book, A004, c_.node);
       rs.moveNext()) {
    if (m200Cancelled()) break;
    if (replaceable(rs)) {
      cleared = true;
      // The code's side rows go before the row itself; a failure in either ends the walk with
      // false, and steps_ keeps the result.
      if (!clearCode(m200Text(rs, A000))) return false;
      if (!steps_.remove(tgt1())) return false;
    }
    M200Pace::yield();
  }
  return cleared;
}

bool Copy::clearCode(const QString& x) {
  // With an m200SideCount of 5, positions 3, 4 and 5 are cleared. A negative count is warned about
  // and, being below 3, clears none.
  const int sides = m200SideCount(c_.kind);
  if (sides < 0) m200Warn(26, routine(), kIntla1, QString::number(c_.kind));
  for (int i = 3; i <= sides; ++i) {
    if (!m200DeleteCode(steps_, c_.tgt[i], c_.book, x, true)) return false;
  }
  // A positive m200HasTable6 clears position 6; zero skips it; a negative value warns and skips
  // it.
  const int table6 = m200HasTable6(c_.kind);
  if (table6 < 0) m200Warn(29, routine(), kIntla1, QString::number(c_.kind));
  return table6 <= 0 || clearTable6(x);
}

bool Copy::clearTable6(const QString& x) {
  // The code's second character, padded so that a short code gives a space: "A0..." gives "0" and
  // "AZ..." gives "Z".
  const QString cls = (x + QStringLiteral("  ")).mid(1, 1);
  const bool fileKind = tableMode(c_.intmode);
  // Rows of I000 20 to 29 belong to the district side: they go with the code class that the
  // file kind replaces, and stay with the other.
  auto keep = [&](const db::Recordset& rs) {
    // Every non-district row gives false. Outside tableMode, a district row of a "0" code gives
    // true and one of a "Z" code gives false; tableMode reverses both. Any other class warns with
    // 27 or 28 and gives true.
    if (!m200DistrictClass(rs.value(I000))) return false;
    if (cls == QLatin1String("0")) return !fileKind;
    if (cls == QLatin1String("Z")) return fileKind;
    m200Warn(fileKind ? 27 : 28, routine(), kClassOf, cls);
    return true;
  };
  return m200DeleteCode(steps_, c_.tgt[6], c_.book, x, true, keep);
}

// --- copying --------------------------------------------------------------------------------

bool Copy::inGroup(const db::Recordset& rs) const {
  // The ordinary copy takes every source row of the node; the differential copy takes only rows
  // whose D000 and D001 both equal d000 and d001.
  if (!sabun_) return true;
  const QVariant from = rs.value(D000);
  const QVariant to = rs.value(D001);
  return !from.isNull() && !to.isNull() && from.toDateTime() == d000 && to.toDateTime() == d001;
}

void Copy::general() {
  // Clearing comes first, and the source rows are read only after it.
  const bool cleared = clearNode();
  if (failed()) return;
  pace_.timed();
  if (sabun_) trace(2);
  // A differential file whose node had no replaceable row copies nothing; the ordinary copy goes
  // on even when nothing was cleared.
  if (m200Cancelled() || (sabun_ && !cleared)) return;
  rows_ = m200NodeRows(c_.src[1], c_.book, c_.node,
                       [this](const db::Recordset& rs) { return inGroup(rs); });
  copyStems();
}

void Copy::kind4() {
  // Kind 4 clears every row of the node, whatever its period, and copies every source row
  // unfiltered.
  if (!clearKind4()) return;
  if (m200Cancelled()) return;
  rows_ = m200NodeRows(c_.src[1], c_.book, c_.node, {});
  copyStems();
}

void Copy::copyStems() {
  // A failed stem ends the walk, and steps_ keeps the result for run to return.
  for (const QString& stem : m200Stems(rows_)) {
    if (m200Cancelled()) return;
    // Only the stem of the handed code uses the handed class; every other stem derives its class
    // through classOf.
    const QString cls = stem == c_.code.left(kA000StemLength) ? c_.cls : classOf(stem);
    if (cls == QLatin1String("0")) {
      if (!sabun_ && c_.kind != 4) trace(2);
      if (!copyInstalled(stem)) return;
    } else if (cls == QLatin1String("Z")) {
      if (!sabun_ && c_.kind != 4) trace(3);
      std::vector<M200Row> rows;
      for (const M200Row& row : rows_) {
        if (row.text(A000).left(kA000StemLength) == stem) rows.push_back(row);
      }
      if (!numberAnew(stem, rows)) return;
    } else {
      // Warning 25 is given for an ordinary kind-4 copy and 35 otherwise; the stem is passed over
      // and the walk goes on.
      m200Warn(c_.kind == 4 && !sabun_ ? 25 : 35, routine(), kClass, cls);
    }
  }
}

void Copy::markCopied(db::Recordset& rs, int warnNo) {
  // Kind 4 or an inttiku of -1 adds the district mark to M900. Any other non-zero inttiku warns
  // with warnNo, and 0 leaves M900 as copied.
  if (c_.kind == 4 || c_.inttiku == -1) {
    rs.setValue(M900, m200WithDistrict(rs.value(M900)));
  } else if (c_.inttiku != 0) {
    m200Warn(warnNo, routine(), kTiku, QString::number(c_.inttiku));
  }
}

// Code class "0": the update file's rows of the stem (of the code, for a differential file)
// take the codes that the installed other side gives their node and period.
bool Copy::copyInstalled(const QString& stem) {
  db::Recordset& upd = m200Rs(c_.twin[1]);
  db::Recordset& installed = m200Rs(c_.other[1]);
  db::Recordset& tgt = m200Rs(tgt1());
  db::Recordset& src = m200Rs(c_.src[1]);
  // k4 adds a trailing 0 to the installed, target and source keys, and it lets each code count
  // once, by its first update row.
  const bool k4 = c_.kind == 4 && !sabun_;
  std::vector<QString> codes;
  for (const M200Row& row : rows_) {
    const QString code = row.text(A000);
    // A code equal to the one just listed is skipped, so rows_ grouped by code list each code
    // once.
    if (code.left(kA000StemLength) == stem && (codes.empty() || codes.back() != code)) {
      codes.push_back(code);
    }
  }
  // A differential file looks at the rows of its own codes, the ordinary copy at the stem.
  const std::vector<QString> keys = sabun_ ? codes : std::vector<QString>{stem};
  for (const QString& key : keys) {
    m200UseIndex(upd, Key00);
    upd.seek(QStringLiteral(">="), {c_.book, key});
    bool found = !upd.noMatch();
    // Walks the update file's rows of the book whose code begins with key, and stops at a null
    // code.
    while (found && !upd.eof() && m200InBook(upd, c_.book) &&
           m200Text(upd, A000).left(key.size()) == key && !upd.value(A000).isNull()) {
      if (!sabun_ && c_.kind != 4 && m200Cancelled()) break;
      const QString updCode = m200Text(upd, A000);
      // The installed row is found by the update row's node (A004) and period. No match passes the
      // update row over.
      QVariantList where = {c_.book, upd.value(A004), upd.value(D000), upd.value(D001)};
      if (k4) where.append(0);
      m200UseIndex(installed, Key01);
      installed.seek(QStringLiteral("="), where);
      if (!installed.noMatch()) {
        const QString inst = m200Text(installed, A000);
        QVariantList at = {c_.book, inst};
        QVariantList from = {c_.book, updCode};
        if (k4) {
          at.append(0);
          from.append(0);
        }
        m200UseIndex(tgt, Key00);
        tgt.seek(QStringLiteral("="), at);
        // The target row already under the installed code is removed before the new one is added.
        if (!tgt.noMatch() && !steps_.remove(tgt1())) return false;
        m200UseIndex(src, Key00);
        src.seek(QStringLiteral("="), from);
        if (!src.noMatch()) {
          // The source row of the update's code is read whole, renamed to the installed code and
          // added to the target, with 30 as markCopied's warning number.
          M200Row row = m200ReadRow(src);
          row.set(A000, inst);
          if (!steps_.addNew(tgt1())) return false;
          for (const auto& [field, v] : row.fields) tgt.setValue(field, v);
          markCopied(tgt, 30);
          if (!steps_.update(tgt1())) return false;
        }
      }
      upd.moveNext();
      if (k4) {
        // The further rows of a code are passed over: the code was handled by its first row.
        while (!upd.eof() && !m200Cancelled() && m200Matches(upd, c_.book, A000, updCode)) {
          upd.moveNext();
          M200Pace::yield();
        }
        pace_.timed();
      } else {
        M200Pace::yield();
      }
    }
  }
  return true;
}

// Code class "Z": the item's rows come in under the next free serial of the head, each with
// its own branch.
bool Copy::numberAnew(const QString& stem, const std::vector<M200Row>& rows) {
  if (sabun_) pace_.timed();
  // All rows of the stem share one new stem: M200NextA000 is asked once, from the stem's first
  // three characters, and its answer is cut to kA000StemLength.
  const QString next = M200NextA000(tgt1(), c_.book, stem.left(3)).left(kA000StemLength);
  QString lastCode;
  for (const M200Row& row : rows) {
    // A cancel ends the ordinary copy with success; the differential copy does not check for it
    // here.
    if (m200Cancelled() && !sabun_) return true;
    const QString s = row.text(A000);
    // The four characters after the stem are kept. If kA000StemLength were 5, s = "A1234B001" and
    // next = "A1299" would give n = "A1299B001".
    const QString n = next + s.mid(kA000StemLength, 4);
    // True when the code differs from the previous row's, so copyDetail can tell each code's first
    // row.
    const bool first = s != lastCode;
    lastCode = s;
    // Side tables and table 6 are copied for each row, not each code. Since they first remove n's
    // rows, the rows of one code rewrite the same rows.
    if (c_.kind != 4 || sabun_) {
      if (!sabun_) trace(4, s + QLatin1Char(',') + n);
      if (!copySides(s, n)) return false;
      if (!sabun_) trace(5);
      if (!copyTable6(s, n)) return false;
      if (!sabun_) trace(6);
    }
    if (!copyDetail(row, n, first)) return false;
    if (!sabun_ && c_.kind != 4) trace(7);
    if (c_.kind != 4 || sabun_) {
      if (!carryOver(row, n)) return false;
      if (!sabun_) trace(8);
    }
    if (!sabun_) M200Pace::yield();
    pace_.timed();
  }
  return true;
}

bool Copy::copySides(const QString& s, const QString& n) {
  const int sides = m200SideCount(c_.kind);
  if (sides < 0) m200Warn(31, routine(), kIntla1, QString::number(c_.kind));
  // Each side position first loses the rows already under n, then receives s's rows under n. A
  // negative count is warned about and copies nothing.
  for (int i = 3; i <= sides; ++i) {
    if (!m200DeleteCode(steps_, c_.tgt[i], c_.book, n, false)) return false;
    if (!m200CopyCode(steps_, c_.src[i], c_.tgt[i], c_.book, s, n, pace_)) return false;
    pace_.timed();
  }
  pace_.timed();
  return true;
}

bool Copy::copyTable6(const QString& s, const QString& n) {
  const int table6 = m200HasTable6(c_.kind);
  if (table6 < 0) m200Warn(32, routine(), kIntla1, QString::number(c_.kind));
  if (table6 <= 0) return true;
  auto district = [](const db::Recordset& rs) { return m200DistrictClass(rs.value(I000)); };
  // Only district rows under n are removed, and only non-district rows of s come over; district
  // rows reach n through carryOver.
  if (!m200DeleteCode(steps_, c_.tgt[6], c_.book, n, false, district)) return false;
  return m200CopyCode(steps_, c_.src[6], c_.tgt[6], c_.book, s, n, pace_,
                      [&](const db::Recordset& rs) { return !district(rs); });
}

bool Copy::copyDetail(const M200Row& source, const QString& n, bool firstOfCode) {
  M200Row row = source;
  row.set(A000, n);
  if (c_.kind == 4 && !sabun_) {
    // Kind 4 marks the first row of each code as the district's, whatever the file.
    if (firstOfCode) row.set(M900, m200WithDistrict(row.value(M900)));
  } else if (!sabun_) {
    // The ordinary copy of other kinds rebuilds M900 through m200NewRowList with the call's
    // inttiku.
    row.set(M900, m200NewRowList(row.value(M900), c_.inttiku));
  } else if (c_.inttiku == -1) {
    row.set(M900, m200WithDistrict(row.value(M900)));
  } else if (c_.inttiku != 0) {
    m200Warn(33, routine(), kTiku, QString::number(c_.inttiku));
  }
  if (!m200AddRow(steps_, tgt1(), row)) return false;
  pace_.timed();
  return true;
}

// Kind 6: the district rows (I000 20 to 29) set aside in the work tables come back under the
// new code when the work table holds the node and period with the same I010.
bool Copy::carryOver(const M200Row& row, const QString& n) {
  const int table6 = m200HasTable6(c_.kind);
  if (table6 < 0) m200Warn(34, routine(), kIntla1, QString::number(c_.kind));
  if (table6 <= 0) return true;
  // Fixed recordset slots: slot 16 is sought for the node and period, and slot 15 supplies the
  // rows that are copied.
  constexpr int kC253 = 15;
  constexpr int kC254 = 16;
  db::Recordset& work = m200Rs(kC254);
  m200UseIndex(work, Key01);
  work.seek(QStringLiteral("="), {c_.book, c_.node, row.value(D000), row.value(D001)});
  if (work.noMatch()) return true;
  const QVariant mine = row.value(I010);
  const QVariant theirs = work.value(I010);
  // A missing work row, a null I010 on either side or unequal I010 values leave nothing to carry,
  // which counts as success.
  if (mine.isNull() || theirs.isNull() || mine.toInt() != theirs.toInt()) return true;
  // Copies the district rows found under the work row's A000 code into target position 6 under n.
  return m200CopyCode(steps_, kC253, c_.tgt[6], c_.book, m200Text(work, A000), n, pace_,
                      [](const db::Recordset& rs) { return m200DistrictClass(rs.value(I000)); });
}

}  // namespace

int m200mntmeisub(int kind, const M200Slots& twin, const M200Slots& src, const M200Slots& other,
                  const M200Slots& tgt, qint32 book, const QString&, const QString& cls,
                  const QString&, const QString& code, const QString& node, int inttiku,
                  int intmode) {
  // The unnamed string parameters are not used. The ordinary copy leaves d000, d001 and d010
  // unset; only the differential tests read them.
  const Call call{{kind, twin, src, other, tgt, book, inttiku, intmode}, cls, code, node};
  return Copy(call, false).run();
}

int M200MntMeiSub_Sabun(int kind, const M200Slots& twin, const M200Slots& src,
                        const M200Slots& other, const M200Slots& tgt, qint32 book, const QString&,
                        const QString& cls, const QString&, const QString& code,
                        const QString& node, const QDateTime& d000, const QDateTime& d001,
                        const QDateTime& d010, int inttiku, int intmode) {
  const Call call{{kind, twin, src, other, tgt, book, inttiku, intmode}, cls, code, node};
  Copy copy(call, true);
  // The group must be set before run(), since replaceable() and inGroup() read it while clearing
  // and reading.
  copy.d000 = d000;
  copy.d001 = d001;
  copy.d010 = d010;
  return copy.run();
}

}  // namespace vqm
