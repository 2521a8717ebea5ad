/*
 * Builders of sample database files. Each builder first creates the file and its empty tables
 * through createDatabase. It then reopens the file under the same password with withDatabase and
 * fills rows through addRows, which sets values by position. Data files start with the Data and
 * lock tables and a marker row in Data, whose key and name tell the file's kind. Their coded
 * tables carry a description made from an update number, kind bits and a title taken from
 * tableList. Standard, user, pattern, update and marked files differ only in which tables and rows
 * they get; the download lists number their file rows in T000.
 */
#include "sample/databases.h"

#include "sample/tables.h"

#include <QDate>

namespace sample {
namespace {

// Dates are QDateTime at midnight, so day and at yield the same value type.
QVariant day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
QVariant at(int y, int m, int d, int h, int min, int s) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s));
}
// An invalid QVariant, which the rows use as Null.
QVariant none() { return QVariant(); }

// An item code: its head (the class letter of the table's data kind, the code class "0" of a
// code both sides know, and "0"), a 20-digit item serial and a 4-digit branch. A user row keeps
// the standard row's code, which is how a revision finds it again.
QString itemCode(QChar letter, int serial, int branch) {
  // For example letter D, serial 3 and branch 1 give D, then 00, then nineteen zeros and 3, then
  // 0001: 27 characters in all.
  return letter + QStringLiteral("00%1%2")
                      .arg(serial, 20, 10, QLatin1Char('0'))
                      .arg(branch, 4, 10, QLatin1Char('0'));
}

// The class letters of the item tables' data kinds: T114 of the base prices, T124 of the rental
// prices.
constexpr QChar kBasePrice = u'D';
constexpr QChar kRentalPrice = u'H';

// Rows of the code-14 tables: L000, A000, A004, A010, D000, D001, D010, B000, I010, C000.
QVariantList item(QChar letter, int no, const QString& name, const QVariant& from,
                  const QVariant& updated, double price) {
  // The fields follow the order listed above. The code uses branch 1, and A004 holds 1000 + no as
  // text, so no 3 gives "1003". The end date is fixed far ahead, and two zeros come before the
  // price.
  return {no,
          itemCode(letter, no, 1),
          QStringLiteral("%1").arg(1000 + no),
          name,
          from,
          day(2099, 12, 31),
          updated,
          0,
          0,
          price};
}

// Rows of the code-16 tables: L000, L001, D000, D001, A010, C000.
QVariantList rate(int group, int no, const QVariant& from, const QString& name, double price) {
  // Every rate row runs from its start to the same far end date.
  return {group, no, from, day(2099, 12, 31), name, price};
}

const std::vector<DataTable>& tableList() {
  // Built once, on the first call. The flag marks a standard-side table (true) or a user-side
  // table (false), which is what sideTables filters on.
  static const std::vector<DataTable> tables = {
      {QStringLiteral("T114"), QStringLiteral("単価表"), true},
      {QStringLiteral("T116"), QStringLiteral("労務単価"), true},
      {QStringLiteral("T130"), QStringLiteral("機械損料"), true},
      {QStringLiteral("T154"), QStringLiteral("地区単価表"), true},
      {QStringLiteral("T214"), QStringLiteral("単価表"), false},
      {QStringLiteral("T216"), QStringLiteral("労務単価"), false},
      {QStringLiteral("T254"), QStringLiteral("地区単価表"), false},
      // The user's side rows of T254, which the user-data list compares.
      {QStringLiteral("T253"), QStringLiteral("地区単価表明細"), false},
      // Every table an update brings has its user twin, which the check before a run wants.
      {QStringLiteral("T230"), QStringLiteral("機械損料"), false},
      // The tables of the update 0013 for the other appliers.
      {QStringLiteral("T122"), QStringLiteral("機械賃料"), true},
      {QStringLiteral("T124"), QStringLiteral("材料単価"), true},
      {QStringLiteral("T126"), QStringLiteral("職種別賃金"), true},
      {QStringLiteral("T171"), QStringLiteral("補正係数"), true},
      {QStringLiteral("T222"), QStringLiteral("機械賃料"), false},
      {QStringLiteral("T224"), QStringLiteral("材料単価"), false},
      {QStringLiteral("T226"), QStringLiteral("職種別賃金"), false},
      {QStringLiteral("T271"), QStringLiteral("補正係数"), false},
  };
  return tables;
}

