#include "runcontrol/m000lzhtbl.h"

#include "common/logs.h"
#include "common/lookups.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000fil.h"
#include "runcontrol/m000fildetail.h"
#include "safety/m000chk.h"
#include "safety/probes.h"
#include "update/maintediff.h"

#include "db/db.h"
#include "os/dbfiles.h"
#include "os/paths.h"
#include "text/error.h"
#include "text/strings.h"
#include "ui/sheet.h"

#include <array>
#include <utility>
#include <vector>

namespace vqm {
namespace {

// Tables a differential archive carries that are no update of their own.
bool passedOver(const QString& head) {
  static const std::array<QLatin1String, 12> kHeads = {
      QLatin1String("Data"), QLatin1String("Lock"), QLatin1String("T150"), QLatin1String("T151"),
      QLatin1String("T152"), QLatin1String("T153"), QLatin1String("T160"), QLatin1String("T161"),
      QLatin1String("T162"), QLatin1String("T163"), QLatin1String("T181"), QLatin1String("T182")};
  for (const QLatin1String& h : kHeads) {
    if (head == h) return true;
  }
  return false;
}

bool isSystemTable(const db::Database& d, const QString& table) {
  return (d.tableAttributes(table) & db::kAttrSystem) != 0;
}

// A table without an update in it carries update number "0000".
bool bringsUpdate(const db::Database& d, const QString& table) {
  const QString description =
      d.property(table, QString(), QStringLiteral("Description")).toString();
  return description.left(4) != QLatin1String("0000");
}

// A database slot opened for as long as this lives, with the unpacked work copy deleted
// after it: also when listing its tables fails.
class SlotFile {
 public:
  SlotFile(const QString& path, int slot, bool removeAfter)
      : path_(path), slot_(slot), remove_(removeAfter) {
    dbopen(path, slot, true, err_, false, msg_);
  }
  SlotFile(const SlotFile&) = delete;
  SlotFile& operator=(const SlotFile&) = delete;
  ~SlotFile() {
    int err = 0;
    QString msg;
    if (g().dbSlot[slot_].isSet()) dbclose(slot_, err, false, msg);
    if (remove_) os::removeWithJournal(path_);
  }
  bool opened() const { return err_ == 0 && g().dbSlot[slot_].isOpen(); }
  db::Database& database() const { return g().dbSlot[slot_]; }
  int error() const { return err_; }
  const QString& message() const { return msg_; }

