#include "db/internal.h"

#include <QRegularExpression>

#include <algorithm>

namespace db {

using detail::Connection;
using detail::ResetGuard;
using detail::TableMeta;

namespace detail {
namespace {

// Kinds of rows in the property table.
enum PropKind { kTableProp = 0, kFieldProp = 1, kIndexFlag = 2, kTableFlag = 3, kFieldFlag = 4 };

// One entry per declared type word; parseDeclared compares the upper-cased first word of a
// column's type against name and takes the first match.
struct TypeName {
  const char* name;
  FieldType type;
};

// Declared column types, ours first; the others come from tables made by SQL.
const TypeName kTypeNames[] = {
    {"BIT", FieldType::Boolean},       {"BYTE", FieldType::Byte},
    {"SHORT", FieldType::Integer},     {"LONG", FieldType::Long},
    {"CURRENCY", FieldType::Currency}, {"SINGLE", FieldType::Single},
    {"DOUBLE", FieldType::Double},     {"DATETIME", FieldType::Date},
    {"VARCHAR", FieldType::Text},      {"LONGTEXT", FieldType::Memo},
    {"BOOLEAN", FieldType::Boolean},   {"YESNO", FieldType::Boolean},
    {"TINYINT", FieldType::Byte},      {"SMALLINT", FieldType::Integer},
    {"INTEGER", FieldType::Long},      {"INT", FieldType::Long},
    {"COUNTER", FieldType::Long},      {"BIGINT", FieldType::Long},
    {"MONEY", FieldType::Currency},    {"REAL", FieldType::Double},
    {"FLOAT", FieldType::Double},      {"NUMERIC", FieldType::Double},
    {"DECIMAL", FieldType::Double},    {"DATE", FieldType::Date},
    {"TIMESTAMP", FieldType::Date},    {"TEXT", FieldType::Text},
    {"CHAR", FieldType::Text},         {"NVARCHAR", FieldType::Text},
    {"MEMO", FieldType::Memo},         {"CLOB", FieldType::Memo},
};

// Reads the leading word of a declared type and an optional "(n)": "varchar(40)" gives Text of
// size 40, "VARCHAR" gives Text of size 255, and "INTEGER" gives Long with fixedSize 4. The number
// is used only for Text, so "DECIMAL(10)" is a Double of size 8.
void parseDeclared(const QString& declared, FieldDef& f) {
  static const QRegularExpression re("^\\s*([A-Za-z]+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?");
  const auto m = re.match(declared);
  const QString base = m.captured(1).toUpper();
  // An unknown word, or a column declared with no type, where the pattern captures nothing, stays
  // Memo of size 0.
  f.type = FieldType::Memo;
  for (const TypeName& t : kTypeNames) {
    if (base == QLatin1String(t.name)) {
      f.type = t.type;
      break;
    }
  }
  f.size = f.type == FieldType::Text ? (m.captured(2).isEmpty() ? 255 : m.captured(2).toInt())
                                     : fixedSize(f.type);
}

// The old engine's default-value text from SQLite's: 'abc' becomes "abc".
QString defaultFromSql(const QString& d) {
  // Only a value quoted at both ends is converted, with doubled quotes undone: 'it''s' becomes
  // "it's". Numbers and expressions pass through unchanged.
  if (d.size() >= 2 && d.front() == '\'' && d.back() == '\'') {
    return '"' + d.mid(1, d.size() - 2).replace("''", "'") + '"';
  }
  return d;
}

// SQLite's default clause from the old engine's text; "" when it is an expression.
QString defaultToSql(const FieldDef& f) {
  // Examples: "abc" gives 'abc', "it's" gives 'it''s', 12.5 stays 12.5, True gives -1, and Date()
  // gives "", so createTableSql writes no DEFAULT clause.
  const QString d = f.defaultValue.trimmed();
  if (d.isEmpty()) return QString();
  if (d.size() >= 2 && (d.front() == '"' || d.front() == '\'') && d.back() == d.front()) {
    return '\'' + d.mid(1, d.size() - 2).replace('\'', "''") + '\'';
  }
  bool ok = false;
  d.toDouble(&ok);
  if (ok) return d;
  // True is -1, the same value toCell stores for a true Boolean.
  if (d.compare("True", Qt::CaseInsensitive) == 0) return "-1";
  if (d.compare("False", Qt::CaseInsensitive) == 0) return "0";
  return QString();
}

QString columnText(sqlite3_stmt* s, int col) {
  // The explicit byte count keeps embedded NULs; a Null column yields an empty string.
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                           sqlite3_column_bytes(s, col));
}

void bindText(sqlite3_stmt* s, int param, const QString& text) {
  const QByteArray b = text.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed when this
  // function returns.
  sqlite3_bind_text(s, param, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

// The code returned here is what writeProp stores in the type column; strings, byte arrays and
// Null all fall to Text.
int propertyType(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
      return static_cast<int>(FieldType::Boolean);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
      return static_cast<int>(FieldType::Long);
    case QMetaType::Double:
    case QMetaType::Float:
      return static_cast<int>(FieldType::Double);
    case QMetaType::QDate:
    case QMetaType::QDateTime:
      return static_cast<int>(FieldType::Date);
    default:
      return static_cast<int>(FieldType::Text);
  }
}

// Gives the field through which a property value is converted to and from its cell, for the stored
// type code.
FieldDef propertyField(int type) {
  FieldDef f;
  f.type = static_cast<FieldType>(type);
  f.size = 0;  // properties hold texts of any length
  // As Memo, toCell applies no character limit to the text.
  if (f.type == FieldType::Text) f.type = FieldType::Memo;
  return f;
}

// One property as read back, its value already converted for its stored type code.
struct PropRow {
  QString name;
  QVariant value;
};

// Returns the rows for one table, kind and item in insertion order. When the property table does
// not exist it returns an empty list and does not create the table.
std::vector<PropRow> readProps(Connection& c, const QString& table, int kind, const QString& item) {
  std::vector<PropRow> rows;
  if (!c.hasPropertyTable()) return rows;
  sqlite3_stmt* s = c.cached(
      "SELECT name, type, value FROM MSysVqmProperties WHERE tbl = ? AND kind = ? AND item = ?"
      " ORDER BY rowid");
  ResetGuard guard(s);
  bindText(s, 1, table);
  sqlite3_bind_int(s, 2, kind);
  bindText(s, 3, item);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    // The type column holds the FieldType code that writeProp stored with the value.
    const FieldDef f = propertyField(sqlite3_column_int(s, 1));
    QVariant v = columnValue(f.type, s, 2);
    if (f.type == FieldType::Memo && !isNull(v)) v = v.toString();
    rows.push_back({columnText(s, 0), v});
  }
  if (rc != SQLITE_DONE) c.fail(rc);
  return rows;
}

QVariant readFlag(Connection& c, const QString& table, int kind, const QString& item,
                  const QString& name) {
  // The name match ignores case; a missing flag gives Null, which callers test with isNull or turn
  // into false or 0.
  for (const PropRow& p : readProps(c, table, kind, item)) {
    if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p.value;
  }
  return QVariant();
}

void writeProp(Connection& c, const QString& table, int kind, const QString& item,
               const QString& name, const QVariant& value, int type) {
  // Unlike the read paths, a write first makes sure the property table exists.
  c.ensurePropertyTable();
  sqlite3_stmt* s = c.cached(
      "INSERT OR REPLACE INTO MSysVqmProperties (tbl, kind, item, name, type, value)"
      " VALUES (?, ?, ?, ?, ?, ?)");
  ResetGuard guard(s);
  bindText(s, 1, table);
  sqlite3_bind_int(s, 2, kind);
  bindText(s, 3, item);
  bindText(s, 4, name);
  sqlite3_bind_int(s, 5, type);
  const FieldDef f = propertyField(type);
  // Length is not checked, but toCell can still raise when the value does not convert: for
  // example, the text "abc" with a Long type code raises a type-conversion error.
  toCell(f, value, false).bind(s, 6);
  // The statement runs only after beginWrite.
  c.beginWrite();
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) c.writeFailed(rc);
}

// A negative kind deletes every property row of the table, as createTable and deleteTable need;
// otherwise only the named row of that kind and item is deleted.
int deleteProps(Connection& c, const QString& table, int kind, const QString& item,
                const QString& name) {
  if (!c.hasPropertyTable()) return 0;
  QString sql = "DELETE FROM MSysVqmProperties WHERE tbl = ?";
  if (kind >= 0) sql += " AND kind = ? AND item = ? AND name = ?";
  // The two SQL texts are different strings, so each form is cached on its own.
  sqlite3_stmt* s = c.cached(sql);
  ResetGuard guard(s);
  bindText(s, 1, table);
  if (kind >= 0) {
    sqlite3_bind_int(s, 2, kind);
    bindText(s, 3, item);
    bindText(s, 4, name);
  }
  c.beginWrite();
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) c.writeFailed(rc);
  // Returns the number of rows this statement deleted; with no property table, nothing runs and 0
  // is returned.
  return sqlite3_changes(c.h);
}

