/*
 * Builds the three small databases a carry-over test works on and reads back what the code under
 * test writes. prepare names the tables after the code, creates the installed standard, new
 * standard and user files (the user file also gets the side table for codes 54 and 64), fills
 * them, opens each table into the recordset slot of its database and makes the work folder. item
 * and sideRow return values in each table's field order, so rows can be written by position
 * through addRows. listItems reads the list file from that folder.
 */
#include "carry_fixture.h"

#include "appliers/updatelist.h"

#include "common/slots.h"

#include "sample/tables.h"

#include <QDir>

namespace appliertest {

namespace {

using db::FieldType;
using sample::field;
using sample::index;

// The fields here fix the order item() must return. updateNo is written into the table's
// description, so the standard tables built with 13 are one update ahead of the user table built
// with 12.
db::TableDef generalTable(const QString& name, int updateNo) {
  return sample::describedTable(
      sample::table(
          name,
          {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
           field("A001", FieldType::Text, 20), field("A004", FieldType::Text, 20),
           field("D000", FieldType::Date), field("D001", FieldType::Date),
           field("C000", FieldType::Currency), field("I010", FieldType::Integer),
           field("M900", FieldType::Memo)},
          {index("Key00", {"L000", "A000"}), index("Key01", {"L000", "A004", "D000", "D001"})}),
      updateNo, 1, QStringLiteral("表"));
}

// Key00 spans six fields. sideRow always fills L010, L003 and L011 with zero, so side rows differ
// only by L000, A000 and I000.
db::TableDef sideTableDef(const QString& name) {
  return sample::table(name,
                       {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                        field("I000", FieldType::Integer), field("L010", FieldType::Long),
                        field("L003", FieldType::Long), field("L011", FieldType::Long),
                        field("C000", FieldType::Currency)},
                       {index("Key00", {"L000", "A000", "I000", "L010", "L003", "L011"})});
}

}  // namespace

// Example: code(9, 1) is "D1", then 9 padded to 21 digits, then "0001". That gives 2 + 21 + 4 = 27
// characters, the width of A000.
QString code(int item, int branch, QChar second) {
  return QStringLiteral("D") + second + QStringLiteral("%1").arg(item, 21, 10, QLatin1Char('0')) +
         QStringLiteral("%1").arg(branch, 4, 10, QLatin1Char('0'));
}

QVariantList item(qint32 l000, const QString& a000, const QString& a004, const QVariant& start,
                  const QVariant& end, const QVariant& c000, const QVariant& i010,
                  const QVariant& m900, const QVariant& a001) {
  // The arguments come in a handy order but are returned in field order, so a001 moves to the
  // third place, right after a000.
  return {l000, a000, a001, a004, start, end, c000, i010, m900};
}

QVariantList sideRow(qint32 l000, const QString& a000, int i000, const QVariant& c000) {
  return {l000, a000, i000, 0, 0, 0, c000};
}

void CarryTest::prepare(int ind, const std::vector<QVariantList>& standard,
                        const std::vector<QVariantList>& user,
                        const std::vector<QVariantList>& side,
                        const std::vector<QVariantList>& fresh) {
  // With ind 54 this gives stdTable T154, userTable T254 and sideTable T253. The side table is the
  // user table of the code one lower.
  stdTable = QStringLiteral("T1%1").arg(ind);
  userTable = QStringLiteral("T2%1").arg(ind);
  sideTable = QStringLiteral("T2%1").arg(ind - 1);
  std::vector<db::TableDef> userTables{generalTable(userTable, 12)};
  // Only codes 54 and 64 get the side table, so side rows belong only to those codes.
  if (ind == 54 || ind == 64) userTables.push_back(sideTableDef(sideTable));
  // Both standard files get the same table name and update 13. openDatabase recreates each file,
  // so an earlier file of that name is replaced.
  openDatabase(vqm::slotStd, "vq標準.mdb", {generalTable(stdTable, 13)});
  openDatabase(vqm::slotDiff, "新標準.mdb", {generalTable(stdTable, 13)});
  openDatabase(vqm::slotUser, "ﾕｰｻﾞｰ.mdb", userTables);
  addRows(vqm::slotStd, stdTable, standard);
  addRows(vqm::slotDiff, stdTable, fresh);
  addRows(vqm::slotUser, userTable, user);
  // The side rows go into the user file, next to the user table.
  if (!side.empty()) addRows(vqm::slotUser, sideTable, side);
  // Each table opens into the recordset slot numbered like its database slot.
  openTable(vqm::slotStd, vqm::slotStd, stdTable);
  openTable(vqm::slotDiff, vqm::slotDiff, stdTable);
  openTable(vqm::slotUser, vqm::slotUser, userTable);
  // mkpath also succeeds when the folder already exists.
  QDir().mkpath(workFolder());
}

QStringList CarryTest::listItems() const { return vqm::readUpdateList(listPath()); }

}  // namespace appliertest
