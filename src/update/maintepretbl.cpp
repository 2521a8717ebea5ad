// The rental-price cleanup walks T224 on Key01 (L000, A004, D000, D001) one group at a time;
// a group is the rows of one (L000, A004), so it never reaches into the next L000.

#include "update/maintepre.h"

#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {
namespace {

constexpr int kItemLength = 23;

db::Recordset& table() { return g().rsSlot[slotUser]; }

// Text keys compare as the index does: ASCII letters without case.
bool sameText(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const QChar x = a[i];
    const QChar y = b[i];
    if (x == y) continue;
    if (x.unicode() > 0x7f || y.unicode() > 0x7f || x.toLower() != y.toLower()) return false;
  }
  return true;
}

bool sameValue(const QVariant& a, const QVariant& b) {
  if (db::isNull(a) || db::isNull(b)) return db::isNull(a) && db::isNull(b);
  if (a.typeId() == QMetaType::QString) return sameText(a.toString(), b.toString());
  return a.toLongLong() == b.toLongLong();
}

struct RowKey {
  QVariant l000;
  QVariant a004;
  QVariant d000;
  QVariant d001;

  static RowKey current() {
    const db::Recordset& rs = table();
    return {rs.value(QStringLiteral("L000")), rs.value(QStringLiteral("A004")),
            rs.value(QStringLiteral("D000")), rs.value(QStringLiteral("D001"))};
  }
  QVariantList full() const { return {l000, a004, d000, d001}; }
  QVariantList group() const { return {l000, a004}; }
  bool sameGroup(const RowKey& other) const {
    return sameValue(l000, other.l000) && sameValue(a004, other.a004);
  }
};

QString itemOf(const QVariant& a000) {
  return db::isNull(a000) ? QString() : a000.toString().left(kItemLength);
}

class Cleanup {
 public:
  void run() {
    table().setIndex(QStringLiteral("Key01"));
    header_ = userTableProgress();
    g().events.doEvents();
    if (rsmovefirst(slotUser) != 0) return;
    while (g().intMainteErr == 0) {
      a000_ = table().value(QStringLiteral("A000"));
      const RowKey current = RowKey::current();
      if (g().intCancel != 0) return;
      showProgress(current);
      RowKey last = current;
      if (walkGroup(current, last)) deleteAllButLast(current);
      // The next group, past the rows the walk has seen.
      table().setIndex(QStringLiteral("Key01"));
      table().seek(QStringLiteral(">"), {current.l000, current.a004, last.d000, last.d001});
      if (table().noMatch()) return;
    }
  }

  // The A000 of the row the walk began from, for the record of a runtime error.
  QString a000() const { return db::isNull(a000_) ? QString() : a000_.toString(); }

 private:
  void showProgress(const RowKey& key) const {
    const QString a004 = db::isNull(key.a004) ? QString() : key.a004.toString();
    showUpdating(header_ + QLatin1Char('\r') + a004);
  }

  // Walks the group from its first row; true at the first row whose item differs from the
  // first row's. last takes the key of the last row looked at; rows that share all four key
  // values with it are passed over.
  bool walkGroup(const RowKey& first, RowKey& last) const {
    db::Recordset& rs = table();
    const QString item = itemOf(a000_);
    rs.seek(QStringLiteral(">="), first.full());
    for (bool firstRow = true; !rs.noMatch() && g().intMainteErr == 0; firstRow = false) {
      const RowKey key = RowKey::current();
      if (!firstRow && !key.sameGroup(first)) return false;
      last = key;
      if (itemOf(rs.value(QStringLiteral("A000"))) != item) return true;
      rs.seek(QStringLiteral(">"), key.full());
    }
    return false;
  }

  // The rows of the group from its first on, until the end of the table or of the group.
  template <typename Visit>
  static void forEachInGroup(const RowKey& group, Visit visit) {
    db::Recordset& rs = table();
    rs.seek(QStringLiteral(">="), group.group());
    if (rs.noMatch()) return;
    while (!rs.eof() && RowKey::current().sameGroup(group)) {
      visit();
      rs.moveNext();
    }
  }

  static void deleteAllButLast(const RowKey& group) {
    int rows = 0;
    forEachInGroup(group, [&rows] { ++rows; });
    int seen = 0;
    forEachInGroup(group, [&] {
      if (++seen == rows) return;
      deleteUserRow();
    });
  }

  QString header_;
  QVariant a000_;
};

}  // namespace

void maintepretbl() {
  Cleanup cleanup;
  preRevisionWork([&cleanup] { cleanup.run(); }, [&cleanup] { return cleanup.a000(); });
}

}  // namespace vqm
