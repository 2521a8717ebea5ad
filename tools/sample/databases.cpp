#include "sample/databases.h"

#include "sample/tables.h"

#include <QDate>

namespace sample {
namespace {

QVariant day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
QVariant at(int y, int m, int d, int h, int min, int s) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s));
}
QVariant none() { return QVariant(); }

// An item code: a three-character head, a 20-digit item serial and a 4-digit branch.
QString itemCode(int serial, int branch) {
  return QStringLiteral("T14%1%2")
      .arg(serial, 20, 10, QLatin1Char('0'))
      .arg(branch, 4, 10, QLatin1Char('0'));
}

// Rows of the code-14 tables: L000, A000, A004, A010, D000, D001, D010, B000, I010, C000.
QVariantList item(int no, const QString& name, const QVariant& from, const QVariant& updated,
                  double price) {
  return {no,
          itemCode(no, 1),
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
  return {group, no, from, day(2099, 12, 31), name, price};
}

const std::vector<DataTable>& tableList() {
  static const std::vector<DataTable> tables = {
      {QStringLiteral("T114"), QStringLiteral("単価表"), true},
      {QStringLiteral("T116"), QStringLiteral("労務単価"), true},
      {QStringLiteral("T130"), QStringLiteral("機械損料"), true},
      {QStringLiteral("T154"), QStringLiteral("地区単価表"), true},
      {QStringLiteral("T214"), QStringLiteral("単価表"), false},
      {QStringLiteral("T216"), QStringLiteral("労務単価"), false},
      {QStringLiteral("T254"), QStringLiteral("地区単価表"), false},
      // Every table an update brings has its user twin, which the check before a run wants.
      {QStringLiteral("T230"), QStringLiteral("機械損料"), false},
  };
  return tables;
}

QString titleOf(const QString& name) {
  for (const DataTable& t : tableList()) {
    if (t.name == name) return t.title;
  }
  return QString();
}

// The update-kind bits of a table: T130 of the update shares only one of the installed bits.
int installedKind(const QString& name) { return name == QLatin1String("T130") ? 3 : 1; }
int incomingKind(const QString& name) { return name == QLatin1String("T130") ? 2 : 1; }

std::vector<db::TableDef> dataFileTables(const QStringList& coded, int updateNo, bool incoming) {
  std::vector<db::TableDef> tables = {
      describedTable(dataTableDef(), 0, 0, QStringLiteral("ﾃﾞｰﾀ管理")),
      describedTable(dataLockTableDef(), 0, 0, QStringLiteral("ﾛｯｸ")),
  };
  for (const QString& name : coded) {
    const QString code = name.mid(2, 2);
    const db::TableDef def = code == QLatin1String("14")   ? itemTableDef(name)
                             : code == QLatin1String("16") ? groupTableDef(name)
                                                           : keyedTableDef(name);
    const int kind = incoming ? incomingKind(name) : installedKind(name);
    tables.push_back(describedTable(def, updateNo, kind, titleOf(name)));
  }
  return tables;
}

QVariantList marker(const QString& key, const QString& name, int version = kDataVersion) {
  return {key, QString(), version, name};
}

// Tables of a unit-price data set or of an added file: no fixed code, so a keyed layout.
std::vector<db::TableDef> markedFileTables(const QStringList& names, int updateNo) {
  std::vector<db::TableDef> tables = {
      describedTable(dataTableDef(), 0, 0, QStringLiteral("ﾃﾞｰﾀ管理")),
      describedTable(dataLockTableDef(), 0, 0, QStringLiteral("ﾛｯｸ")),
  };
  for (const QString& name : names) {
    tables.push_back(describedTable(keyedTableDef(name), updateNo, 1, QStringLiteral("単価")));
  }
  return tables;
}

template <typename Fill>
void withDatabase(const QString& path, const QString& password, Fill fill) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(path, false, false, password);
  fill(d);
  ws.close();
}

std::vector<db::TableDef> downloadListTables() {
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
  for (const db::TableDef& t : tables) d.createTable(t);
  ws.close();
}

void addRows(db::Database& d, const QString& table, const std::vector<QVariantList>& rows) {
  db::Recordset rs = d.openRecordset(table);
  for (const QVariantList& row : rows) {
    rs.addNew();
    for (int i = 0; i < row.size(); ++i) rs.setValue(i, row[i]);
    rs.update();
  }
  rs.close();
}

void createSysDb(const QString& path, const QString& password, bool withLock) {
  std::vector<db::TableDef> tables;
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
    addRows(d, QStringLiteral("lock"),
            {{maintenance, maintenance, maintenance, maintenance, none()}});
    std::vector<QVariantList> rows;
    for (const Registration& r : registrations) {
      rows.push_back({r.key, r.title, r.file, r.table, r.position});
    }
    addRows(d, QStringLiteral("S000"), rows);
  });
}

void createLogDb(const QString& path, const QString& password) {
  createDatabase(path, password, {logTableDef()});
}

std::vector<DataTable> dataTables() { return tableList(); }

