/*
 * Reads every .mdb file in the data folder with the installation's passwords and writes each
 * non-system table as tab-separated lines: one Description line marked "#", then one line per row
 * with the primary-key values and the other values each joined by "|". dataChanges parses two such
 * dumps back into per-table maps keyed by file and table. It then counts the keys added, changed
 * and removed and compares the Descriptions, taking each table's update number from the first four
 * characters of its Description.
 */
#include "sample/datadump.h"

#include "sample/files.h"

#include "db/db.h"

#include <QDir>

#include <map>

namespace sample {
namespace {

const QChar kTab = QLatin1Char('\t');
const QString kDescription = QStringLiteral("#");

QString valueText(const QVariant& v) {
  // Null shows as "-". A date-time at midnight shows only its day, e.g. 2024-04-01; any other time
  // adds HH:mm:ss.
  if (db::isNull(v)) return QStringLiteral("-");
  if (v.typeId() == QMetaType::QDateTime) {
    const QDateTime t = v.toDateTime();
    return t.time() == QTime(0, 0) ? t.date().toString(Qt::ISODate)
                                   : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  QString s = v.toString();
  // Tabs and newlines become spaces, because tablesOf splits each line on tabs and each dump entry
  // is one line.
  s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s;
}

const db::IndexDef* primaryIndex(const db::TableDef& def) {
  for (const db::IndexDef& i : def.indexes) {
    if (i.primary) return &i;
  }
  return nullptr;
}

void dumpTable(db::Database& d, const QString& file, const QString& table, QStringList& out) {
  const db::TableDef def = d.tableDef(table);
  const QString head = file + kTab + table + kTab;
  out << head + kDescription + kTab +
             d.property(table, QString(), QStringLiteral("Description")).toString();
  const db::IndexDef* primary = primaryIndex(def);
  const QStringList key = primary ? primary->fields : QStringList();
  db::Recordset rs = d.openRecordset(table);
  // With the primary index set, rows come in key order. A table with no primary index keeps the
  // recordset's own order and has an empty key part.
  if (primary) rs.setIndex(primary->name);
  // An empty table still leaves its Description line, so its update number can be compared.
  if (rs.recordCount() == 0) return;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList keyValues;
    QStringList others;
    // Each field goes to the key part or to the rest by whether the primary key names it, keeping
    // the table definition's field order.
    for (const db::FieldDef& f : def.fields) {
      (key.contains(f.name) ? keyValues : others) << valueText(rs.value(f.name));
    }
    out << head + keyValues.join(QLatin1Char('|')) + kTab + others.join(QLatin1Char('|'));
  }
}

// Opens the file with the first of the installation's passwords that fits.
QStringList dumpFile(const QString& path, const QString& name, const Passwords& passwords) {
  QString failure;
  // Only a wrong-password error moves on to the next letter; any other error ends the loop at
  // once.
  for (const char* letter : {"B", "C", "A", "D", "E", "L", "S"}) {
    db::Workspace ws;
    try {
      db::Database d =
          ws.openDatabase(path, false, true, passwordOf(passwords, QLatin1String(letter)));
      QStringList out;
      for (const QString& table : d.tableNames()) {
        if ((d.tableAttributes(table) & db::kAttrSystem) == 0) dumpTable(d, name, table, out);
      }
      ws.close();
      return out;
    } catch (const db::DbError& e) {
      failure = e.description();
      if (e.number() != db::kErrWrongPassword) break;
    }
  }
  // Reached when every letter failed or another error broke off; failure holds the last error's
  // description.
  return {name + kTab + QStringLiteral("!") + kTab + failure};
}

// The rows of one table of a dump by key, and its Description.
struct Table {
  QString description;
  std::map<QString, QString> rows;
};

std::map<QString, Table> tablesOf(const QStringList& dump) {
  std::map<QString, Table> tables;
  for (const QString& line : dump) {
    const QStringList f = line.split(kTab);
    // The "!" line of a file that could not be opened has only three fields and is skipped, so
    // such a file contributes no tables.
    if (f.size() < 4) continue;
    // Tables are keyed by file and table joined by a tab; a later row with the same key replaces
    // an earlier one.
    Table& t = tables[f[0] + kTab + f[1]];
    if (f[2] == kDescription) {
      t.description = f[3];
    } else {
      t.rows[f[2]] = f[3];
    }
  }
  return tables;
}

QString changeLine(const QString& name, const Table& before, const Table& after) {
  int added = 0;
  int changed = 0;
  int removed = 0;
  for (const auto& [key, values] : after.rows) {
    const auto was = before.rows.find(key);
    if (was == before.rows.end()) {
      ++added;
    } else if (was->second != values) {
      ++changed;
    }
  }
  for (const auto& [key, values] : before.rows) {
    if (after.rows.find(key) == after.rows.end()) ++removed;
  }
  // An empty string means the table did not change; dataChanges drops it for tables present after.
  if (added + changed + removed == 0 && before.description == after.description) return {};
  QString line = name;
  line.replace(kTab, QLatin1Char(' '));
  const auto number = [](const Table& t) {
    // A Description beginning "0013" gives "0013"; a table with no Description, such as a missing
    // one, gives "----".
    return t.description.isEmpty() ? QStringLiteral("----") : t.description.left(4);
  };
  return line + QStringLiteral(": 更新番号 %1 -> %2, 追加 %3, 変更 %4, 削除 %5")
                    .arg(number(before), number(after))
                    .arg(added)
                    .arg(changed)
                    .arg(removed);
}

}  // namespace

QStringList dataDump(const Layout& layout) {
  const Passwords passwords = readPasswords(layout.passwordsFile());
  const QDir data(layout.dataDir);
  QStringList out;
  for (const QString& file : data.entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name)) {
    out << dumpFile(data.filePath(file), file, passwords);
  }
  return out;
}

QStringList dataChanges(const QStringList& before, const QStringList& after) {
  const std::map<QString, Table> was = tablesOf(before);
  const std::map<QString, Table> is = tablesOf(after);
  QStringList out;
  for (const auto& [name, table] : is) {
    const auto old = was.find(name);
    // A table that only the later dump has is compared with an empty Table, so all its rows count
    // as added.
    const QString line = changeLine(name, old == was.end() ? Table{} : old->second, table);
    if (!line.isEmpty()) out << line;
  }
  for (const auto& [name, table] : was) {
    // A table gone from the later dump counts all of its rows as removed.
    if (is.find(name) == is.end()) out << changeLine(name, table, Table{});
  }
  return out;
}

}  // namespace sample
