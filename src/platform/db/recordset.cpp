#include "db/internal.h"

#include <algorithm>

namespace db {

using detail::Cell;
using detail::Phase;
using detail::RecordsetImpl;
using detail::ResetGuard;

namespace detail {

bool streamCurrent(const RecordsetImpl& r) {
  return r.stream.stmt && r.stream.tableGeneration == r.state->generation &&
         r.stream.globalGeneration == r.conn->globalGeneration;
}

bool rowCacheCurrent(const RecordsetImpl& r) {
  return r.rowCached && r.rowTableGeneration == r.state->generation &&
         r.rowGlobalGeneration == r.conn->globalGeneration;
}

// A field of the edit buffer: set, or the stored value as the edit found the row, copied in
// when first needed. Without `load` a stored text is not copied, for a look at once.
Cell editCell(RecordsetImpl& r, size_t pos, bool load = true) {
  if (r.mode != EditMode::Edit || r.dirty[pos] || r.loaded[pos]) return r.buffer[pos];
  const int column = r.editFromStream ? r.columnOf(static_cast<int>(pos)) : 0;
  if (!load) return column > 0 ? Cell::viewOfColumn(r.stream.stmt, column) : r.row[pos];
  r.buffer[pos] = column > 0 ? Cell::fromColumn(r.stream.stmt, column) : r.row[pos];
  r.loaded[pos] = true;
  return r.buffer[pos];
}

void RecordsetImpl::takeKey(const std::vector<Cell>* streamRow) {
  if (!keyPending || !stream.stmt) return;
  keyPending = false;
  key.resize(orderCols.size());
  for (size_t i = 0; i < orderCols.size(); ++i) {
    const int pos = orderCols[i];
    if (pos < 0) {
      key[i] = Cell{Cell::Int, rowid, 0, {}};
    } else if (streamRow) {
      key[i].copyFrom((*streamRow)[pos]);
    } else {
      key[i].setFromColumn(stream.stmt, columnOf(pos));
    }
  }
}

void RecordsetImpl::release() {
  if (stream.stmt) {
    takeKey();
    // The edit's fields that are still to be read from the statement.
    if (mode == EditMode::Edit && editFromStream) {
      for (size_t i = 0; i < buffer.size(); ++i) editCell(*this, i);
    }
    sqlite3_reset(stream.stmt);
    stream.stmt = nullptr;
  }
  stream.phases.clear();
  onStreamRow = false;
  editFromStream = false;
}

void RecordsetImpl::dropStatements() {
  stmts.clear();
  otherIndexStmts.clear();
}

void RecordsetImpl::closeNow() {
  if (!open) return;
  release();
  dropStatements();
  insertStmt = nullptr;
  updateStmts.clear();
  open = false;
  mode = EditMode::None;
  // Let go of the file, so that closing its database can close it.
  conn.reset();
  db.reset();
}

}  // namespace detail

namespace {

using detail::editCell;
using detail::rowCacheCurrent;
using detail::streamCurrent;

QByteArray orderColumn(const RecordsetImpl& r, int i) {
  const int pos = r.orderCols[i];
  return pos < 0 ? QByteArray("rowid") : detail::quoteIdent(r.meta->fields[pos].name);
}

// A forward walk from a bound without Null passes it in one step: the rows after it in index
// order are those whose order columns, as a row value, are greater. With a Null in the bound,
// or backwards (where Null comes last), the walk passes the bound's values one at a time.
bool passesAsRowValue(const std::vector<Cell>& bound, bool forward) {
  return forward && !bound.empty() && std::none_of(bound.begin(), bound.end(), [](const Cell& c) {
           return c.kind == Cell::Null;
         });
}

// With rowValue, a Greater phase on prefix p selects the rows whose first p + 1 order columns
// are greater than the bound's, as a row value: the phases on the shorter prefixes with it.
QString phaseSql(const RecordsetImpl& r, bool forward, bool narrow, const Phase& p, bool rowValue) {
  QByteArray sql = "SELECT rowid";
  for (size_t i = 0; i < r.meta->fields.size(); ++i) {
    if (!narrow || r.walkColumns[i] > 0) sql += "," + detail::quoteIdent(r.meta->fields[i].name);
  }
  sql += " FROM " + r.meta->quotedName;
  QByteArrayList where;
  if (rowValue && p.prefix > 0) {
    QByteArrayList columns;
    QByteArrayList params;
    for (int i = 0; i <= p.prefix; ++i) {
      columns << orderColumn(r, i);
      params << "?";
    }
    where << "(" + columns.join(",") + ") > (" + params.join(",") + ")";
  } else {
    for (int i = 0; i < p.prefix; ++i) where << orderColumn(r, i) + " IS ?";
  }
  if ((!rowValue || p.prefix == 0) && p.op != Phase::All && p.op != Phase::Equal) {
    const QByteArray col = orderColumn(r, p.prefix);
    switch (p.op) {
      case Phase::Greater:
        where << col + " > ?";
        break;
      case Phase::Less:
        where << col + " < ?";
        break;
      case Phase::NotNull:
        where << col + " IS NOT NULL";
        break;
      case Phase::IsNull:
        where << col + " IS NULL";
        break;
      default:
        break;
    }
  }
  if (!where.isEmpty()) sql += " WHERE " + where.join(" AND ");
  sql += " ORDER BY ";
  for (size_t i = 0; i < r.orderCols.size(); ++i) {
    if (i) sql += ",";
    sql += orderColumn(r, static_cast<int>(i));
    if (!forward) sql += " DESC";
  }
  return QString::fromUtf8(sql);
}

constexpr int kNarrowStatement = 2;
constexpr int kRowValueStatement = 4;

sqlite3_stmt* phaseStatement(RecordsetImpl& r, bool forward, bool narrow, const Phase& p) {
  const bool rowValue = p.op == Phase::Greater && passesAsRowValue(r.stream.bound, forward);
  const int key = (p.op << 18) | (p.prefix << 3) | (rowValue ? kRowValueStatement : 0) |
                  (narrow ? kNarrowStatement : 0) | (forward ? 1 : 0);
  auto it = r.stmts.find(key);
  if (it == r.stmts.end()) {
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = phaseSql(r, forward, narrow, p, rowValue).toUtf8();
    const int rc = sqlite3_prepare_v2(r.conn->h, sql.constData(), -1, &s, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(s);
      r.conn->fail(rc);
    }
    it = r.stmts.emplace(key, detail::Stmt(s)).first;
  }
  return it->second.get();
}

// The phases of a walk from a bound: with `inclusive`, rows equal to the bound on all its
// values come first; then rows that pass it on its last value, then on the one before, ...
// Laid out in `phases`, whose room is kept from one walk to the next.
void phasesFrom(std::vector<Phase>& phases, const std::vector<Cell>& bound, bool forward,
                bool inclusive, bool lastIsRowid) {
  phases.clear();
  const int m = static_cast<int>(bound.size());
  if (m == 0) {
    phases.push_back({Phase::All, 0});
    return;
  }
  if (inclusive) phases.push_back({Phase::Equal, m});
  if (passesAsRowValue(bound, forward)) {
    phases.push_back({Phase::Greater, m - 1});
    return;
  }
  for (int i = m; i >= 1; --i) {
    const bool null = bound[i - 1].kind == Cell::Null;
    if (forward) {
      phases.push_back({null ? Phase::NotNull : Phase::Greater, i - 1});
    } else if (!null) {
      phases.push_back({Phase::Less, i - 1});
      if (!(lastIsRowid && i == m)) phases.push_back({Phase::IsNull, i - 1});
    }
  }
}

// Lays the moves' statements out anew for the fields now read; their old statements go.
void layOutWalkColumns(RecordsetImpl& r) {
  r.walkColumns.assign(r.wanted.size(), 0);
  int column = 1;
  for (size_t i = 0; i < r.wanted.size(); ++i) {
    if (r.wanted[i]) r.walkColumns[i] = column++;
  }
  const auto narrow = [](const auto& s) { return (s.first & kNarrowStatement) != 0; };
  std::erase_if(r.stmts, narrow);
  for (auto& [index, stmts] : r.otherIndexStmts) std::erase_if(stmts, narrow);
  r.walkColumnsStale = false;
}

// A stream that is narrow selects only the fields read so far: for moves, where the row is read
// from the statement as it stands. Seeks and moves to the ends keep the whole row (settle).
void startStream(RecordsetImpl& r, bool forward, std::vector<Cell> bound, bool inclusive,
                 bool lastIsRowid, bool narrow = false) {
  r.release();
  if (narrow && r.walkColumnsStale) layOutWalkColumns(r);
  r.stream.narrow = narrow;
  r.stream.forward = forward;
  phasesFrom(r.stream.phases, bound, forward, inclusive, lastIsRowid);
  r.stream.bound = std::move(bound);
  r.stream.phase = 0;
  r.stream.tableGeneration = r.state->generation;
  r.stream.globalGeneration = r.conn->globalGeneration;
}

// Steps the stream to its next row; false when every phase is done.
bool stepStream(RecordsetImpl& r) {
  auto& st = r.stream;
  while (st.phase < st.phases.size()) {
    const Phase& p = st.phases[st.phase];
    if (!st.stmt) {
      st.stmt = phaseStatement(r, st.forward, st.narrow, p);
      int param = 1;
      for (int i = 0; i < p.prefix; ++i) st.bound[i].bind(st.stmt, param++);
      if (p.op == Phase::Greater || p.op == Phase::Less) st.bound[p.prefix].bind(st.stmt, param);
    }
    const int rc = sqlite3_step(st.stmt);
    if (rc == SQLITE_ROW) return true;
    sqlite3_reset(st.stmt);
    sqlite3_clear_bindings(st.stmt);
    st.stmt = nullptr;
    if (rc != SQLITE_DONE) {
      // The row the walk stood on is gone with the statement: no current row to go on from.
      r.keyPending = false;
      r.hasRow = r.onStreamRow = false;
      r.eof = true;
      r.conn->fail(rc);
    }
    ++st.phase;
  }
  return false;
}

void takeStreamRow(RecordsetImpl& r) {
  r.rowid = sqlite3_column_int64(r.stream.stmt, 0);
  r.state->highWater = std::max(r.state->highWater, r.rowid);
  r.keyPending = true;
  r.hasRow = true;
  r.deleted = false;
  r.eof = r.bof = false;
  r.onStreamRow = true;
  r.rowCached = false;
}

// Keeps the row and lets go of the statement: a recordset that was only opened or sought
// holds no read lock that would keep other programs from writing the file. Walking streams
// again from here. The stream selects every field.
void settle(RecordsetImpl& r) {
  if (!r.onStreamRow || !r.stream.stmt) return;
  r.row.resize(r.meta->fields.size());
  for (size_t i = 0; i < r.meta->fields.size(); ++i) {
    r.row[i].setFromColumn(r.stream.stmt, static_cast<int>(i) + 1);
  }
  r.rowCached = true;
  r.rowTableGeneration = r.state->generation;
  r.rowGlobalGeneration = r.conn->globalGeneration;
  r.takeKey(&r.row);
  r.release();
}

void leaveRow(RecordsetImpl& r, bool atEof) {
  r.release();
  r.keyPending = false;
  r.hasRow = false;
  r.deleted = false;
  r.eof = atEof;
  r.bof = !atEof;
}

void dropPendingEdit(RecordsetImpl& r) { r.mode = EditMode::None; }

// Moves along the stream, or starts one from the current row when the stream is stale.
void moveOn(RecordsetImpl& r, bool forward) {
  dropPendingEdit(r);
  if (!(streamCurrent(r) && r.stream.forward == forward && (r.onStreamRow || r.deleted) &&
        !r.walkColumnsStale)) {
    r.takeKey();
    std::vector<Cell> bound = r.key;
    startStream(r, forward, std::move(bound), false, true, true);
  }
  if (stepStream(r)) {
    takeStreamRow(r);
  } else {
    leaveRow(r, forward);
  }
}

void moveToEnd(RecordsetImpl& r, bool first) {
  dropPendingEdit(r);
  r.noMatch = false;
  startStream(r, first, {}, true, false);
  if (stepStream(r)) {
    takeStreamRow(r);
    settle(r);
    return;
  }
  r.release();
  r.hasRow = r.deleted = false;
  r.eof = r.bof = true;
  raise(kErrNoCurrentRecord);
}

void ensureWritable(const RecordsetImpl& r) {
  if (r.readOnly) raise(kErrReadOnly);
}

void loadRowById(RecordsetImpl& r) {
  QByteArray sql = "SELECT rowid";
  for (const FieldDef& f : r.meta->fields) sql += "," + detail::quoteIdent(f.name);
  sql += " FROM " + r.meta->quotedName + " WHERE rowid = ?";
  sqlite3_stmt* s = r.conn->cached(QString::fromUtf8(sql));
  ResetGuard guard(s);
  sqlite3_bind_int64(s, 1, r.rowid);
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) {
    r.deleted = true;
    raise(kErrRecordDeleted);
  }
  if (rc != SQLITE_ROW) r.conn->fail(rc);
  r.row.resize(r.meta->fields.size());
  for (size_t i = 0; i < r.meta->fields.size(); ++i) {
    r.row[i].setFromColumn(s, static_cast<int>(i) + 1);
  }
  r.rowCached = true;
  r.rowTableGeneration = r.state->generation;
  r.rowGlobalGeneration = r.conn->globalGeneration;
}

// The stored value of a field of the current row.
Cell currentCell(RecordsetImpl& r, int pos) {
  if (r.deleted) raise(kErrRecordDeleted);
  if (!r.hasRow) raise(kErrNoCurrentRecord);
  if (r.onStreamRow && streamCurrent(r)) {
    const int column = r.columnOf(pos);
    if (column > 0) return Cell::fromColumn(r.stream.stmt, column);
  }
  if (!rowCacheCurrent(r)) loadRowById(r);
  return r.row[pos];
}

int fieldPosition(RecordsetImpl& r, const QString& name) {
  const int pos = r.meta->findField(name, r.lastFound + 1);
  if (pos < 0) raise(kErrItemNotFound, name);
  r.lastFound = pos;
  return pos;
}

// What the tool reads of a field: the edit buffer while editing, else the current row.
QVariant fieldValue(RecordsetImpl& r, int pos) {
  const FieldType type = r.meta->fields[pos].type;
  if (r.mode != EditMode::None) return detail::fromCell(type, editCell(r, pos));
  if (r.deleted) raise(kErrRecordDeleted);
  if (!r.hasRow) raise(kErrNoCurrentRecord);
  r.want(pos);
  if (r.onStreamRow && streamCurrent(r)) {
    const int column = r.columnOf(pos);
    if (column > 0) return detail::columnValue(type, r.stream.stmt, column);
  }
  return detail::fromCell(type, currentCell(r, pos));
}

void checkPosition(const RecordsetImpl& r, int pos) {
  if (pos < 0 || pos >= static_cast<int>(r.meta->fields.size())) {
    raise(kErrItemNotFound, QString::number(pos));
  }
}

void checkRequired(RecordsetImpl& r) {
  for (size_t i = 0; i < r.meta->fields.size(); ++i) {
    const FieldDef& f = r.meta->fields[i];
    const bool noZeroLength =
        !f.allowZeroLength && (f.type == FieldType::Text || f.type == FieldType::Memo);
    if (!f.required && !noZeroLength) continue;
    const Cell c = editCell(r, i, false);
    if (f.required && c.kind == Cell::Null) raise(kErrFieldRequired, f.name);
    if (noZeroLength && c.kind == Cell::Text && c.text.isEmpty()) raise(kErrZeroLength, f.name);
  }
  for (const int pos : r.meta->keyFields) {
    if (editCell(r, pos, false).kind == Cell::Null) raise(kErrNullInKey);
  }
}

void bumpGeneration(RecordsetImpl& r) { ++r.state->generation; }

qint64 lastRowid(RecordsetImpl& r) {
  sqlite3_stmt* s = r.conn->cached(r.meta->maxRowidSql);
  ResetGuard guard(s);
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) r.conn->fail(rc);
  return sqlite3_column_int64(s, 0);
}

