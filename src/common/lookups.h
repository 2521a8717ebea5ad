#pragma once

// Where a table or a data file lies, from the lists the set-up builds (strTblName and
// strTblFile, the chosen unit-price data sets).

#include <QString>

namespace vqm {

// The data file and ID of a registered table and of its counterpart on the other side: a
// standard table (T1xx) also gives the user table T2xx, a user table the standard one; the
// learning, other, system and link tables (T3xx, T4xx, T000 to T090, LINK) give only the
// first pair. IDs compare exactly (callers pass upper case). An empty ID leaves the outputs
// as they were; otherwise they are cleared first and stay "" for what is not registered. A
// registered ID of any other kind draws the unexpected-value warning.
void m000filmntsys(const QString& tableId, QString& stdFile, QString& stdTable, QString& userFile,
                   QString& userTable);

// The path of a unit-price data file by its name, for kind 0 (base prices) or 1 (rental
// prices): first among the chosen data sets, then in their folders; an archive name (".lzh")
// stands for its database. "" when none is found or the kind is neither 0 nor 1.
QString M000FilPath(const QString& fileName, int kind);

// One spelling of an existing path for comparison, so that two ways of writing the same file
// compare equal: the canonical path as it is on disk, links resolved. Names that differ only
// in case are different files here and stay apart. "" when the path does not exist.
QString M000ShortPath(const QString& path);

}  // namespace vqm