// Follows the same cases as defaultToSql but produces the field's Cell: "abc" gives a text cell, 5
// on a Text field gives the text "5", and True on a Boolean gives -1.
Cell literalDefault(const FieldDef& f) {
  const QString d = f.defaultValue.trimmed();
  if (d.isEmpty()) return {};
  if (d.size() >= 2 && (d.front() == '"' || d.front() == '\'') && d.back() == d.front()) {
    return toCell(f, d.mid(1, d.size() - 2));
  }
  bool ok = false;
  const double n = d.toDouble(&ok);
  if (ok) return toCell(f, n);
  if (d.compare("True", Qt::CaseInsensitive) == 0) return toCell(f, true);
  if (d.compare("False", Qt::CaseInsensitive) == 0) return toCell(f, false);
  // This also covers an empty default.
  return {};  // an expression the engine does not evaluate
}

}  // namespace

// An expression the engine does not evaluate (Date(), ...) gives Null, as does a literal that
// does not fit the field.
Cell defaultCell(const FieldDef& f) {
  // Only DbError becomes Null: for example, a default of 300 on a Byte field overflows in
  // wholeNumber. Any other exception still propagates.
  try {
    return literalDefault(f);
  } catch (const DbError&) {
    return {};
  }
}

// Doubles any embedded quote: a"b becomes "a""b". The result is UTF-8 so that it can be spliced
// into byte-string SQL.
QByteArray quoteIdent(const QString& name) {
  QString q = name;
  q.replace('"', "\"\"");
  return '"' + q.toUtf8() + '"';
}