// The id of a new row: above every row the table holds and every id this process has seen.
qint64 newRowid(RecordsetImpl& r) {
  detail::TableState& st = *r.state;
  const detail::Connection& c = *r.conn;
  if (st.maxReadInBatch != c.batch || st.maxReadInGeneration != c.globalGeneration) {
    st.highWater = std::max(st.highWater, lastRowid(r));
    st.maxReadInBatch = c.batch;
    st.maxReadInGeneration = c.globalGeneration;
  }
  return st.highWater + 1;
}

void insertBuffer(RecordsetImpl& r) {
  r.conn->beginWrite();
  const qint64 rowid = newRowid(r);
  if (!r.insertStmt) r.insertStmt = r.conn->cached(r.meta->insertSql);
  sqlite3_stmt* s = r.insertStmt;
  ResetGuard guard(s);
  sqlite3_bind_int64(s, 1, rowid);
  for (size_t i = 0; i < r.buffer.size(); ++i) r.buffer[i].bindInPlace(s, static_cast<int>(i) + 2);
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) r.conn->writeFailed(rc, r.meta->name);
  r.state->highWater = rowid;
  bumpGeneration(r);
  r.conn->afterWrite();
}

// The statement that writes the fields an Update changed.
sqlite3_stmt* updateStatement(RecordsetImpl& r) {
  sqlite3_stmt*& s = r.updateStmts[r.dirty];
  if (s) return s;
  QByteArray sql = "UPDATE " + r.meta->quotedName + " SET ";
  bool any = false;
  for (size_t i = 0; i < r.dirty.size(); ++i) {
    if (!r.dirty[i]) continue;
    if (any) sql += ",";
    sql += detail::quoteIdent(r.meta->fields[i].name) + " = ?";
    any = true;
  }
  sql += " WHERE rowid = ?";
  s = r.conn->cached(QString::fromUtf8(sql));
  return s;
}

