/*
 * Builds db::TableDef values from three small helpers. field fills a FieldDef, index fills an
 * IndexDef whose primary flag follows its name, and table moves the field and index vectors into a
 * TableDef. Every *TableDef function returns a fresh definition by value. The functions that take
 * a name let one layout serve several tables, such as a standard table and its user twin.
 * describedTable attaches the state text built by description as a "Description" property, so
 * callers build a definition first and then describe it.
 */
#include "sample/tables.h"

namespace sample {

using db::FieldType;

// Types called without a size, such as Long, Integer, Memo, Date, Byte and Currency, keep the
// default size 0.
db::FieldDef field(const QString& name, FieldType type, int size) {
  db::FieldDef f;
  f.name = name;
  f.type = type;
  f.size = size;
  return f;
}

// The name comparison is exact and case-sensitive, so only "Key00" becomes primary; "key00" would
// not.
db::IndexDef index(const QString& name, const QStringList& fields, bool unique) {
  db::IndexDef i;
  i.name = name;
  i.fields = fields;
  i.primary = name == QLatin1String("Key00");
  i.unique = unique || i.primary;
  return i;
}

// Both vectors are taken by value and moved in, so the brace lists written at each call site are
// moved once into the definition rather than copied again.
db::TableDef table(const QString& name, std::vector<db::FieldDef> fields,
                   std::vector<db::IndexDef> indexes) {
  db::TableDef t;
  t.name = name;
  t.fields = std::move(fields);
  t.indexes = std::move(indexes);
  return t;
}

// For example, description(7, 3, "T") gives "0007      0003 T". The six spaces put the kind at
// characters 11-14, and the single space puts the title at 16. The width 4 is a minimum, so a
// number above 9999 widens its field and shifts every later part.
QString description(int updateNo, int kindBits, const QString& title) {
  return QStringLiteral("%1      %2 %3")
      .arg(updateNo, 4, 10, QLatin1Char('0'))
      .arg(kindBits, 4, 10, QLatin1Char('0'))
      .arg(title);
}

// Only the copy's properties gain the entry; the caller's definition is untouched. The result is
// what is passed on to create the table.
db::TableDef describedTable(db::TableDef def, int updateNo, int kindBits, const QString& title) {
  def.properties.push_back({QStringLiteral("Description"), description(updateNo, kindBits, title)});
  return def;
}

db::TableDef lockTableDef() {
  return table("lock",
               {field("A000", FieldType::Text, 50), field("A001", FieldType::Text, 50),
                field("A002", FieldType::Text, 50), field("A003", FieldType::Text, 50),
                field("M010", FieldType::Memo)},
               {index("Key00", {"A000", "A001", "A002", "A003"})});
}

db::TableDef s000TableDef() {
  return table("S000",
               {field("A000", FieldType::Text, 50), field("A010", FieldType::Text, 50),
                field("A011", FieldType::Text, 255), field("A012", FieldType::Text, 50),
                field("I011", FieldType::Integer)},
               {index("Key00", {"A000"}), index("Key02", {"A011", "A012"})});
}

db::TableDef s100TableDef() {
  return table("S100", {field("A000", FieldType::Text, 50)}, {index("Key00", {"A000"})});
}

// D000 is 19-character text rather than a Date, so Key01 orders the log by that text. Key00 pairs
// the two Long fields, so a record is unique only by the pair.
db::TableDef logTableDef() {
  return table("T000",
               {field("L000", FieldType::Long), field("L001", FieldType::Long),
                field("I000", FieldType::Integer), field("I001", FieldType::Integer),
                field("D000", FieldType::Text, 19), field("A010", FieldType::Text, 255),
                field("A011", FieldType::Text, 255), field("A012", FieldType::Text, 255),
                field("M010", FieldType::Memo), field("M011", FieldType::Memo)},
               {index("Key00", {"L000", "L001"}), index("Key01", {"D000"})});
}

db::TableDef dataTableDef() {
  return table("Data",
               {field("A000", FieldType::Text, 50), field("A001", FieldType::Text, 255),
                field("I000", FieldType::Integer), field("M000", FieldType::Memo)},
               {index("Key00", {"A000"})});
}

db::TableDef dataLockTableDef() {
  return table("Lock", {field("A000", FieldType::Text, 50), field("M010", FieldType::Memo)},
               {index("Key00", {"A000"})});
}

// A000 is 27 characters, and both indexes lead with L000, so rows are grouped by L000 first.
db::TableDef itemTableDef(const QString& name) {
  return table(
      name,
      {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
       field("A004", FieldType::Text, 20), field("A010", FieldType::Text, 100),
       field("D000", FieldType::Date), field("D001", FieldType::Date),
       field("D010", FieldType::Date), field("B000", FieldType::Byte),
       field("I010", FieldType::Integer), field("C000", FieldType::Currency)},
      {index("Key00", {"L000", "A000"}), index("Key01", {"L000", "A004", "D000", "D001"})});
}

// Key00 spans four fields, so rows that share L000 and L001 but differ in their D000-D001 range
// are separate rows.
db::TableDef groupTableDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("L001", FieldType::Long),
                field("D000", FieldType::Date), field("D001", FieldType::Date),
                field("A010", FieldType::Text, 100), field("C000", FieldType::Currency)},
               {index("Key00", {"L000", "L001", "D000", "D001"}), index("Key01", {"A010"})});
}