// "Orders" and "Key00" give "Orders|Key00". SQLite index names are shared by the whole database,
// and loadMeta strips this prefix again.
QString indexSqlName(const QString& table, const QString& index) { return table + "|" + index; }

// Names the CHECK constraint that createTableSql adds for each primary or required index.
QString nullCheckName(const QString& index) { return "NotNull|" + index; }

// Writes the first kTypeNames spelling for each type, so parseDeclared reads the same type back. A
// Text field of size 0 is written as VARCHAR(255).
QString declaredType(const FieldDef& f) {
  switch (f.type) {
    case FieldType::Boolean:
      return "BIT";
    case FieldType::Byte:
      return "BYTE";
    case FieldType::Integer:
      return "SHORT";
    case FieldType::Long:
      return "LONG";
    case FieldType::Currency:
      return "CURRENCY";
    case FieldType::Single:
      return "SINGLE";
    case FieldType::Double:
      return "DOUBLE";
    case FieldType::Date:
      return "DATETIME";
    case FieldType::Text:
      return QStringLiteral("VARCHAR(%1)").arg(f.size > 0 ? f.size : 255);
    case FieldType::Memo:
      return "LONGTEXT";
  }
  // Reached only for a value outside the enum.
  return "LONGTEXT";
}

namespace {

// Inline and stopping at the first difference: every value a walk reads looks its field up,
// and names mostly differ early.
bool sameSpelling(QStringView a, QStringView b) {
  // An exact, case-sensitive comparison; findField falls back to a case-insensitive lookup when it
  // fails.
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Kept out of findField, so that its usual path needs no frame.
[[gnu::noinline]] int findFieldInAnyCase(const TableMeta& m, const QString& name) {
  // fieldPos is keyed by lower-cased names, filled in loadMeta; an absent name gives -1.
  return m.fieldPos.value(name.toLower(), -1);
}

}  // namespace

int TableMeta::findField(const QString& name, int from) const {
  // Callers spell names as they were created nearly always: avoid lower-casing on that path.
  // Names are unique, so the search may start anywhere.
  const int n = static_cast<int>(fields.size());
  // from is only a hint; a value outside 0..n-1 starts the search at field 0.
  int i = from >= 0 && from < n ? from : 0;
  // Visits each field once and wraps around: with n = 4 and from = 2 the order is 2, 3, 0, 1.
  for (int k = 0; k < n; ++k, i = i + 1 < n ? i + 1 : 0) {
    if (sameSpelling(fields[i].name, name)) return i;
  }
  return findFieldInAnyCase(*this, name);
}

// Case-insensitive linear search; the returned pointer is valid only while this TableMeta lives.
const IndexDef* TableMeta::findIndex(const QString& name) const {
  for (const IndexDef& i : indexes) {
    if (i.name.compare(name, Qt::CaseInsensitive) == 0) return &i;
  }
  return nullptr;
}

// Builds a new meta for the table's stored name; it is returned as const and not changed
// afterwards.
std::shared_ptr<const TableMeta> loadMeta(Connection& c, const QString& actual) {
  auto m = std::make_shared<TableMeta>();
  m->name = actual;
  m->quotedName = quoteIdent(actual);
  {
    sqlite3_stmt* s = c.cached(
        "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?) ORDER BY cid");
    ResetGuard guard(s);
    bindText(s, 1, actual);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      FieldDef f;
      f.name = columnText(s, 0);
      parseDeclared(columnText(s, 1), f);
      f.required = sqlite3_column_int(s, 2) != 0;
      // A NULL dflt_value means no default, and defaultValue stays "".
      if (sqlite3_column_type(s, 3) != SQLITE_NULL)
        f.defaultValue = defaultFromSql(columnText(s, 3));
      // fieldPos maps a lower-cased name to the field's position in fields.
      m->fieldPos.insert(f.name.toLower(), static_cast<int>(m->fields.size()));
      m->fields.push_back(f);
    }
    if (rc != SQLITE_DONE) c.fail(rc);
  }
  for (FieldDef& f : m->fields) {
    // writeDefinitionProps stores this flag only when it is false, so an absent flag leaves the
    // default of true.
    const QVariant azl = readFlag(c, actual, kFieldFlag, f.name, "AllowZeroLength");
    if (!isNull(azl)) f.allowZeroLength = azl.toBool();
  }
  // The index list is read in full before the per-index queries run.
  std::vector<std::pair<QString, bool>> sqlIndexes;
  {
    sqlite3_stmt* s = c.cached("SELECT name, \"unique\" FROM pragma_index_list(?) ORDER BY name");
    ResetGuard guard(s);
    bindText(s, 1, actual);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      sqlIndexes.emplace_back(columnText(s, 0), sqlite3_column_int(s, 1) != 0);
    }
    if (rc != SQLITE_DONE) c.fail(rc);
  }
  const QString prefix = actual + "|";
  for (const auto& [sqlName, unique] : sqlIndexes) {
    // SQLite makes these indexes itself for UNIQUE and PRIMARY KEY constraints; they are not
    // reported as IndexDefs.
    if (sqlName.startsWith("sqlite_autoindex_")) continue;
    IndexDef idx;
    // "Orders|Key00" on table Orders gives "Key00", with the prefix matched in any case; an index
    // made by plain SQL keeps its name.
    idx.name =
        sqlName.startsWith(prefix, Qt::CaseInsensitive) ? sqlName.mid(prefix.size()) : sqlName;
    idx.unique = unique;
    sqlite3_stmt* s = c.cached("SELECT name FROM pragma_index_info(?) ORDER BY seqno");
    ResetGuard guard(s);
    bindText(s, 1, sqlName);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) idx.fields << columnText(s, 0);
    if (rc != SQLITE_DONE) c.fail(rc);
    // Names are compared exactly here, in the spellings that writeDefinitionProps writes.
    for (const PropRow& p : readProps(c, actual, kIndexFlag, idx.name)) {
      if (p.name == "Primary") idx.primary = p.value.toBool();
      if (p.name == "Required") idx.required = p.value.toBool();
      if (p.name == "IgnoreNulls") idx.ignoreNulls = p.value.toBool();
    }
    m->indexes.push_back(idx);
  }
  std::stable_sort(m->indexes.begin(), m->indexes.end(), [](const IndexDef& a, const IndexDef& b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  });
  // Collects the positions of fields used by primary or required indexes, each only once. With ID
  // at 0 and Name at 2, Key00 primary on ID and Key01 required on ID, Name give [0, 2]. Unknown
  // names are skipped.
  for (const IndexDef& idx : m->indexes) {
    if (!idx.primary && !idx.required) continue;
    for (const QString& f : idx.fields) {
      const int pos = m->findField(f);
      if (pos >= 0 &&
          std::find(m->keyFields.begin(), m->keyFields.end(), pos) == m->keyFields.end())
        m->keyFields.push_back(pos);
    }
  }
  QByteArray columns;
  QByteArray marks;
  for (const FieldDef& f : m->fields) {
    // defaults has one entry per field, in field order.
    m->defaults.push_back(defaultCell(f));
    columns += (columns.isEmpty() ? "" : ",") + quoteIdent(f.name);
    marks += marks.isEmpty() ? "?" : ",?";
  }
  // Fields A and B on table T give INSERT INTO "T" (rowid,"A","B") VALUES (?,?,?); the rowid
  // parameter comes first.
  m->insertSql = QString::fromUtf8("INSERT INTO " + m->quotedName + " (rowid," + columns +
                                   ") VALUES (?," + marks + ")");
  // ifnull makes an empty table report 0.
  m->maxRowidSql = QString::fromUtf8("SELECT ifnull(max(rowid), 0) FROM " + m->quotedName);
  return m;
}

}  // namespace detail

