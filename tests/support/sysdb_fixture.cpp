#include "support/sysdb_fixture.h"

#include "support/db_fixture.h"

#include "settings/file.h"
#include "text/cp932.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace vqmtest {

using db::FieldType;
using dbtest::field;
using dbtest::index;
using dbtest::table;

QString testPassword(const QString& key) { return QStringLiteral("pw") + key; }

void writePasswords(const QString& appPath, const std::vector<QString>& left_out) {
  settings::Section passwords{QStringLiteral("Passwords"), {}};
  for (const char* key : {"A", "B", "C", "D", "E", "L", "S", "N", "W", "W.sibling"}) {
    const QString k = QLatin1String(key);
    if (std::find(left_out.begin(), left_out.end(), k) != left_out.end()) continue;
    passwords.entries.emplace_back(k, testPassword(k));
  }
  QFile file(appPath + QStringLiteral("/passwords.conf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  file.write(settings::serialize({passwords}).toUtf8());
}

void createDatabase(const QString& path, const QString& password,
                    const std::vector<db::TableDef>& tables) {
  db::Workspace ws;
  db::Database d = ws.createDatabase(path, password);
  for (const db::TableDef& t : tables) d.createTable(t);
  ws.close();
}

void createSysDb(const QString& path, const QString& password, bool withLock) {
  std::vector<db::TableDef> tables;
  if (withLock) {
    tables.push_back(table("lock",
                           {field("A000", FieldType::Text, 50), field("A001", FieldType::Text, 50),
                            field("A002", FieldType::Text, 50), field("A003", FieldType::Text, 50),
                            field("M010", FieldType::Memo)},
                           {index("Key00", {"A000", "A001", "A002", "A003"}, true)}));
  }
  tables.push_back(table("S000",
                         {field("A000", FieldType::Text, 50), field("A010", FieldType::Text, 50),
                          field("A011", FieldType::Text, 255), field("A012", FieldType::Text, 50),
                          field("I011", FieldType::Integer)},
                         {index("Key00", {"A000"}, true), index("Key02", {"A011", "A012"})}));
  tables.push_back(table("S100", {field("A000", FieldType::Text, 50)}, {index("Key00", {"A000"})}));
  createDatabase(path, password, tables);
}

db::TableDef logTableDef() {
  return table("T000",
               {field("L000", FieldType::Long), field("L001", FieldType::Long),
                field("I000", FieldType::Integer), field("I001", FieldType::Integer),
                field("D000", FieldType::Text, 19), field("A010", FieldType::Text, 255),
                field("A011", FieldType::Text, 255), field("A012", FieldType::Text, 255),
                field("M010", FieldType::Memo), field("M011", FieldType::Memo)},
               {index("Key00", {"L000", "L001"}, true), index("Key01", {"D000"})});
}

void createLogDb(const QString& path, const QString& password) {
  createDatabase(path, password, {logTableDef()});
}

QStringList readLogLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QStringList lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    const qsizetype end = bytes.indexOf("\r\n", start);
    if (end < 0) {
      lines << text::fromCp932(bytes.mid(start)) + QStringLiteral("<no CRLF>");
      break;
    }
    lines << text::fromCp932(bytes.mid(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace vqmtest
