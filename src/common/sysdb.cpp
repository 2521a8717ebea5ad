#include "common/sysdb.h"

#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

namespace vqm {
namespace {

const QString kMaintenance = QStringLiteral("Maintenance");
const QString kLockTable = QStringLiteral("lock");
const QString kKey00 = QStringLiteral("Key00");
constexpr int kRsLockScan = 1;  // s000opn walks the lock table here before S000 takes it
constexpr int kRsLock = 0;      // the lock routines' recordset slot
constexpr int kRsS000 = 1;
constexpr int kRsS100 = 2;

db::Workspace& workspace() {
  if (!g().workspace) db::raise(db::kErrObjectNotSet);
  return *g().workspace;
}

db::Recordset& openInto(int rsslot, const QString& table) {
  db::Recordset& rs = g().rsSlot[rsslot];
  rs = g().dbSlot[slotSys].openRecordset(table);
  rs.setIndex(kKey00);
  return rs;
}

bool isMaintenanceRow(const db::Recordset& rs) {
  for (const char* field : {"A000", "A001", "A002", "A003"}) {
    // The key compares case-insensitively, so a row spelled otherwise is the same row.
    if (rs.value(QLatin1String(field)).toString().compare(kMaintenance, Qt::CaseInsensitive) != 0) {
      return false;
    }
  }
  return true;
}

bool hasMaintenanceRow(int rsslot) {
  if (rsmovefirst(rsslot) != 0) return false;
  db::Recordset& rs = g().rsSlot[rsslot];
  for (; !rs.eof(); rs.moveNext()) {
    if (isMaintenanceRow(rs)) return true;
  }
  return false;
}

// Leaves the lock routines' recordset on the row of that name; false when there is none.
bool seekLockRow(const QString& name) {
  db::Recordset& rs = openInto(kRsLock, kLockTable);
  rs.seek(QStringLiteral("="), {name, name, name, name});
  return !rs.noMatch();
}

}  // namespace

int s000opn(QString& msg) {
  try {
    g().dbSlot[slotSys] =
        workspace().openDatabase(g().strSysDbPath[0], false, false, dpwd(QStringLiteral("S")));
    openInto(kRsLockScan, kLockTable);
    if (!hasMaintenanceRow(kRsLockScan)) {
      db::Recordset& rs = g().rsSlot[kRsLockScan];
      rs.addNew();
      for (const char* field : {"A000", "A001", "A002", "A003"}) {
        rs.setValue(QLatin1String(field), kMaintenance);
      }
      rs.update();
    }
    g().rsSlot[kRsLockScan].close();
    g().rsSlot[kRsLockScan] = db::Recordset();
    openInto(kRsS000, QStringLiteral("S000"));
    openInto(kRsS100, QStringLiteral("S100"));
    return 0;
  } catch (const text::RuntimeError& e) {
    msg = openFailureText(e.number(), e.description());
    return e.number();
  }
}

bool Process_LockChk(const QString& name, const QString& owner) {
  const QString holder = owner.isEmpty() ? name : owner;
  try {
    if (!seekLockRow(name)) return false;
  } catch (const text::RuntimeError&) {
    return false;
  }
  return snull(kRsLock, QStringLiteral("M010")).toString() == holder;
}

bool Process_UnLock(const QString& name, QString& owner) {
  traceput(QStringLiteral(",[Process_UnLock](") + name + QStringLiteral(" :　") + owner +
           QLatin1Char(')'));
  if (owner.isEmpty()) owner = name;
  try {
    // Names and owners go in as bound values only; the update clears a matching holder alone.
    g().dbSlot[slotSys].execute(
        QStringLiteral("UPDATE \"lock\" SET M010 = NULL WHERE A000 = ? AND A001 = ? AND "
                       "A002 = ? AND A003 = ? AND M010 = ?"),
        {name, name, name, name, owner});
    // Other programs wait on this row: let them see the release at once.
    workspace().commitAll();
    if (!seekLockRow(name)) return false;
    return db::isNull(g().rsSlot[kRsLock].value(QStringLiteral("M010")));
  } catch (const text::RuntimeError&) {
    return false;
  }
}

namespace {

const QString kRegisteredFiles = QStringLiteral("SELECT DISTINCT A011 FROM S000 WHERE A011 <> ''");

QStringList firstColumn(const db::QueryResult& result) {
  QStringList out;
  for (const QVariantList& row : result.rows) out << row.value(0).toString();
  return out;
}

}  // namespace

QStringList registeredDataFiles() {
  db::Database& sys = g().dbSlot[slotSys];
  if (!sys.isSet()) return {};
  return firstColumn(sys.query(kRegisteredFiles));
}

QStringList registeredDataFilesAsTheyLie(const QString& sysDb, const QString& password) {
  return firstColumn(db::queryAsItLies(sysDb, password, kRegisteredFiles));
}

}  // namespace vqm