 private:
  QString path_;
  int slot_;
  bool remove_;
  int err_ = 0;
  QString msg_;
};

void tableRow(int row, const QString& archive, const QString& table) {
  FileGrid& ss = fileGrid(0);
  QString stdFile;
  QString stdTable;
  QString userFile;
  QString userTable;
  m000filmntsys(table.toUpper(), stdFile, stdTable, userFile, userTable);
  ss.SetText(1, row, archive);
  ss.SetText(2, row, table);
  ss.SetText(4, row, stdFile);
  ss.SetText(5, row, stdTable);
  ss.SetText(6, row, userFile);
  ss.SetText(7, row, userTable);
}

// Lists the tables of the unpacked data file; false for a table that was passed over.
bool listTable(const db::Database& d, const QString& archive, const QString& table, int& row) {
  const QString head = table.left(4);
  if (isSystemTable(d, table) || passedOver(head)) return false;
  if (head == QLatin1String("T110")) {
    M000TblT110(archive, table.toUpper(), row);
  } else if (head == QLatin1String("T120")) {
    M000TblT120(archive, table.toUpper(), row);
  } else {
    if (!bringsUpdate(d, table)) return false;
    tableRow(row, archive, table);
  }
  return true;
}

void noteAddKinds(const db::Database& d) {
  ProcessState& s = g();
  for (const QString& table : d.tableNames()) {
    if (isSystemTable(d, table)) continue;
    const QString head = table.left(4);
    const bool unitPrices = head >= QLatin1String("T150") && head <= QLatin1String("T154");
    if ((unitPrices || head == QLatin1String("T156")) && bringsUpdate(d, table))
      s.strAddKind[0] = QStringLiteral("単価表");
    if ((head == QLatin1String("T114") || head == QLatin1String("T116")) && bringsUpdate(d, table))
      s.strAddKind[1] = QStringLiteral("基礎単価");
  }
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Records the archive that cannot be listed and, when it is due, marks the row at row for it;
// false when it is not due.
bool unlistedRow(const QString& archive, const QString& reason, int row) {
  const QString why = reason.trimmed().replace(QLatin1Char('\r'), QLatin1Char(' '));
  const bool due = diff::isDueUpdate(archive.section(QLatin1Char('/'), -1));
  if (g().rsSlot[slotLog].isSet() && g().rsSlot[slotLog].isOpen()) {
    try {
      M000LogAdd(0, archive, QString(), QString(), QStringLiteral("ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ確認"),
                 QStringLiteral("適用できません。") + why, 1);
    } catch (const text::RuntimeError&) {
      // The row in the grid still fails the run.
    }
  }
  if (!due) return false;
  FileGrid& ss = fileGrid(0);
  ss.SetText(1, row, archive);
  ss.SetText(2, row, kUnlistedArchive + why);
  return true;
}

}  // namespace

void M000LzhTbl(const QString& folder, const QString& name, int& row) {
  const QString archive = text::trim(folder) + text::trim(name);
  if (archive.isEmpty()) return;
  const QString entry = name.left(4) + QStringLiteral(".mdb");
  uint32_t handle = 0;
  lha::Entry found;
  int code = 0;
  QString msg;
  M000LzhChk(false, archive, entry, handle, found, code, false, msg);
  if (code != 0) {
    M000LzhUnlisted(archive, msg, row);
    return;
  }
  const QString temp = g().strAppPath + QStringLiteral("/Temp/");
  const QString command = QStringLiteral("E ") + quoted(archive) + QLatin1Char(' ') + quoted(temp) +
                          QLatin1Char(' ') + quoted(entry) + QStringLiteral(" -ncm");
  if (g().unlha.Unlha(command) != 0) {
    M000LzhUnlisted(archive, g().unlha.lastError(), row);
    return;
  }
  const SlotFile unpacked(os::resolvePath(temp + entry), slotUpdStd, true);
  if (!unpacked.opened()) {
    M000LzhUnlisted(archive, unpacked.message(), row);
    return;
  }
  const db::Database& d = unpacked.database();
  for (const QString& table : d.tableNames()) {
    if (!listTable(d, archive, table, row)) continue;
    ++row;
    fileGrid(0).setMaxRows(row);
  }
  noteAddKinds(d);
}

// The run fails on the row, so the updates numbered after the archive are not applied past
// it and its number is never taken as applied. One numbered at or below the applied number
// was applied long ago and holds nothing back: a row for it would fail every run after it.
void M000LzhUnlisted(const QString& archive, const QString& reason, int& row) {
  if (!unlistedRow(archive, reason, row)) return;
  ++row;
  fileGrid(0).setMaxRows(row);
}

void M000TblT110(const QString& archive, const QString& table, int& row) {
  if (table.isEmpty()) return;
  // The tables of that name in each chosen base-price file. One that does not open may hold
  // the table: its update is not applied to the files around it, nor passed over.
  std::vector<std::pair<QString, QStringList>> chosenTables;
  const ProcessState& s = g();
  const qsizetype files = std::min<qsizetype>(s.lngSetCount[0], s.strSetFilePath[0].size());
  for (qsizetype n = 0; n < files; ++n) {
    const QString& path = s.strSetFilePath[0][n];
    const SlotFile chosen(path, slotStd, false);
    if (!chosen.opened()) {
      const QString why = m000filOpenFailure(chosen.error(), chosen.message(), path);
      if (unlistedRow(archive, why, row)) return;
      continue;
    }
    QStringList names;
    for (const QString& name : chosen.database().tableNames()) {
      if (text::like(name.toUpper(), table)) names << name.toUpper();
    }
    chosenTables.emplace_back(path, names);
  }
  FileGrid& ss = fileGrid(0);
  int current = row;
  bool written = false;
  for (const auto& [path, names] : chosenTables) {
    for (const QString& name : names) {
      if (written) {
        ss.setMaxRows(ss.MaxRows() + 1);
        ss.insertRows(current);
      }
      ss.SetText(1, current, archive);
      ss.SetText(2, current, table);
      ss.SetText(4, current, path);
      ss.SetText(5, current, name);
      ++current;
      written = true;
    }
  }
  if (!written) {
    ss.SetText(1, row, archive);
    ss.SetText(2, row, table);
    return;
  }
  row = current - 1;
}

void M000TblT120(const QString& archive, const QString& table, int row) {
  if (table.isEmpty()) return;
  FileGrid& ss = fileGrid(0);
  ss.SetText(1, row, archive);
  ss.SetText(2, row, table);
  const ProcessState& s = g();
  const qsizetype sets = std::min<qsizetype>(s.lngSetCount[1], s.strSetTableId.size());
  for (qsizetype n = 0; n < sets; ++n) {
    if (s.strSetTableId[n] != table) continue;
    ss.SetText(4, row, s.strSetFilePath[1].value(n));
    ss.SetText(5, row, s.strSetTableId[n]);
    return;
  }
}

}  // namespace vqm