// A field set to the value the row holds is not written, so that an index over it is not
// rewritten for nothing; unless no other field is: the statement still runs, and an Update of a
// row deleted meanwhile fails as before.
void dropUnchanged(RecordsetImpl& r) {
  if (!rowCacheCurrent(r)) return;
  const auto unchanged = [&](size_t i) { return r.dirty[i] && r.buffer[i] == r.row[i]; };
  size_t i = 0;
  while (i < r.dirty.size() && (!r.dirty[i] || unchanged(i))) ++i;
  if (i == r.dirty.size()) return;
  for (i = 0; i < r.dirty.size(); ++i) {
    if (unchanged(i)) r.dirty[i] = false;
  }
}

void updateBuffer(RecordsetImpl& r) {
  if (std::find(r.dirty.begin(), r.dirty.end(), true) == r.dirty.end()) return;
  dropUnchanged(r);
  sqlite3_stmt* s = updateStatement(r);
  ResetGuard guard(s);
  int param = 1;
  for (size_t i = 0; i < r.dirty.size(); ++i) {
    if (r.dirty[i]) r.buffer[i].bindInPlace(s, param++);
  }
  sqlite3_bind_int64(s, param, r.rowid);
  r.conn->beginWrite();
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) r.conn->writeFailed(rc, r.meta->name);
  if (sqlite3_changes(r.conn->h) == 0) {
    r.deleted = true;
    raise(kErrRecordDeleted);
  }
  // The cursor stays on the row, at the place its new key gives it.
  for (size_t i = 0; i < r.orderCols.size(); ++i) {
    const int pos = r.orderCols[i];
    if (pos < 0 || !r.dirty[pos]) continue;
    r.takeKey();
    r.key[i] = r.buffer[pos];
  }
  bumpGeneration(r);
  r.conn->afterWrite();
}

}  // namespace

