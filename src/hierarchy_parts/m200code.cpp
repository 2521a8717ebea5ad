#include "hierarchy_parts/m200code.h"

#include "hierarchy_parts/m200rows.h"
#include "hierarchy_parts/m200treerows.h"

#include "common/state.h"

#include "db/db.h"
#include "text/error.h"

namespace vqm {

namespace {

constexpr int kOverflow = 6;
const QString kLetters = QStringLiteral("DHJP BKB O A");

}  // namespace

QString m200ClassLetter(int kind) {
  if (kind < 1 || kind > kLetters.size()) return QString();
  return kLetters.mid(kind - 1, 1);
}

QString M200NextA000(int slot, qint32 book, const QString& head) {
  db::Recordset& rs = g().rsSlot.at(static_cast<std::size_t>(slot));
  m200UseIndex(rs, QStringLiteral("Key00"));
  rs.seek(QStringLiteral("<="), {book, head + QString(20, QLatin1Char('9'))});
  QString serial = QStringLiteral("00000000000000000001");
  if (!rs.noMatch()) {
    // Only the head is compared: a book without codes of the head goes on from the serial of
    // the last such code of an earlier book, which lies below every code of this book.
    const QString found = rs.value(QStringLiteral("A000")).toString();
    if (found.left(3) == head) {
      serial = m200NextSerial20(found.mid(3, 20));
      // The next serial would need a 21st digit: no free code is left under this head.
      if (serial.isEmpty()) throw text::RuntimeError(kOverflow);
    }
  }
  return head + serial + QStringLiteral("0000");
}

}  // namespace vqm