// The update-kind bits of a table: T130 of the update shares only one of the installed bits.
int installedKind(const QString& name) { return name == QLatin1String("T130") ? 3 : 1; }
// T130 installed has bits 3 and T130 incoming has bits 2, so they share only the bit of value 2.
// Every other table has 1 on both sides.
int incomingKind(const QString& name) { return name == QLatin1String("T130") ? 2 : 1; }

db::TableDef codedTableDef(const QString& name) {
  // The user twin of T130 holds the user's unit-price patterns.
  if (name == QLatin1String("T230")) return patternTableDef(name);
  // Characters 2 and 3 pick the layout: T124 and T224 both give 24, so a standard table and its
  // user twin share a layout.
  const QString code = name.mid(2, 2);
  if (code == QLatin1String("14") || code == QLatin1String("24")) return itemTableDef(name);
  if (code == QLatin1String("16") || code == QLatin1String("26")) return groupTableDef(name);
  if (code == QLatin1String("22")) return datedTableDef(name);
  if (code == QLatin1String("53")) return sideTableDef(name);
  // Any other code, such as 30, 54 or 71, falls to the plain keyed layout.
  return keyedTableDef(name);
}

std::vector<db::TableDef> dataFileTables(const QStringList& coded, int updateNo, bool incoming) {
  // The two management tables always carry update 0 and kind 0, whichever side the file is.
  std::vector<db::TableDef> tables = {
      describedTable(dataTableDef(), 0, 0, QStringLiteral("ﾃﾞｰﾀ管理")),
      describedTable(dataLockTableDef(), 0, 0, QStringLiteral("ﾛｯｸ")),
  };
  for (const QString& name : coded) {
    // incoming picks which kind bits the coded tables get; the update number is the same for all
    // of them.
    const int kind = incoming ? incomingKind(name) : installedKind(name);
    tables.push_back(describedTable(codedTableDef(name), updateNo, kind, tableTitle(name)));
  }
  return tables;
}

// A Data row holds the key, an empty second field, the data version and the display name.
QVariantList marker(const QString& key, const QString& name, int version = kDataVersion) {
  return {key, QString(), version, name};
}

// A unit-price data set (T110_..., T120_... and the user's T210_..., T220_...) is keyed by
// item; any other table of a marked file has no fixed code, so a keyed layout.
bool dataSet(const QString& name) {
  // For example, T110_202404_0000001 is longer than 5, has '_' at index 4 and starts with T11, so
  // it is a data set. T122 is too short to be one.
  return name.size() > 5 && name.at(4) == QLatin1Char('_') &&
         (name.startsWith(QLatin1String("T11")) || name.startsWith(QLatin1String("T12")) ||
          name.startsWith(QLatin1String("T21")) || name.startsWith(QLatin1String("T22")));
}

std::vector<db::TableDef> markedFileTables(const QStringList& names, int updateNo) {
  std::vector<db::TableDef> tables = {
      describedTable(dataTableDef(), 0, 0, QStringLiteral("ﾃﾞｰﾀ管理")),
      describedTable(dataLockTableDef(), 0, 0, QStringLiteral("ﾛｯｸ")),
  };
  for (const QString& name : names) {
    // Data sets get the price layout and any other name the keyed layout. Every table is titled as
    // a unit price with kind 1.
    const db::TableDef def = dataSet(name) ? priceTableDef(name) : keyedTableDef(name);
    tables.push_back(describedTable(def, updateNo, 1, QStringLiteral("単価")));
  }
  return tables;
}

// The detail tables of the unit-price patterns, beside T130 and T230, with their title.
db::TableDef patternDetails(const QString& name, int updateNo) {
  return describedTable(patternDetailTableDef(name), updateNo, 1, QStringLiteral("単価ﾊﾟﾀｰﾝ明細"));
}

