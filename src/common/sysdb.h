#pragma once

// The system database VQSYS.MDB and its lock rows, through which the suite's programs
// coordinate. The tool never takes a lock row itself; it checks and releases "Maintenance".

#include <QString>
#include <QStringList>

namespace vqm {

// Opens the system database into slot 1 with S000 and S100 in recordset slots 1 and 2, and
// makes sure the lock row "Maintenance" exists. 0, or the error number with msg replaced by
// its description.
int s000opn(QString& msg);

// True when the lock row of that name exists and owner (empty: the name) holds it.
bool Process_LockChk(const QString& name, const QString& owner);

// Releases the row if owner holds it; true when the row exists and is free afterwards. An
// empty owner is replaced by the name, in the caller's variable too.
bool Process_UnLock(const QString& name, QString& owner);

// The data files that the rows of S000 register, full paths, each once; none while the
// system database is not open. Raises the engine's errors.
QStringList registeredDataFiles();
// The same read from the file as it lies (db::queryAsItLies), writing nothing.
QStringList registeredDataFilesAsTheyLie(const QString& sysDb, const QString& password);

}  // namespace vqm
