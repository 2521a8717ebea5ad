#include "runcontrol/m000mntrec.h"

#include "common/download.h"
#include "common/files.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "os/paths.h"
#include "text/error.h"
#include "text/format.h"
#include "text/strings.h"

#include <QFileInfo>

#include <optional>

namespace vqm {
namespace {

const QString kStartRow = QStringLiteral("メンテナンス開始");
const QString kEndRow = QStringLiteral("メンテナンス終了");

QDateTime zeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QDateTime dateOr0(const QVariant& v) { return db::isNull(v) ? zeroDate() : v.toDateTime(); }

// A field lower-cased, nothing for Null (which never matches). Folders are kept with "/"
// whichever separator the list was written with.
std::optional<QString> lowered(const QVariant& v) {
  if (db::isNull(v)) return std::nullopt;
  return v.toString().toLower();
}

std::optional<QString> loweredFolder(const QVariant& v) {
  std::optional<QString> folder = lowered(v);
  if (folder) folder->replace(QLatin1Char('\\'), QLatin1Char('/'));
  return folder;
}

// The folder of the file relative to the folder that holds the list ("" for that folder).
QString subFolder(const QString& fileFolder, const QString& listPath) {
  QString listFolder;
  QString listName;
  M000SplitPath(listPath, listFolder, listName);
  return fileFolder.mid(listFolder.size());
}

// Its first row, or false for an empty table.
bool moveToFirst(db::Recordset& rs) {
  try {
    rs.moveFirst();
    return true;
  } catch (const text::RuntimeError& e) {
    if (e.number() == db::kErrNoCurrentRecord) return false;
    throw;
  }
}

// A T000 row names the file: its folder equals folder and its name matches pattern.
bool names(const db::Recordset& rs, const QString& folder, const QString& pattern) {
  const std::optional<QString> name = lowered(rs.value(QStringLiteral("M013")));
  const std::optional<QString> where = loweredFolder(rs.value(QStringLiteral("M014")));
  return name && where && *where == folder && text::like(*name, pattern);
}

// A table of a database slot open in the recordset slot of the same number for as long as this
// lives; the recordset slot is emptied on every path.
class SlotTable {
 public:
  SlotTable(int slot, const QString& table) : slot_(slot) {
    rs() = g().dbSlot[slot].openRecordset(table);
    rs().setIndex(QStringLiteral("Key00"));
  }
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;
  ~SlotTable() {
    try {
      if (rs().isOpen()) rs().close();
    } catch (const text::RuntimeError&) {
      // Closing a table only lets go of it; nothing to report.
    }
    rs() = db::Recordset();
  }
  db::Recordset& rs() const { return g().rsSlot[slot_]; }