namespace {

using namespace detail;

// The MSys prefix also covers the property table itself.
bool isSystemName(const QString& name) {
  return name.startsWith("MSys", Qt::CaseInsensitive) ||
         name.startsWith("sqlite_", Qt::CaseInsensitive);
}

// Raises item-not-found when c.meta finds no table of that name.
std::shared_ptr<const TableMeta> requireTable(Connection& c, const QString& table) {
  auto m = c.meta(table);
  if (!m) raise(kErrItemNotFound, table);
  return m;
}

// The property's kind and item: the table itself, or one of its fields.
std::pair<int, QString> propertyTarget(Connection& c, const QString& table, const QString& field,
                                       QString& actualTable) {
  auto m = requireTable(c, table);
  actualTable = m->name;
  if (field.isEmpty()) return {kTableProp, QString()};
  const int pos = m->findField(field);
  if (pos < 0) raise(kErrItemNotFound, field);
  return {kFieldProp, m->fields[pos].name};
}

// The match ignores case. out receives the stored row, including the name's stored spelling, which
// setProperty and deleteProperty use to address that row.
bool findProp(Connection& c, const QString& table, int kind, const QString& item,
              const QString& name, PropRow* out) {
  for (PropRow& p : readProps(c, table, kind, item)) {
    if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
      if (out) *out = p;
      return true;
    }
  }
  return false;
}

}  // namespace