void addPatterns(db::Database& d, const QString& header, const QString& detail,
                 const std::vector<Pattern>& patterns) {
  // Each pattern yields one header row and one detail row, both numbered p.no.
  std::vector<QVariantList> headers;
  std::vector<QVariantList> details;
  for (const Pattern& p : patterns) {
    headers.push_back(
        {p.no, 0, p.name, p.title, 0, p.marks.isEmpty() ? QVariant() : QVariant(p.marks)});
    // The detail row has a fixed start date, and each content text is appended as one more field.
    QVariantList row = {p.no, 0, day(2024, 4, 1)};
    for (const QString& text : p.content) row << text;
    details.push_back(row);
  }
  addRows(d, header, headers);
  addRows(d, detail, details);
}

template <typename Fill>
void withDatabase(const QString& path, const QString& password, Fill fill) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(path, false, false, password);
  fill(d);
  ws.close();
}

std::vector<db::TableDef> downloadListTables() {
  // Management tables plus the file list (T000) and the maintenance times (T001), all at update 0
  // and kind 0.
  return {describedTable(dataTableDef(), 0, 0, QStringLiteral("ﾃﾞｰﾀ管理")),
          describedTable(dataLockTableDef(), 0, 0, QStringLiteral("ﾛｯｸ")),
          describedTable(downloadFilesTableDef(), 0, 0, QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ")),
          describedTable(downloadTimesTableDef(), 0, 0, QStringLiteral("ﾒﾝﾃﾅﾝｽ時刻"))};
}

}  // namespace

void createDatabase(const QString& path, const QString& password,
                    const std::vector<db::TableDef>& tables) {
  db::Workspace ws;
  db::Database d = ws.createDatabase(path, password);
  // Tables are created in the order given, and the workspace is closed before the function
  // returns.
  for (const db::TableDef& t : tables) d.createTable(t);
  ws.close();
}

void addRows(db::Database& d, const QString& table, const std::vector<QVariantList>& rows) {
  db::Recordset rs = d.openRecordset(table);
  for (const QVariantList& row : rows) {
    rs.addNew();
    // Values are set by index, so a row must list its values in the table's column order. A
    // shorter row leaves the later fields unset.
    for (int i = 0; i < row.size(); ++i) rs.setValue(i, row[i]);
    rs.update();
  }
  rs.close();
}

void addRowsTo(const QString& path, const QString& password, const QString& table,
               const std::vector<QVariantList>& rows) {
  withDatabase(path, password, [&](db::Database& d) { addRows(d, table, rows); });
}

void createSysDb(const QString& path, const QString& password, bool withLock) {
  std::vector<db::TableDef> tables;
  // The lock table goes first, and only when asked for; S000 and S100 are always created.
  if (withLock) tables.push_back(lockTableDef());
  tables.push_back(s000TableDef());
  tables.push_back(s100TableDef());
  createDatabase(path, password, tables);
}

void createRegisteredSysDb(const QString& path, const QString& password,
                           const std::vector<Registration>& registrations) {
  createSysDb(path, password);
  withDatabase(path, password, [&](db::Database& d) {
    const QString maintenance = QStringLiteral("Maintenance");
    // One lock row: Maintenance in its first four fields and Null in the last.
    addRows(d, QStringLiteral("lock"),
            {{maintenance, maintenance, maintenance, maintenance, none()}});
    std::vector<QVariantList> rows;
    for (const Registration& r : registrations) {
      // Each registration becomes an S000 row in the order key, title, file, table, position.
      rows.push_back({r.key, r.title, r.file, r.table, r.position});
    }
    addRows(d, QStringLiteral("S000"), rows);
  });
}

void createLogDb(const QString& path, const QString& password) {
  createDatabase(path, password, {logTableDef()});
}

// Returns a copy of the static list.
std::vector<DataTable> dataTables() { return tableList(); }

QString tableTitle(const QString& name) {
  for (const DataTable& t : tableList()) {
    if (t.name == name) return t.title;
  }
  // A name not in the list gets an empty title.
  return QString();
}

