/*
 * Builds rows and table definitions for the hierarchy data kinds. Each row builder returns its
 * values in the exact field order of the matching definition, so a row can be stored positionally:
 * node fits hierarchyTableDef, detail fits detailTableDef and side fits describedSideTableDef.
 */
#include "sample/hierarchy.h"

#include "sample/tables.h"

namespace sample {

using db::FieldType;

// Returns midnight of the given date as a QDateTime inside a QVariant, matching the Date fields of
// the definitions below.
QVariant day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

namespace {

// An empty text becomes a null QVariant, so M900 stays Null rather than holding an empty string.
QVariant marksOf(const QString& marks) { return marks.isEmpty() ? QVariant() : QVariant(marks); }

}  // namespace

QVariantList node(qint32 book, qint32 id, qint32 parent, qint32 order, const QString& name,
                  const QString& marks, qint32 group) {
  // group is the last parameter but goes fifth, into L004. The validity period between order and
  // name is always the same fixed pair of days.
  return {book, id, parent, order, group, day(2024, 4, 1), day(2099, 12, 31), name, marksOf(marks)};
}

QVariantList detail(qint32 book, const QString& code, const QString& marks, const QVariant& from,
                    const QVariant& to, qint32 row) {
  // A004 is always "N1" and I000 always 0, whatever the caller passes.
  return {book, code, QStringLiteral("N1"), row, from, to, 0, marksOf(marks)};
}

QVariantList side(qint32 book, const QString& code, qint32 serial, qint32 cls) {
  return {book, code, serial, cls, QVariant()};
}

db::TableDef hierarchyTableDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("L001", FieldType::Long),
                field("L002", FieldType::Long), field("L003", FieldType::Long),
                field("L004", FieldType::Integer), field("D000", FieldType::Date),
                field("D001", FieldType::Date), field("M010", FieldType::Text, 100),
                field("M900", FieldType::Memo)},
               {index("Key00", {"L000", "L001", "D000", "D001"}),
                index("Key01", {"L000", "L002", "L004", "L003", "L001", "D000", "D001"})});
}

db::TableDef detailTableDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                field("A004", FieldType::Text, 20), field("L003", FieldType::Long),
                field("D000", FieldType::Date), field("D001", FieldType::Date),
                field("I000", FieldType::Integer), field("M900", FieldType::Memo)},
               {index("Key00", {"L000", "A000", "D000", "D001", "L003"}),
                index("Key01", {"L000", "A004", "D000", "D001", "L003"})});
}

db::TableDef describedSideTableDef(const QString& name) {
  db::TableDef t = table(name,
                         {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                          field("L001", FieldType::Long), field("I000", FieldType::Integer),
                          field("M900", FieldType::Memo)},
                         {index("Key00", {"L000", "A000", "L001"})});
  // fields[1] is A000, the second field listed above, and its Description becomes "コード". The table
  // gets its own Description from description(1, 1, name).
  t.fields[1].properties.push_back({QStringLiteral("Description"), QStringLiteral("コード")});
  t.properties.push_back({QStringLiteral("Description"), description(1, 1, name)});
  return t;
}

}  // namespace sample