db::TableDef keyedTableDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("A010", FieldType::Text, 100),
                field("C000", FieldType::Currency), field("D010", FieldType::Date)},
               {index("Key00", {"L000"}), index("Key01", {"A010"})});
}

db::TableDef sideTableDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                field("L001", FieldType::Long), field("I000", FieldType::Integer),
                field("M900", FieldType::Text, 255)},
               {index("Key00", {"L000", "A000", "L001"})});
}

// Key00 ends in A000 (30 characters), so the same dates can hold several rows that differ only in
// A000.
db::TableDef datedTableDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("D000", FieldType::Date),
                field("D001", FieldType::Date), field("A000", FieldType::Text, 30),
                field("C000", FieldType::Currency)},
               {index("Key00", {"L000", "D000", "D001", "A000"})});
}

db::TableDef priceTableDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("A000", FieldType::Text, 20),
                field("A010", FieldType::Text, 100), field("C000", FieldType::Currency),
                field("D010", FieldType::Date)},
               {index("Key00", {"L000", "A000"}), index("Key01", {"A010"})});
}

db::TableDef patternTableDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("L001", FieldType::Long),
                field("A008", FieldType::Text, 100), field("A010", FieldType::Text, 100),
                field("I000", FieldType::Integer), field("M900", FieldType::Memo)},
               {index("Key00", {"L000"}), index("Key01", {"A008"})});
}

// The detail table's text fields are generated rather than listed.
db::TableDef patternDetailTableDef(const QString& name) {
  std::vector<db::FieldDef> fields = {field("L000", FieldType::Long),
                                      field("L001", FieldType::Long),
                                      field("D000", FieldType::Date)};
  // With n = 100 the loop adds M100-M119 (20 fields), and with n = 150 it adds M150-M159 (10
  // fields). That gives 3 + 30 = 33 fields, every text field 255 characters long.
  for (const int n : {100, 150}) {
    for (int i = 0; i < (n == 100 ? 20 : 10); ++i) {
      fields.push_back(field(QStringLiteral("M%1").arg(n + i), FieldType::Text, 255));
    }
  }
  // Only the pair (L000, L001) is indexed; none of the 30 text fields is.
  return table(name, std::move(fields), {index("Key00", {"L000", "L001"})});
}

db::TableDef downloadFilesTableDef() {
  return table("T000",
               {field("L000", FieldType::Long), field("M013", FieldType::Memo),
                field("M014", FieldType::Memo), field("D000", FieldType::Date),
                field("D001", FieldType::Date), field("D002", FieldType::Date),
                field("L001", FieldType::Long), field("L002", FieldType::Long)},
               {index("Key00", {"L000"})});
}

// The single Key00 on A000 allows one row per A000 value.
db::TableDef downloadTimesTableDef() {
  return table("T001",
               {field("A000", FieldType::Text, 50), field("D000", FieldType::Date),
                field("L000", FieldType::Long), field("M900", FieldType::Memo)},
               {index("Key00", {"A000"})});
}

}  // namespace sample