// The tables of the standard side, or of the user side.
QStringList sideTables(bool standard) {
  QStringList names;
  for (const DataTable& t : tableList()) {
    if (t.standardSide == standard) names << t.name;
  }
  return names;
}

void createStandardFile(const QString& path, const QString& password, int dataVersion) {
  // Standard-side tables at kInstalledUpdate with installed kind bits, plus the T131 pattern
  // details. dataVersion reaches only the marker row.
  std::vector<db::TableDef> tables = dataFileTables(sideTables(true), kInstalledUpdate, false);
  tables.push_back(patternDetails(QStringLiteral("T131"), kInstalledUpdate));
  createDatabase(path, password, tables);
  withDatabase(path, password, [dataVersion](db::Database& d) {
    addRows(d, QStringLiteral("Data"),
            {marker(QStringLiteral("基本_標準"), "VQ標準ﾃﾞｰﾀ", dataVersion)});
    const QVariant april = day(2024, 4, 1);
    addRows(d, QStringLiteral("T114"),
            {item(kBasePrice, 1, QStringLiteral("土工 掘削 ﾊﾞｯｸﾎｳ"), april, april, 1250),
             item(kBasePrice, 2, QStringLiteral("土工 埋戻し"), april, april, 980),
             item(kBasePrice, 3, QStringLiteral("ｺﾝｸﾘｰﾄ打設"), april, april, 15400)});
    addRows(d, QStringLiteral("T116"),
            {rate(1, 1, april, QStringLiteral("普通作業員"), 21000),
             rate(1, 2, april, QStringLiteral("特殊作業員"), 25000),
             rate(2, 1, april, QStringLiteral("土木一般世話役"), 27000)});
    // Key 1 has an older and a current period. Key 2 has two rows with the same April start, which
    // the new update's key-2 block replaces together.
    addRows(d, QStringLiteral("T122"),
            {{1, day(2023, 4, 1), day(2024, 3, 31), QStringLiteral("ﾊﾞｯｸﾎｳ賃料"), 30000},
             {1, april, day(2099, 12, 31), QStringLiteral("ﾊﾞｯｸﾎｳ賃料"), 31000},
             {2, april, day(2099, 12, 31), QStringLiteral("ﾀﾞﾝﾌﾟ賃料"), 24000},
             {2, april, day(2099, 12, 31), QStringLiteral("ﾛｰﾗ賃料"), 26000}});
    addRows(d, QStringLiteral("T124"),
            {item(kRentalPrice, 1, QStringLiteral("生ｺﾝｸﾘｰﾄ 18-8-40"), april, april, 14800),
             item(kRentalPrice, 2, QStringLiteral("異形棒鋼 D13"), april, april, 98000),
             item(kRentalPrice, 3, QStringLiteral("再生砕石 RC-40"), april, april, 2900)});
    // Group 1 has three rows here; the new update brings only two of them.
    addRows(d, QStringLiteral("T126"),
            {rate(1, 1, april, QStringLiteral("普通作業員"), 21000),
             rate(1, 2, april, QStringLiteral("特殊作業員"), 25000),
             rate(1, 3, april, QStringLiteral("軽作業員"), 15000),
             rate(2, 1, april, QStringLiteral("土木一般世話役"), 27000)});
    // Rows 1 and 2. The new update changes row 2 and adds row 3, and the newer update changes row
    // 1.
    addRows(d, QStringLiteral("T130"),
            {{1, QStringLiteral("ﾊﾞｯｸﾎｳ 0.45m3"), 8600, april},
             {2, QStringLiteral("ﾀﾞﾝﾌﾟﾄﾗｯｸ 10t"), 7200, april}});
    // Rows 1 to 3. The new update's whole-table T171 drops row 3 and adds row 4.
    addRows(d, QStringLiteral("T171"),
            {{1, QStringLiteral("夜間補正"), 150, april},
             {2, QStringLiteral("休日補正"), 125, april},
             {3, QStringLiteral("寒冷地補正"), 110, april}});
  });
}