Recordset::Recordset() = default;
Recordset::Recordset(std::shared_ptr<RecordsetImpl> impl) : impl_(std::move(impl)) {}

RecordsetImpl& Recordset::live() const {
  if (!impl_) raise(kErrObjectNotSet);
  if (!impl_->open) raise(kErrObjectInvalid);
  return *impl_;
}

bool Recordset::isOpen() const { return impl_ && impl_->open; }

void Recordset::close() { live().closeNow(); }

QString Recordset::name() const { return live().meta->name; }

bool Recordset::updatable() const { return !live().readOnly; }

qint64 Recordset::recordCount() const {
  RecordsetImpl& r = live();
  sqlite3_stmt* s = r.conn->cached(QString::fromUtf8("SELECT count(*) FROM " + r.meta->quotedName));
  ResetGuard guard(s);
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) r.conn->fail(rc);
  return sqlite3_column_int64(s, 0);
}

namespace {

// The statements of the index a recordset switches to; the current index's are kept for a
// switch back. They name their columns, as the recordset's definition does, so a schema change
// under them re-prepares them as it does the current ones.
void useIndexStatements(RecordsetImpl& r, const QString& name) {
  if (name == r.indexName) return;
  r.otherIndexStmts[r.indexName] = std::move(r.stmts);
  r.stmts.clear();
  const auto kept = r.otherIndexStmts.find(name);
  if (kept == r.otherIndexStmts.end()) return;
  r.stmts = std::move(kept->second);
  r.otherIndexStmts.erase(kept);
}

}  // namespace