QStringList Database::tableNames() const {
  Connection& c = *live().conn;
  QStringList names;
  // This lists every table, including the property table and SQLite's internal tables; names are
  // then sorted ignoring case.
  sqlite3_stmt* s = c.cached("SELECT name FROM sqlite_master WHERE type = 'table'");
  ResetGuard guard(s);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) names << columnText(s, 0);
  if (rc != SQLITE_DONE) c.fail(rc);
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return names;
}

bool Database::hasTable(const QString& table) const {
  // actualTableName gives "" for a table that does not exist.
  return !live().conn->actualTableName(table).isEmpty();
}

qint64 Database::tableAttributes(const QString& table) const {
  Connection& c = *live().conn;
  const QString actual = c.actualTableName(table);
  if (actual.isEmpty()) raise(kErrItemNotFound, table);
  // Only the hidden bit is ever stored, so an absent flag gives Null and 0 here. A table whose
  // name isSystemName accepts gets kAttrSystem added without any stored flag.
  qint64 attrs = readFlag(c, actual, kTableFlag, QString(), "Attributes").toLongLong();
  if (isSystemName(actual)) attrs |= kAttrSystem;
  return attrs;
}

// The meta already reflects the stored flags; this adds the user properties of the table and of
// each field, which the meta does not carry.
TableDef Database::tableDef(const QString& table) const {
  Connection& c = *live().conn;
  auto m = requireTable(c, table);
  TableDef def;
  def.name = m->name;
  def.attributes = tableAttributes(m->name);
  def.fields = m->fields;
  def.indexes = m->indexes;
  for (const PropRow& p : readProps(c, m->name, kTableProp, QString())) {
    def.properties.push_back({p.name, p.value});
  }
  for (FieldDef& f : def.fields) {
    for (const PropRow& p : readProps(c, m->name, kFieldProp, f.name)) {
      f.properties.push_back({p.name, p.value});
    }
  }
  return def;
}

