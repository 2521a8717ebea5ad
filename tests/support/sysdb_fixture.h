#pragma once

// Installation pieces for the start-up tests: the passwords file and the system database,
// built through the engine.

#include "db/db.h"

#include <QString>

#include <map>
#include <vector>

namespace vqmtest {

// The password the tests give each key ("S" -> "pwS", "W.sibling" -> "pwW.sibling").
QString testPassword(const QString& key);

// Writes <appPath>/passwords.conf with testPassword for every key (A B C D E L S N W and
// W.sibling) except those in `left_out`.
void writePasswords(const QString& appPath, const std::vector<QString>& left_out = {});

// A new database file with the given tables, closed again.
void createDatabase(const QString& path, const QString& password,
                    const std::vector<db::TableDef>& tables);

// VQSYS.MDB as the suite ships it: tables lock (A000-A003, M010; Key00 on the four names),
// S000 and S100; the lock table left out when withLock is false.
void createSysDb(const QString& path, const QString& password, bool withLock = true);

}  // namespace vqmtest