void createStandardFile(const QString& path, const QString& password, int dataVersion) {
  createDatabase(path, password,
                 dataFileTables({"T114", "T116", "T130", "T154"}, kInstalledUpdate, false));
  withDatabase(path, password, [dataVersion](db::Database& d) {
    addRows(d, QStringLiteral("Data"),
            {marker(QStringLiteral("基本_標準"), "VQ標準ﾃﾞｰﾀ", dataVersion)});
    const QVariant april = day(2024, 4, 1);
    addRows(d, QStringLiteral("T114"),
            {item(1, QStringLiteral("土工 掘削 ﾊﾞｯｸﾎｳ"), april, april, 1250),
             item(2, QStringLiteral("土工 埋戻し"), april, april, 980),
             item(3, QStringLiteral("ｺﾝｸﾘｰﾄ打設"), april, april, 15400)});
    addRows(d, QStringLiteral("T116"),
            {rate(1, 1, april, QStringLiteral("普通作業員"), 21000),
             rate(1, 2, april, QStringLiteral("特殊作業員"), 25000),
             rate(2, 1, april, QStringLiteral("土木一般世話役"), 27000)});
    addRows(d, QStringLiteral("T130"),
            {{1, QStringLiteral("ﾊﾞｯｸﾎｳ 0.45m3"), 8600, april},
             {2, QStringLiteral("ﾀﾞﾝﾌﾟﾄﾗｯｸ 10t"), 7200, april}});
  });
}

void createUserFile(const QString& path, const QString& password) {
  createDatabase(path, password,
                 dataFileTables({"T214", "T216", "T254", "T230"}, kInstalledUpdate, false));
  withDatabase(path, password, [](db::Database& d) {
    addRows(d, QStringLiteral("Data"), {marker(QStringLiteral("基本_ﾕｰｻﾞｰ"), "VQﾕｰｻﾞｰﾃﾞｰﾀ")});
    const QVariant may = day(2024, 5, 1);
    // The user's own versions of standard rows.
    addRows(d, QStringLiteral("T214"), {item(3, QStringLiteral("ｺﾝｸﾘｰﾄ打設"), may, may, 16000)});
    addRows(d, QStringLiteral("T216"), {rate(1, 1, may, QStringLiteral("普通作業員"), 22000)});
  });
}

void createUpdateFile(const QString& path, const QString& password) {
  std::vector<db::TableDef> tables =
      dataFileTables({"T114", "T116", "T130", "T154"}, kNewUpdate, true);
  for (const char* name : {"T110_202404_0000001", "T120_2024_001"}) {
    tables.push_back(
        describedTable(keyedTableDef(QLatin1String(name)), kNewUpdate, 1, QStringLiteral("単価")));
  }
  createDatabase(path, password, tables);
  withDatabase(path, password, [](db::Database& d) {
    const QString name = QStringLiteral("差分%1").arg(kNewUpdate, 4, 10, QLatin1Char('0'));
    addRows(d, QStringLiteral("Data"),
            {marker(QStringLiteral("ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ"), name),
             marker(QStringLiteral("書出_差分_標準"), name)});
    const QVariant april = day(2024, 4, 1);
    const QVariant june = day(2024, 6, 1);
    addRows(d, QStringLiteral("T114"),
            {item(2, QStringLiteral("土工 埋戻し"), april, june, 1010),
             item(4, QStringLiteral("型枠 設置"), june, june, 6200)});
    addRows(d, QStringLiteral("T116"),
            {rate(1, 1, june, QStringLiteral("普通作業員"), 21800),
             rate(1, 2, june, QStringLiteral("特殊作業員"), 25900)});
    addRows(d, QStringLiteral("T130"),
            {{2, QStringLiteral("ﾀﾞﾝﾌﾟﾄﾗｯｸ 10t"), 7400, june},
             {3, QStringLiteral("ﾓｰﾀｰｸﾞﾚｰﾀﾞ 3.1m"), 9100, june}});
  });
}

void createAppliedUpdateFile(const QString& path, const QString& password) {
  std::vector<db::TableDef> tables = dataFileTables({"T114", "T116"}, kInstalledUpdate, true);
  tables.back().properties.back().value = description(0, 1, titleOf(QStringLiteral("T116")));
  createDatabase(path, password, tables);
  withDatabase(path, password, [](db::Database& d) {
    const QString name = QStringLiteral("差分%1").arg(kInstalledUpdate, 4, 10, QLatin1Char('0'));
    addRows(d, QStringLiteral("Data"), {marker(QStringLiteral("ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ"), name)});
  });
}

void createMarkedFile(const QString& path, const QString& password, const QString& key,
                      const QString& name, const QStringList& tables) {
  createDatabase(path, password, markedFileTables(tables, kInstalledUpdate));
  withDatabase(path, password,
               [&](db::Database& d) { addRows(d, QStringLiteral("Data"), {marker(key, name)}); });
}

void createSuppliedList(const QString& path, const QString& password,
                        const std::vector<ListedFile>& files) {
  createDatabase(path, password, downloadListTables());
  withDatabase(path, password, [&](db::Database& d) {
    addRows(d, QStringLiteral("Data"), {{QStringLiteral("download"), QString(), 1, QString()}});
    std::vector<QVariantList> rows;
    int no = 0;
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
    std::vector<QVariantList> rows = {{1, QStringLiteral("0012.lzh"), QStringLiteral("差分/"),
                                       at(2024, 3, 1, 9, 0, 0), none(), at(2024, 3, 5, 10, 0, 0),
                                       40960, 0}};
    for (const ListedFile& f : processed) {
      rows.push_back({static_cast<int>(rows.size()) + 1, f.name, f.folder, f.version, none(),
                      at(2024, 6, 2, 9, 0, 0), f.size, 0});
    }
    addRows(d, QStringLiteral("T000"), rows);
    addRows(d, QStringLiteral("T001"),
            {{QStringLiteral("メンテナンス開始"), at(2024, 3, 5, 10, 0, 0), 0, QString()},
             {QStringLiteral("メンテナンス終了"), at(2024, 3, 5, 10, 3, 20), 0, QString()}});
  });
}

}  // namespace sample