namespace {

// Table definition changes are all or nothing: a failed index leaves no half-made table.
template <typename Work>
void allOrNothing(Connection& c, Work work) {
  // Cursors are released and the write begun before the savepoint is opened.
  c.releaseCursors();
  c.beginWrite();
  c.execWrite("SAVEPOINT vqm_definition");
  try {
    work();
    c.execWrite("RELEASE vqm_definition");
  } catch (...) {
    // The rollback runs only while a transaction is still open, since the savepoint no longer
    // exists once SQLite has ended the transaction. Errors from both cleanup statements are
    // ignored.
    if (!sqlite3_get_autocommit(c.h)) {
      sqlite3_exec(c.h, "ROLLBACK TO vqm_definition", nullptr, nullptr, nullptr);
      sqlite3_exec(c.h, "RELEASE vqm_definition", nullptr, nullptr, nullptr);
    }
    // schemaChanged runs on both paths; afterWrite runs only on success.
    c.schemaChanged();
    throw;
  }
  c.schemaChanged();
  c.afterWrite();
}

// Every index needs at least one field, and each field name must match a defined field ignoring
// case. This runs before any SQL, so a failure changes nothing.
void checkIndexFields(const TableDef& def) {
  for (const IndexDef& idx : def.indexes) {
    if (idx.fields.isEmpty()) raise(kErrItemNotFound, idx.name);
    for (const QString& name : idx.fields) {
      const bool known = std::any_of(def.fields.begin(), def.fields.end(), [&](const FieldDef& f) {
        return f.name.compare(name, Qt::CaseInsensitive) == 0;
      });
      if (!known) raise(kErrItemNotFound, name);
    }
  }
}

// A required Text field Name of size 40 with default "x" gives "Name" VARCHAR(40) NOT NULL DEFAULT
// 'x' COLLATE NOCASE. Text and Memo compare without regard to case.
QByteArray createTableSql(const TableDef& def) {
  QByteArray sql = "CREATE TABLE " + quoteIdent(def.name) + " (";
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& f = def.fields[i];
    if (i) sql += ", ";
    sql += quoteIdent(f.name) + " " + declaredType(f).toUtf8();
    if (f.required) sql += " NOT NULL";
    const QString dflt = defaultToSql(f);
    if (!dflt.isEmpty()) sql += " DEFAULT " + dflt.toUtf8();
    if (f.type == FieldType::Text || f.type == FieldType::Memo) sql += " COLLATE NOCASE";
  }
  // SQL must keep Null out of these indexes as the recordsets do.
  for (const IndexDef& idx : def.indexes) {
    if (!idx.primary && !idx.required) continue;
    QByteArrayList notNull;
    // Key00 on A and B gives CONSTRAINT "NotNull|Key00" CHECK ("A" IS NOT NULL AND "B" IS NOT
    // NULL).
    for (const QString& f : idx.fields) notNull << quoteIdent(f) + " IS NOT NULL";
    sql += ", CONSTRAINT " + quoteIdent(nullCheckName(idx.name)) + " CHECK (" +
           notNull.join(" AND ") + ")";
  }
  return sql + ")";
}

