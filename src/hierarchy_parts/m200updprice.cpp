#include "hierarchy_parts/m200updprice.h"

#include "common/files.h"
#include "common/slots.h"
#include "common/sqlcopy.h"
#include "common/state.h"
#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200rows.h"

#include "db/db.h"
#include "os/files.h"
#include "os/paths.h"
#include "text/error.h"

#include <QDateTime>
#include <QFileInfo>

namespace vqm {
namespace {

// What tells the base-price file from the rental-price file.
struct PriceKind {
  QString rowPrefix;    // "data" rows of the file's data sets begin with it
  int idLength;         // characters of a data set's id, behind rowPrefix + "_"
  QString tablePrefix;  // a data set's table is this + its id
  QString regKey;       // S000 rows of the file's data sets: this + five digits
  QString regTitle;     // A010 of such a row: this + the same five digits
  QString spaceAction;  // action of the record of a refused first installation
};

const PriceKind kBase{QStringLiteral("基礎"),          14,
                      QStringLiteral("T210_"),         QStringLiteral("X210"),
                      QStringLiteral("ﾕｰｻﾞｰ基礎単価"), QStringLiteral("基礎単価更新")};
const PriceKind kRental{QStringLiteral("損料"),          8,
                        QStringLiteral("T220_"),         QStringLiteral("X220"),
                        QStringLiteral("ﾕｰｻﾞｰ損料単価"), QStringLiteral("損料単価更新")};

const QString kData = QStringLiteral("data");
const QString kKey00 = QStringLiteral("Key00");
const QString kA000 = QStringLiteral("A000");
const QString kNoSpace =
    QStringLiteral("ディスクの空き容量が足りません。空き容量を増やしてから実行してください。");
// The update file as the user price file's SQL reaches it while a table is rebuilt.
const QString kAlias = QStringLiteral("upd");
// The lists of a file's data sets yield only now and then.
constexpr int kYieldSeconds = 3;
// Registration numbers are 16-bit.
constexpr int kLastNumber = 32767;

// One call. Each step has a code of its own, so that a failure is recorded once, by the step
// that failed; err keeps the first failure's code, and no further work follows it.
struct PriceCall {
  PriceCall(const PriceKind& k, const QString& name, const QString& folder,
            const QString& targetFolder, int slot)
      : kind(k),
        fileName(name),
        source(folder + name),
        target(targetFolder + name),
        updSlot(slot),
        lastYield(g().clock->now()) {}
  const PriceKind& kind;
  QString fileName;
  QString source;  // the update file
  QString target;  // the user price file
  int updSlot = 0;
  int err = 0;
  bool logged = false;
  QDateTime lastYield;
};

// Runs one step (op(code, message)); false after its failure, which it has recorded.
template <typename Op>
bool step(PriceCall& c, Op op, const QString& s1, const QString& s2, const QString& action) {
  int err = 0;
  QString msg;
  op(err, msg);
  if (err == 0) return true;
  M200Log(err, s1, s2, QString(), action, msg);
  c.logged = true;
  if (c.err == 0) c.err = err;
  return false;
}

// A record step on a recordset, recorded with the recordset's table as subject.
template <typename Op>
bool rowStep(PriceCall& c, int rsslot, Op op, const QString& action) {
  return step(
      c, [&](int& err, QString& msg) { op(rsslot, err, false, msg); }, QString(),
      g().rsSlot[static_cast<std::size_t>(rsslot)].name(), action);
}

// What an open of a file and its "data" opened, so that only that is closed again.
struct Opened {
  bool db = false;
  bool data = false;
};

void yieldWhenDue(PriceCall& c) {
  const QDateTime now = g().clock->now();
  if (c.lastYield.secsTo(now) <= kYieldSeconds) return;
  g().events.doEvents();
  c.lastYield = now;
}

bool openDb(PriceCall& c, const QString& path, int dbslot, bool readOnly) {
  return step(
      c, [&](int& err, QString& msg) { dbopen(path, dbslot, readOnly, err, false, msg); },
      c.fileName, QString(), QStringLiteral("ｵｰﾌﾟﾝ"));
}

bool closeDb(PriceCall& c, int dbslot) {
  return step(
      c, [&](int& err, QString& msg) { dbclose(dbslot, err, false, msg); }, c.fileName, QString(),
      QStringLiteral("ｸﾛｰｽﾞ"));
}

Opened openFile(PriceCall& c, const QString& path, int dbslot, bool readOnly) {
  Opened o;
  o.db = openDb(c, path, dbslot, readOnly);
  if (!o.db) return o;
  o.data = step(
      c, [&](int& err, QString& msg) { rsopen(kData, dbslot, dbslot, err, false, msg); },
      c.fileName, kData, QStringLiteral("ｵｰﾌﾟﾝ"));
  return o;
}

void closeFile(PriceCall& c, int dbslot, const Opened& o) {
  if (o.data) {
    step(
        c, [&](int& err, QString& msg) { rsclose(dbslot, err, false, msg); }, c.fileName, kData,
        QStringLiteral("ｸﾛｰｽﾞ"));
  }
  if (o.db) closeDb(c, dbslot);
}

// The data sets the update file carries: every "data" row that begins with the kind's
// prefix, wherever it sorts, gives the name of its table.
QStringList dataSets(PriceCall& c) {
  QStringList names;
  const Opened o = openFile(c, c.source, c.updSlot, true);
  if (o.data && rsmovefirst(c.updSlot) == 0) {
    db::Recordset& rs = g().rsSlot[static_cast<std::size_t>(c.updSlot)];
    for (; !rs.eof(); rs.moveNext()) {
      const QString key = snull(c.updSlot, kA000).toString();
      if (key.startsWith(c.kind.rowPrefix)) {
        names << c.kind.tablePrefix + key.mid(c.kind.rowPrefix.size() + 1, c.kind.idLength);
      }
      yieldWhenDue(c);
    }
  }
  closeFile(c, c.updSlot, o);
  return names;
}

// The structure of a data set's table as the update file defines it, with its descriptions;
// the table's own description is required (3270 without it).
db::TableDef sourceDefinition(PriceCall& c, const QString& name) {
  if (!openDb(c, c.source, c.updSlot, true)) return {};
  const db::Database& d = g().dbSlot[static_cast<std::size_t>(c.updSlot)];
  const db::TableDef found = d.tableDef(name);
  db::TableDef def;
  def.name = name;
  def.indexes = found.indexes;
  const QString description = QStringLiteral("Description");
  for (db::FieldDef f : found.fields) {
    f.properties.clear();
    if (d.hasProperty(name, f.name, description)) {
      f.properties.push_back({description, d.property(name, f.name, description).toString()});
    }
    def.fields.push_back(f);
  }
  def.properties.push_back({description, d.property(name, QString(), description).toString()});
  closeDb(c, c.updSlot);
  return def;
}

// The table is made anew from the update file's in one transaction of the user price file:
// when anything of it fails, the file keeps its old table whole. The update file is attached
// by its path and key for the copy, never linked, so no other table of the file is touched;
// the file's password guards every table, there are no per-user permissions to set.
void rebuildTable(PriceCall& c, const QString& name) {
  const db::TableDef def = sourceDefinition(c, name);
  if (c.err != 0) return;
  db::Database& d = g().dbSlot[slotUserTanka];
  const AttachedFile update(d, os::findExisting(c.source), kAlias, dpwd(pwdLetter(c.updSlot)));
  d.transaction([&] {
    if (d.hasTable(name)) d.deleteTable(name);
    d.createTable(def);
    copyRows(d, kAlias, name);
  });
}

// The data set's "data" row of the update file, when it has one, goes into the user price
// file's "data" in place of the row of the same key.
void copyDataRow(PriceCall& c, const QString& name) {
  const QString key = c.kind.rowPrefix + QLatin1Char('_') + name.mid(c.kind.tablePrefix.size()) +
                      QStringLiteral("_ﾕｰｻﾞｰ");
  ProcessState& s = g();
  const Opened o = openFile(c, c.source, c.updSlot, true);
  db::Recordset& src = s.rsSlot[static_cast<std::size_t>(c.updSlot)];
  if (o.data) {
    src.setIndex(kKey00);
    src.seek(QStringLiteral("="), {key});
  }
  if (o.data && !src.noMatch()) {
    db::Recordset& tgt = s.rsSlot[slotUserTanka];
    tgt.setIndex(kKey00);
    tgt.seek(QStringLiteral("="), {key});
    const bool started = tgt.noMatch()
                             ? rowStep(c, slotUserTanka, rsaddnew, QStringLiteral("新規失敗"))
                             : rowStep(c, slotUserTanka, rsedit, QStringLiteral("編集失敗"));
    if (started) {
      m200CopyFields(c.updSlot, slotUserTanka);
      rowStep(c, slotUserTanka, rsupdate, QStringLiteral("更新失敗"));
    }
    if (tgt.editMode() != db::EditMode::None) tgt.cancelUpdate();
  }
  closeFile(c, c.updSlot, o);
}

// The user price file exists: each data set of the update file replaces its table there.
void rebuild(PriceCall& c) {
  const QStringList names = dataSets(c);
  if (c.err != 0) return;
  const Opened o = openFile(c, c.target, slotUserTanka, false);
  for (const QString& name : names) {
    if (c.err != 0) break;
    rebuildTable(c, name);
    if (c.err == 0) copyDataRow(c, name);
    yieldWhenDue(c);
  }
  closeFile(c, slotUserTanka, o);
}

// No user price file yet: the update file becomes it whole, when the volume has room for it.
void install(PriceCall& c, const QString& targetFolder) {
  const QString from = os::findExisting(c.source);
  if (from.isEmpty()) text::raiseFileError(text::kErrFileNotFound, c.source);
  if (diskfree(targetFolder) <= QFileInfo(from).size()) {
    c.err = -1;
    M200Log(c.err, c.fileName, QString(), QString(), c.kind.spaceAction, kNoSpace);
    c.logged = true;
    return;
  }
  const os::FileResult copied = os::copyFileAtomic(from, c.target);
  if (copied.ok()) return;
  // A disk that failed the write, or the placing, is named with the file, not as a wrong path.
  if (copied.error != 0) text::raiseWriteFailure(c.target, copied.error);
  text::raiseFileError(text::kErrFileAccess, c.target);
}

// Whether an S000 row of the kind names the table already (the file it names aside).
bool registered(const PriceCall& c, const QString& name) {
  db::Recordset& rs = g().rsSlot[slotSys];
  rs.seek(QStringLiteral(">"), {c.kind.regKey});
  if (rs.noMatch()) return false;
  for (; !rs.eof(); rs.moveNext()) {
    const QVariant key = rs.value(kA000);
    if (db::isNull(key) || !key.toString().startsWith(c.kind.regKey)) return false;
    const QVariant file = rs.value(QStringLiteral("A011"));
    const QVariant table = rs.value(QStringLiteral("A012"));
    if (db::isNull(file) || db::isNull(table)) continue;
    if (table.toString().compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The five digits of the lowest registration number of the kind not in use.
QString freeNumber(const PriceCall& c) {
  db::Recordset& rs = g().rsSlot[slotSys];
  for (int n = 0; n <= kLastNumber; ++n) {
    const QString digits = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
    rs.seek(QStringLiteral("="), {c.kind.regKey + digits});
    if (rs.noMatch()) return digits;
  }
  throw text::RuntimeError(text::kErrOverflow);
}

void registerSet(PriceCall& c, const QString& name) {
  if (registered(c, name)) return;
  const QString digits = freeNumber(c);
  db::Recordset& rs = g().rsSlot[slotSys];
  if (!rowStep(c, slotSys, rsaddnew, QStringLiteral("新規失敗"))) {
    if (rs.editMode() != db::EditMode::None) rs.cancelUpdate();
    return;
  }
  rs.setValue(kA000, c.kind.regKey + digits);
  rs.setValue(QStringLiteral("A010"), c.kind.regTitle + digits);
  rs.setValue(QStringLiteral("A011"), c.target);
  rs.setValue(QStringLiteral("A012"), name);
  const bool saved = rowStep(c, slotSys, rsupdate, QStringLiteral("更新失敗"));
  if (rs.editMode() != db::EditMode::None) rs.cancelUpdate();
  if (saved) g().blnTankaChange = true;
}

// The update file's data sets are registered in S000, the run's open table, whose current
// index is given back as it was.
void registerAll(PriceCall& c) {
  ProcessState& s = g();
  const QStringList names = dataSets(c);
  db::Recordset& rs = s.rsSlot[slotSys];
  const QString index = rs.index();
  rs.setIndex(kKey00);
  for (const QString& name : names) {
    if (c.err != 0 || s.intCancel != 0) break;
    registerSet(c, name);
    s.events.doEvents();
  }
  rs.setIndex(index);
}

// A runtime error ends the call, but never with the files it opened left open.
void closeQuietly(int updSlot) noexcept {
  for (const int slot : {slotUserTanka, updSlot}) {
    try {
      db::Database& d = g().dbSlot[static_cast<std::size_t>(slot)];
      if (d.isSet() && d.isOpen()) d.close();
    } catch (const std::exception&) {
      // The error that ends the call is the one to report.
    }
  }
}

int updatePriceFile(const PriceKind& kind, const QString& folder, const QString& fileName,
                    int updSlot, const QString& targetFolder) {
  PriceCall c(kind, fileName, folder, targetFolder, updSlot);
  try {
    if (fsofileexist(c.target) == 0) {
      install(c, targetFolder);
    } else {
      rebuild(c);
    }
    if (c.err == 0 && g().intCancel == 0) registerAll(c);
  } catch (...) {
    closeQuietly(updSlot);
    throw;
  }
  return c.logged ? -1 : 0;
}

}  // namespace

int M200UpdKiso(const QString& folder, const QString& fileName, int updSlot,
                const QString& targetFolder) {
  if (const auto& replaced = g().callees.M200UpdKiso) {
    return replaced(folder, fileName, updSlot, targetFolder);
  }
  return updatePriceFile(kBase, folder, fileName, updSlot, targetFolder);
}

int M200UpdSonryo(const QString& folder, const QString& fileName, int updSlot,
                  const QString& targetFolder) {
  if (const auto& replaced = g().callees.M200UpdSonryo) {
    return replaced(folder, fileName, updSlot, targetFolder);
  }
  return updatePriceFile(kRental, folder, fileName, updSlot, targetFolder);
}

}  // namespace vqm