 private:
  int slot_;
};

// The local list's row of the file (folder and name compared exactly, Null read as "").
std::optional<QDateTime> localVersion(const QString& folder, const QString& name) {
  const SlotTable local(slotListDst, QStringLiteral("T000"));
  db::Recordset& rs = local.rs();
  for (bool on = moveToFirst(rs); on && !rs.eof(); rs.moveNext()) {
    QString where = snull(slotListDst, QStringLiteral("M014")).toString().toLower();
    where.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (where != folder) continue;
    if (snull(slotListDst, QStringLiteral("M013")).toString().toLower() != name) continue;
    return dateOr0(rs.value(QStringLiteral("D000")));
  }
  return std::nullopt;
}

qint64 fileLength(const QString& path) {
  const QString found = os::findExisting(path);
  if (found.isEmpty() || !QFileInfo(found).isFile()) {
    text::raiseFileError(text::kErrFileNotFound, path);
  }
  return QFileInfo(found).size();
}

// One row of T001 (Key00 on A000) set to the time.
void writeTime(db::Recordset& rs, const QString& key, const QDateTime& time) {
  rs.seek(QStringLiteral("="), {key});
  if (rs.noMatch()) {
    rs.addNew();
    rs.setValue(QStringLiteral("A000"), key);
  } else {
    rs.edit();
  }
  rs.setValue(QStringLiteral("D000"), time);
  rs.setValue(QStringLiteral("L000"), 0);
  rs.setValue(QStringLiteral("M900"), QString(QLatin1String("")));
  rs.update();
}

void closeDown() {
  int err = 0;
  QString msg;
  if (g().rsSlot[slotDown].isOpen()) rsclose(slotDown, err, false, msg);
  if (g().dbSlot[slotDown].isOpen()) dbclose(slotDown, err, false, msg);
}

}  // namespace

bool M000VerChk(const QString& fileFolder, const QString& pattern, const QString& suppliedList) {
  return M000DwnState(fileFolder, pattern, suppliedList) == Download::Due;
}

Download M000DwnState(const QString& fileFolder, const QString& pattern,
                      const QString& suppliedList) {
  QString listFolder;
  QString listName;
  M000SplitPath(suppliedList, listFolder, listName);
  const QString sub = subFolder(fileFolder, suppliedList).toLower();
  const QString wanted = pattern.toLower();
  const SlotTable supplied(slotListSrc, QStringLiteral("T000"));
  db::Recordset& rs = supplied.rs();
  for (bool on = moveToFirst(rs); on && !rs.eof(); rs.moveNext()) {
    if (!names(rs, sub, wanted)) continue;
    const QDateTime suppliedDate = dateOr0(rs.value(QStringLiteral("D000")));
    const QString name = rs.value(QStringLiteral("M013")).toString().toLower();
    const QString folder = *loweredFolder(rs.value(QStringLiteral("M014")));
    const qint32 size = snull(slotListSrc, QStringLiteral("L001")).toInt();
    const std::optional<QDateTime> local = localVersion(folder, name);
    if (fileLength(listFolder + folder + name) != size) {
      const bool wanted = !local || *local > g().clock->now() || *local < suppliedDate;
      return wanted ? Download::Incomplete : Download::NotDue;
    }
    if (!local) return Download::Due;
    if (*local > g().clock->now()) {
      logput(0, QStringLiteral("ファイル:") + folder + name + QStringLiteral(" バージョン:") +
                    text::generalDate(*local) +
                    QStringLiteral(
                        " [日付が今日よりも未来の日付になっていたら強制的にﾒﾝﾃﾅﾝｽ対象にする]"));
      return Download::Due;
    }
    if (*local < suppliedDate) return Download::Due;
  }
  return Download::NotDue;
}

bool M000DwnChk(const QString& fileFolder, const QString& pattern, const QString& listPath) {
  const QString sub = subFolder(fileFolder, listPath).toLower();
  const QString wanted = pattern.toLower();
  if (!g().workspace) db::raise(db::kErrObjectNotSet);
  db::Database list = g().workspace->openDatabase(listPath, true, true, dpwd(QStringLiteral("W")));
  bool found = false;
  try {
    db::Recordset rs = list.openRecordset(QStringLiteral("T000"));
    rs.setIndex(QStringLiteral("Key00"));
    for (bool on = moveToFirst(rs); on && !rs.eof() && !found; rs.moveNext()) {
      found = names(rs, sub, wanted);
    }
  } catch (...) {
    list.close();
    throw;
  }
  // Closes only this handle: the caller's slots on the same file stay open.
  list.close();
  return found;
}

void M000MntRec() {
  ProcessState& s = g();
  QString source = text::trim(s.strMentePath);
  if (source.isEmpty()) return;
  if (!source.endsWith(QLatin1Char('/'))) source += QLatin1Char('/');
  const QString name = downloadListName();
  if (fsofileexist(source + name) == 0) return;
  const QString root = installationRoot() + QLatin1Char('/') + name;
  if (fsofileexist(root) == 0) return;
  s.datMainteTime[1] = s.clock->now();

  int err = 0;
  QString msg;
  dbopen(root, slotDown, false, err, false, msg);
  if (err == 0) rsopen(QStringLiteral("T001"), slotDown, slotDown, err, false, msg);
  try {
    if (err != 0) throw db::DbError(err, msg);
    db::Recordset& rs = s.rsSlot[slotDown];
    writeTime(rs, kStartRow, s.datMainteTime[0]);
    writeTime(rs, kEndRow, s.datMainteTime[1]);
  } catch (...) {
    closeDown();
    throw;
  }
  err = 0;
  rsclose(slotDown, err, false, msg);
  dbclose(slotDown, err, false, msg);
  // The rows reach the file at its close; a failed save must not pass as a recorded run.
  if (err != 0) throw db::DbError(err, msg);
}

}  // namespace vqm