QByteArray createIndexSql(const QString& table, const IndexDef& idx) {
  // A primary index is always made unique.
  QByteArray sql = (idx.unique || idx.primary) ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
  sql += quoteIdent(indexSqlName(table, idx.name)) + " ON " + quoteIdent(table) + " (";
  for (int i = 0; i < idx.fields.size(); ++i) {
    if (i) sql += ", ";
    sql += quoteIdent(idx.fields[i]);
  }
  return sql + ")";
}

// Stores only flags that differ from their defaults: true index flags, the hidden bit and a false
// AllowZeroLength. Attribute bits other than hidden are not kept. User properties are typed from
// their values.
void writeDefinitionProps(Connection& c, const TableDef& def) {
  const int boolType = static_cast<int>(FieldType::Boolean);
  for (const IndexDef& idx : def.indexes) {
    if (idx.primary) writeProp(c, def.name, kIndexFlag, idx.name, "Primary", true, boolType);
    if (idx.required) writeProp(c, def.name, kIndexFlag, idx.name, "Required", true, boolType);
    if (idx.ignoreNulls) {
      writeProp(c, def.name, kIndexFlag, idx.name, "IgnoreNulls", true, boolType);
    }
  }
  if (def.attributes & kAttrHidden) {
    writeProp(c, def.name, kTableFlag, QString(), "Attributes", def.attributes & kAttrHidden,
              static_cast<int>(FieldType::Long));
  }
  for (const Property& p : def.properties) {
    writeProp(c, def.name, kTableProp, QString(), p.name, p.value, propertyType(p.value));
  }
  for (const FieldDef& f : def.fields) {
    if (!f.allowZeroLength) {
      writeProp(c, def.name, kFieldFlag, f.name, "AllowZeroLength", false, boolType);
    }
    for (const Property& p : f.properties) {
      writeProp(c, def.name, kFieldProp, f.name, p.name, p.value, propertyType(p.value));
    }
  }
}

}  // namespace

