#pragma once

#include <QString>
#include <QtGlobal>

namespace vqm {

// Creates an empty table newName in the database of targetDb with the structure of table
// sourceName of the database of sourceDb: its indexes (every field ascending), its fields
// (name, type, size, Required, DefaultValue, AllowZeroLength of text and memo fields), the
// fields' Description and, except in the link database, the table's own Description. No
// rows. erc (0 on entry) is 0 after success, else the step that failed (1 indexes, 2
// fields, 3 the table, 4 field descriptions, 5 the table description) with its text in msg;
// a failure before those steps leaves the engine's error number and appends its text.
void s000tbl(int targetDb, const QString& newName, int sourceDb, const QString& sourceName,
             qint32& erc, bool show, QString& msg);

}  // namespace vqm
