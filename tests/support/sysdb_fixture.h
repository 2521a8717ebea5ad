#pragma once

// Installation pieces for the start-up tests: the passwords file and the system database,
// built by the sample installation's builders (tools/sample) with the tests' passwords.

#include "db/db.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace vqmtest {

// The password the tests give each key ("S" -> "pwS", "W.sibling" -> "pwW.sibling").
QString testPassword(const QString& key);

// Writes the installation's protected passwords file <appPath>/passwords.conf (owner only)
// with testPassword for every key (A B C D E L S N W and W.sibling) except those in
// `left_out`.
void writePasswords(const QString& appPath, const std::vector<QString>& left_out = {});

// A new database file with the given tables, closed again.
void createDatabase(const QString& path, const QString& password,
                    const std::vector<db::TableDef>& tables);

// VQSYS.MDB as the suite ships it: tables lock (A000-A003, M010; Key00 on the four names),
// S000 and S100; the lock table left out when withLock is false.
void createSysDb(const QString& path, const QString& password, bool withLock = true);

// T000 of Vqm.Mdb, the maintenance log: L000 run, L001 sequence, I000 kind, I001 status,
// D000 date and time as text, A010-A012 subjects, M010 action, M011 message; Key00 on
// (L000, L001), Key01 on D000.
db::TableDef logTableDef();

// Vqm.Mdb with its empty log table.
void createLogDb(const QString& path, const QString& password);

// A new Vqm.Mdb at path (password of S), open in database and recordset slot 19 as a run keeps
// it, with run number 1; assert with ASSERT_NO_FATAL_FAILURE.
void openNewLog(const QString& path);
// The records of the log open in slot 19 in their order, each as the given columns (a list for
// SELECT) joined by "|".
QStringList logRecords(const QString& columns);

// The lines of a CP932 text file, each ended by CRLF; an empty list when it is missing. A lone
// LF or CR stays inside its line and a last line without CRLF is marked "<no CRLF>", so a
// wrong line end shows in the comparison.
QStringList readLogLines(const QString& path);

}  // namespace vqmtest