void createUserFile(const QString& path, const QString& password) {
  // User-side tables at kInstalledUpdate plus the T231 pattern details. The marker takes the
  // default data version.
  std::vector<db::TableDef> tables = dataFileTables(sideTables(false), kInstalledUpdate, false);
  tables.push_back(patternDetails(QStringLiteral("T231"), kInstalledUpdate));
  createDatabase(path, password, tables);
  withDatabase(path, password, [](db::Database& d) {
    addRows(d, QStringLiteral("Data"), {marker(QStringLiteral("基本_ﾕｰｻﾞｰ"), "VQﾕｰｻﾞｰﾃﾞｰﾀ")});
    const QVariant may = day(2024, 5, 1);
    // The user's own versions of standard rows.
    addRows(d, QStringLiteral("T214"),
            {item(kBasePrice, 3, QStringLiteral("ｺﾝｸﾘｰﾄ打設"), may, may, 16000)});
    // Group 1, no 1, from May at 22000, against the standard row's 21000.
    addRows(d, QStringLiteral("T216"), {rate(1, 1, may, QStringLiteral("普通作業員"), 22000)});
    // A unit-price pattern of the user's own.
    addPatterns(d, QStringLiteral("T230"), QStringLiteral("T231"),
                {{100001,
                  QStringLiteral("自社舗装"),
                  QStringLiteral("自社 舗装工"),
                  QString(),
                  {QStringLiteral("ｱｽﾌｧﾙﾄ舗装"), QStringLiteral("t=50")}}});
  });
}

void createPatternFile(const QString& path, const QString& password, const QString& name,
                       const std::vector<Pattern>& patterns) {
  // Only the management tables come from markedFileTables; the pattern tables are added below.
  std::vector<db::TableDef> tables = markedFileTables({}, kInstalledUpdate);
  // side + 30 and side + 31 give T130 and T131, then T230 and T231; only the T230/T231 pair gets
  // rows.
  for (const QString& side : {QStringLiteral("T1"), QStringLiteral("T2")}) {
    tables.push_back(describedTable(patternTableDef(side + QStringLiteral("30")), kInstalledUpdate,
                                    1, QStringLiteral("単価ﾊﾟﾀｰﾝ")));
    tables.push_back(patternDetails(side + QStringLiteral("31"), kInstalledUpdate));
  }
  createDatabase(path, password, tables);
  withDatabase(path, password, [&](db::Database& d) {
    addRows(d, QStringLiteral("Data"), {marker(QStringLiteral("書出_単価ﾊﾟﾀｰﾝ_ﾕｰｻﾞｰ"), name)});
    addPatterns(d, QStringLiteral("T230"), QStringLiteral("T231"), patterns);
  });
}

namespace {

// An update database of the number: its marker rows of the data version, its tables at that
// number, filled by fill.
template <typename Fill>
void createUpdate(const QString& path, const QString& password, int updateNo, int dataVersion,
                  std::vector<db::TableDef> tables, Fill fill) {
  createDatabase(path, password, tables);
  withDatabase(path, password, [&](db::Database& d) {
    // The name is 差分 plus the number padded to four digits; for example, update 7 gives 差分0007.
    const QString name = QStringLiteral("差分%1").arg(updateNo, 4, 10, QLatin1Char('0'));
    // Two marker rows with the same name and version, under two different keys.
    addRows(d, QStringLiteral("Data"),
            {marker(QStringLiteral("ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ"), name, dataVersion),
             marker(QStringLiteral("書出_差分_標準"), name, dataVersion)});
    fill(d);
  });
}

}  // namespace

QStringList updateTables(int updateNo) {
  // kInstalledUpdate brings T114 and T116, kNewUpdate brings two data sets and five coded tables,
  // and any other number brings only T130.
  if (updateNo == kInstalledUpdate) return {"T114", "T116"};
  if (updateNo == kNewUpdate) {
    return {"T110_202404_0000001", "T120_2024_001", "T122", "T124", "T126", "T130", "T171"};
  }
  return {"T130"};
}