void Recordset::setIndex(const QString& indexName) {
  RecordsetImpl& r = live();
  std::vector<int> cols;
  QString name;
  if (!indexName.isEmpty()) {
    const IndexDef* idx = r.meta->findIndex(indexName);
    if (!idx) raise(kErrNotAnIndex, indexName);
    for (const QString& f : idx->fields) {
      cols.push_back(r.meta->findField(f));
      // The key of the row a walk stands on is read from the walk's statement.
      if (cols.back() >= 0) r.want(cols.back());
    }
    name = idx->name;
  }
  cols.push_back(-1);
  r.release();
  useIndexStatements(r, name);
  r.orderCols = std::move(cols);
  r.indexName = name;
  r.noMatch = false;
  r.mode = EditMode::None;
  startStream(r, true, {}, true, false);
  if (stepStream(r)) {
    takeStreamRow(r);
    settle(r);
  } else {
    r.release();
    r.hasRow = r.deleted = false;
    r.eof = r.bof = true;
  }
}

QString Recordset::index() const { return live().indexName; }

void Recordset::seek(const QString& op, const QVariantList& key) {
  RecordsetImpl& r = live();
  if (r.indexName.isEmpty()) raise(kErrNoIndex);
  const int fields = static_cast<int>(r.orderCols.size()) - 1;
  if (key.isEmpty() || key.size() > fields) raise(kErrTypeConversion);
  dropPendingEdit(r);
  std::vector<Cell> bound;
  bound.reserve(key.size());
  for (int i = 0; i < key.size(); ++i) {
    bound.push_back(detail::toCell(r.meta->fields[r.orderCols[i]], key[i], false));
  }
  const bool partial = key.size() < fields;
  bool forward = true;
  bool inclusive = true;
  const QStringView o(op);  // a QString compared with char literals converts them every time
  if (o == u"=" || o == u">=") {
  } else if (o == u">") {
    inclusive = partial;  // missing trailing fields count lowest
  } else if (o == u"<=") {
    forward = false;  // missing trailing fields count highest: the group's last row
  } else if (o == u"<") {
    forward = false;
    inclusive = false;
  } else {
    raise(kErrTypeConversion, op);
  }
  startStream(r, forward, std::move(bound), inclusive, false);
  const bool found = stepStream(r) && (o != u"=" || r.stream.phase == 0);
  r.noMatch = !found;
  if (found) {
    takeStreamRow(r);
    settle(r);
  } else {
    leaveRow(r, forward);
  }
}