void Database::createTable(const TableDef& def) {
  DatabaseImpl& d = live();
  // Every check runs before allOrNothing. A definition with no fields is reported as an SQL syntax
  // error.
  if (d.readOnly) raise(kErrReadOnly);
  Connection& c = *d.conn;
  if (!c.actualTableName(def.name).isEmpty()) raise(kErrTableExists, def.name);
  if (def.fields.empty()) raise(kErrSqlSyntax, def.name);
  checkIndexFields(def);
  allOrNothing(c, [&] {
    c.execWrite(createTableSql(def).constData());
    // A name reused after a drop by other means must not inherit old properties.
    deleteProps(c, def.name, -1, QString(), QString());
    // Indexes are made after the table and the removal of stale properties, and before the new
    // properties are written.
    for (const IndexDef& idx : def.indexes) c.execWrite(createIndexSql(def.name, idx).constData());
    writeDefinitionProps(c, def);
  });
}

void Database::deleteTable(const QString& table) {
  DatabaseImpl& d = live();
  if (d.readOnly) raise(kErrReadOnly);
  Connection& c = *d.conn;
  const QString actual = c.actualTableName(table);
  if (actual.isEmpty()) raise(kErrItemNotFound, table);
  allOrNothing(c, [&] {
    // The table's indexes go with it, and its property rows are deleted in the same savepoint.
    c.execWrite(("DROP TABLE " + quoteIdent(actual)).constData());
    deleteProps(c, actual, -1, QString(), QString());
  });
}

QVariant Database::property(const QString& table, const QString& field, const QString& name) const {
  Connection& c = *live().conn;
  QString actual;
  const auto [kind, item] = propertyTarget(c, table, field, actual);
  PropRow p;
  // An unknown table or field raises item-not-found inside propertyTarget; an unknown name raises
  // property-not-found.
  if (!findProp(c, actual, kind, item, name, &p)) raise(kErrPropertyNotFound, name);
  return p.value;
}

bool Database::hasProperty(const QString& table, const QString& field, const QString& name) const {
  Connection& c = *live().conn;
  QString actual;
  const auto [kind, item] = propertyTarget(c, table, field, actual);
  return findProp(c, actual, kind, item, name, nullptr);
}

void Database::createProperty(const QString& table, const QString& field, const QString& name,
                              const QVariant& value) {
  DatabaseImpl& d = live();
  if (d.readOnly) raise(kErrReadOnly);
  Connection& c = *d.conn;
  QString actual;
  const auto [kind, item] = propertyTarget(c, table, field, actual);
  // Names are compared ignoring case, so "Desc" and "DESC" count as the same property.
  if (findProp(c, actual, kind, item, name, nullptr)) raise(kErrAlreadyExists, name);
  writeProp(c, actual, kind, item, name, value, propertyType(value));
  c.afterWrite();
}

void Database::setProperty(const QString& table, const QString& field, const QString& name,
                           const QVariant& value) {
  DatabaseImpl& d = live();
  if (d.readOnly) raise(kErrReadOnly);
  Connection& c = *d.conn;
  QString actual;
  const auto [kind, item] = propertyTarget(c, table, field, actual);
  PropRow existing;
  if (!findProp(c, actual, kind, item, name, &existing)) raise(kErrPropertyNotFound, name);
  // The property keeps the type it was created with.
  writeProp(c, actual, kind, item, existing.name, value, propertyType(existing.value));
  c.afterWrite();
}

void Database::deleteProperty(const QString& table, const QString& field, const QString& name) {
  DatabaseImpl& d = live();
  if (d.readOnly) raise(kErrReadOnly);
  Connection& c = *d.conn;
  QString actual;
  const auto [kind, item] = propertyTarget(c, table, field, actual);
  PropRow existing;
  // An unknown name raises item-not-found here, where property and setProperty raise
  // property-not-found.
  if (!findProp(c, actual, kind, item, name, &existing)) raise(kErrItemNotFound, name);
  deleteProps(c, actual, kind, item, existing.name);
  c.afterWrite();
}

}  // namespace db