void createUpdateFile(const QString& path, const QString& password) {
  QStringList coded;
  QStringList sets;
  // Each name goes to one list. Data sets get the price layout below; the coded names go through
  // dataFileTables with incoming kind bits.
  for (const QString& name : updateTables(kNewUpdate)) (dataSet(name) ? sets : coded) << name;
  std::vector<db::TableDef> tables = dataFileTables(coded, kNewUpdate, true);
  for (const QString& name : sets) {
    tables.push_back(describedTable(priceTableDef(name), kNewUpdate, 1, QStringLiteral("単価")));
  }
  createUpdate(path, password, kNewUpdate, kDataVersion, tables, [](db::Database& d) {
    const QVariant april = day(2024, 4, 1);
    const QVariant june = day(2024, 6, 1);
    const QVariant end = day(2099, 12, 31);
    // A newer row replaces its older self, a new key is added.
    addRows(d, QStringLiteral("T110_202404_0000001"),
            {{1, QStringLiteral("K0002"), QStringLiteral("砂"), 4700, june},
             {2, QStringLiteral("K0004"), QStringLiteral("再生砕石"), 3200, june}});
    addRows(d, QStringLiteral("T120_2024_001"),
            {{1, QStringLiteral("R0001"), QStringLiteral("ﾊﾞｯｸﾎｳ損料"), 5400, june},
             {1, QStringLiteral("R0002"), QStringLiteral("ﾌﾞﾙﾄﾞｰｻﾞ損料"), 6100, june}});
    // The block of key 2 from April replaces both installed rows of that start; key 3 is new.
    addRows(d, QStringLiteral("T122"),
            {{2, april, end, QStringLiteral("ﾀﾞﾝﾌﾟ賃料"), 24500},
             {3, april, end, QStringLiteral("ﾓｰﾀｰｸﾞﾚｰﾀﾞ賃料"), 33000}});
    // Item 2 keeps its April start but is updated in June at 101000, against the installed 98000.
    // Item 4 is new from June.
    addRows(d, QStringLiteral("T124"),
            {item(kRentalPrice, 2, QStringLiteral("異形棒鋼 D13"), april, june, 101000),
             item(kRentalPrice, 4, QStringLiteral("型枠用合板"), june, june, 1850)});
    // Group 1 loses its third row, group 3 is new.
    addRows(d, QStringLiteral("T126"),
            {rate(1, 1, april, QStringLiteral("普通作業員"), 21800),
             rate(1, 2, april, QStringLiteral("特殊作業員"), 25900),
             rate(3, 1, june, QStringLiteral("とび工"), 28000)});
    // Row 2 moves from 7200 to 7400 in June and row 3 is new. Row 1 is absent, so it is left as
    // installed.
    addRows(d, QStringLiteral("T130"),
            {{2, QStringLiteral("ﾀﾞﾝﾌﾟﾄﾗｯｸ 10t"), 7400, june},
             {3, QStringLiteral("ﾓｰﾀｰｸﾞﾚｰﾀﾞ 3.1m"), 9100, june}});
    // The whole table: row 3 goes, row 4 comes.
    addRows(d, QStringLiteral("T171"),
            {{1, QStringLiteral("夜間補正"), 150, june},
             {2, QStringLiteral("休日補正"), 130, june},
             {4, QStringLiteral("山間地補正"), 115, june}});
  });
}

void createNewerUpdateFile(const QString& path, const QString& password, int updateNo,
                           int dataVersion) {
  // Only T130 at the given number, with incoming bits. Its single row gives key 1 a later price of
  // 8800, against the installed 8600.
  createUpdate(path, password, updateNo, dataVersion,
               dataFileTables({QStringLiteral("T130")}, updateNo, true), [](db::Database& d) {
                 addRows(d, QStringLiteral("T130"),
                         {{1, QStringLiteral("ﾊﾞｯｸﾎｳ 0.45m3"), 8800, day(2024, 10, 1)}});
               });
}