bool Recordset::noMatch() const { return live().noMatch; }
bool Recordset::eof() const { return live().eof; }
bool Recordset::bof() const { return live().bof; }

void Recordset::moveFirst() { moveToEnd(live(), true); }
void Recordset::moveLast() { moveToEnd(live(), false); }

void Recordset::moveNext() {
  RecordsetImpl& r = live();
  if (r.eof) raise(kErrNoCurrentRecord);
  if (r.bof && !r.hasRow && !r.deleted) {
    moveFirst();
    return;
  }
  moveOn(r, true);
}

void Recordset::movePrevious() {
  RecordsetImpl& r = live();
  if (r.bof) raise(kErrNoCurrentRecord);
  if (r.eof && !r.hasRow && !r.deleted) {
    moveLast();
    return;
  }
  moveOn(r, false);
}

void Recordset::addNew() {
  RecordsetImpl& r = live();
  ensureWritable(r);
  r.buffer = r.meta->defaults;
  r.dirty.assign(r.meta->fields.size(), false);
  r.mode = EditMode::AddNew;
}

void Recordset::edit() {
  RecordsetImpl& r = live();
  ensureWritable(r);
  const size_t fields = r.meta->fields.size();
  // An edit reads every field: the next moves select them all rather than read each row twice.
  for (size_t i = 0; i < fields; ++i) r.want(static_cast<int>(i));
  if (r.deleted) raise(kErrRecordDeleted);
  if (!r.hasRow) raise(kErrNoCurrentRecord);
  // The buffer takes the row as it is now, each field when first needed (editCell): from the
  // statement standing on it, else from the row read by id.
  const bool fromStream = r.onStreamRow && streamCurrent(r);
  const auto& columns = r.walkColumns;
  const bool allInStream =
      fromStream &&
      (!r.stream.narrow || std::find(columns.begin(), columns.end(), 0) == columns.end());
  if (!allInStream && !rowCacheCurrent(r)) loadRowById(r);
  r.editFromStream = fromStream;
  r.buffer.resize(fields);
  r.dirty.assign(fields, false);
  r.loaded.assign(fields, false);
  r.mode = EditMode::Edit;
}