void createAppliedUpdateFile(const QString& path, const QString& password) {
  std::vector<db::TableDef> tables =
      dataFileTables(updateTables(kInstalledUpdate), kInstalledUpdate, true);
  // The last table is T116, the second name. Its last property value is replaced by description(0,
  // 1, ...) of its title.
  tables.back().properties.back().value = description(0, 1, tableTitle(QStringLiteral("T116")));
  createDatabase(path, password, tables);
  withDatabase(path, password, [](db::Database& d) {
    const QString name = QStringLiteral("差分%1").arg(kInstalledUpdate, 4, 10, QLatin1Char('0'));
    // Only the maintenance marker, at the default data version, with no export marker.
    addRows(d, QStringLiteral("Data"), {marker(QStringLiteral("ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ"), name)});
  });
}

void createMarkedFile(const QString& path, const QString& password, const QString& key,
                      const QString& name, const QStringList& tables) {
  // The marked tables are at kInstalledUpdate with kind 1, and the marker takes the default data
  // version.
  createDatabase(path, password, markedFileTables(tables, kInstalledUpdate));
  withDatabase(path, password,
               [&](db::Database& d) { addRows(d, QStringLiteral("Data"), {marker(key, name)}); });
}

void createSuppliedList(const QString& path, const QString& password,
                        const std::vector<ListedFile>& files) {
  createDatabase(path, password, downloadListTables());
  withDatabase(path, password, [&](db::Database& d) {
    // The list's Data row has key download and version 1.
    addRows(d, QStringLiteral("Data"), {{QStringLiteral("download"), QString(), 1, QString()}});
    std::vector<QVariantList> rows;
    int no = 0;
    for (const ListedFile& f : files) {
      // Rows are numbered from 1 in the given order. The fifth and sixth fields are Null and the
      // last is 0.
      rows.push_back({++no, f.name, f.folder, f.version, none(), none(), f.size, 0});
    }
    addRows(d, QStringLiteral("T000"), rows);
  });
}

void addListedFiles(const QString& path, const QString& password,
                    const std::vector<ListedFile>& files) {
  withDatabase(path, password, [&](db::Database& d) {
    const db::QueryResult last = d.query(QStringLiteral("SELECT MAX(L000) FROM T000"));
    // If the query returns no row, the count starts at 0 and new rows are numbered from 1.
    // Otherwise they continue after the largest L000.
    int no = last.rows.empty() ? 0 : last.rows[0][0].toInt();
    std::vector<QVariantList> rows;
    for (const ListedFile& f : files) {
      rows.push_back({++no, f.name, f.folder, f.version, none(), none(), f.size, 0});
    }
    addRows(d, QStringLiteral("T000"), rows);
  });
}

void createLocalList(const QString& path, const QString& password,
                     const std::vector<ListedFile>& processed) {
  createDatabase(path, password, downloadListTables());
  withDatabase(path, password, [&](db::Database& d) {
    addRows(d, QStringLiteral("Data"), {{QStringLiteral("download"), QString(), 1, QString()}});
    // Row 1 is an earlier file with its sixth field set. The processed files follow as rows 2, 3,
    // ..., each with a later time in that field.
    std::vector<QVariantList> rows = {{1, QStringLiteral("0012.lzh"), QStringLiteral("差分/"),
                                       at(2024, 3, 1, 9, 0, 0), none(), at(2024, 3, 5, 10, 0, 0),
                                       40960, 0}};
    for (const ListedFile& f : processed) {
      rows.push_back({static_cast<int>(rows.size()) + 1, f.name, f.folder, f.version, none(),
                      at(2024, 6, 2, 9, 0, 0), f.size, 0});
    }
    addRows(d, QStringLiteral("T000"), rows);
    // Two T001 rows, a start and an end 3 minutes 20 seconds apart, both at the time row 1 was
    // processed.
    addRows(d, QStringLiteral("T001"),
            {{QStringLiteral("メンテナンス開始"), at(2024, 3, 5, 10, 0, 0), 0, QString()},
             {QStringLiteral("メンテナンス終了"), at(2024, 3, 5, 10, 3, 20), 0, QString()}});
  });
}

}  // namespace sample