void Recordset::update() {
  RecordsetImpl& r = live();
  if (r.mode == EditMode::None) raise(kErrUpdateWithoutEdit);
  ensureWritable(r);
  checkRequired(r);
  if (r.mode == EditMode::AddNew) {
    insertBuffer(r);
  } else {
    if (!r.hasRow) raise(r.deleted ? kErrRecordDeleted : kErrNoCurrentRecord);
    updateBuffer(r);
  }
  r.mode = EditMode::None;
}

void Recordset::cancelUpdate() {
  RecordsetImpl& r = live();
  if (r.mode == EditMode::None) raise(kErrUpdateWithoutEdit);
  r.mode = EditMode::None;
}

void Recordset::deleteRecord() {
  RecordsetImpl& r = live();
  ensureWritable(r);
  dropPendingEdit(r);
  if (r.deleted) raise(kErrRecordDeleted);
  if (!r.hasRow) raise(kErrNoCurrentRecord);
  r.takeKey();
  sqlite3_stmt* s =
      r.conn->cached(QString::fromUtf8("DELETE FROM " + r.meta->quotedName + " WHERE rowid = ?"));
  ResetGuard guard(s);
  sqlite3_bind_int64(s, 1, r.rowid);
  r.conn->beginWrite();
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) r.conn->writeFailed(rc, r.meta->name);
  r.deleted = true;
  r.hasRow = false;
  r.onStreamRow = false;
  bumpGeneration(r);
  r.conn->afterWrite();
}

EditMode Recordset::editMode() const { return live().mode; }

int Recordset::fieldCount() const { return static_cast<int>(live().meta->fields.size()); }

const FieldDef& Recordset::fieldDef(int position) const {
  const RecordsetImpl& r = live();
  checkPosition(r, position);
  return r.meta->fields[position];
}

const FieldDef& Recordset::fieldDef(const QString& fieldName) const {
  RecordsetImpl& r = live();
  return r.meta->fields[fieldPosition(r, fieldName)];
}

QVariant Recordset::value(int position) const {
  RecordsetImpl& r = live();
  checkPosition(r, position);
  return fieldValue(r, position);
}

QVariant Recordset::value(const QString& fieldName) const {
  RecordsetImpl& r = live();
  return fieldValue(r, fieldPosition(r, fieldName));
}

void Recordset::setValue(int position, const QVariant& v) {
  RecordsetImpl& r = live();
  checkPosition(r, position);
  if (r.mode == EditMode::None) raise(kErrUpdateWithoutEdit);
  r.buffer[position] = detail::toCell(r.meta->fields[position], v);
  r.dirty[position] = true;
}

void Recordset::setValue(const QString& fieldName, const QVariant& v) {
  setValue(fieldPosition(live(), fieldName), v);
}

}  // namespace db
