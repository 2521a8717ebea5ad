#pragma once

// Table definitions of the suite's databases, as the sample installation and the tests create
// them, and the table-state text that every data table carries in its "Description".

#include "db/db.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace sample {

db::FieldDef field(const QString& name, db::FieldType type, int size = 0);
// Key00 is the primary index; every other index is plain unless unique is asked for.
db::IndexDef index(const QString& name, const QStringList& fields, bool unique = false);
db::TableDef table(const QString& name, std::vector<db::FieldDef> fields,
                   std::vector<db::IndexDef> indexes = {});

// Characters 1-4 the update number, 11-14 the update-kind number (bits), 16 onward the title.
QString description(int updateNo, int kindBits, const QString& title);

// A data table's definition with its Description set.
db::TableDef describedTable(db::TableDef def, int updateNo, int kindBits, const QString& title);

// VQSYS.MDB: the lock rows (A000-A003 the name, M010 the holder).
db::TableDef lockTableDef();
// VQSYS.MDB: the registered tables, Key00 on A000 and Key02 on (A011, A012).
db::TableDef s000TableDef();
db::TableDef s100TableDef();
// Vqm.Mdb: the maintenance log, Key00 on (L000, L001) and Key01 on D000.
db::TableDef logTableDef();

// Every data file: Data (A000 key, A001, I000 data version, M000 name) and Lock.
db::TableDef dataTableDef();
db::TableDef dataLockTableDef();

// Coded tables of the standard file ("T1" + code) and their user twins ("T2" + code):
// code 14: Key00 (L000, A000), Key01 (L000, A004, D000, D001), rows of items by version;
// code 16: Key00 (L000, L001, D000, D001), Key01 A010, groups of dated rows;
// code 30: Key00 L000, Key01 A010, one row per key.
db::TableDef itemTableDef(const QString& name);
db::TableDef groupTableDef(const QString& name);
db::TableDef keyedTableDef(const QString& name);
// The side rows of a detail table (T253 of T254): L000, A000, serial L001, class I000, M900.
db::TableDef sideTableDef(const QString& name);
// code 22: Key00 (L000, D000, D001, A000), rows dated by their validity period;
// the unit-price data sets (T110_..., T120_...): Key00 (L000, A000), D010 the row's update day.
db::TableDef datedTableDef(const QString& name);
db::TableDef priceTableDef(const QString& name);
// The unit-price patterns of the user twin T230 (and of the update files that bring them): a
// header a pattern, Key00 L000 (its number, from 100000 up), L001 the initial-value flag, A008
// the name an incoming pattern replaces by, A010 its title, I000 1 to replace by name alone,
// M900 marks; and its detail row in T231 (and T131), Key00 (L000, L001 0), whose D000 and
// texts M100-M119, M150-M159 are the pattern's content.
db::TableDef patternTableDef(const QString& name);
db::TableDef patternDetailTableDef(const QString& name);

// The download lists: T000 the files (L000 row, M013 name, M014 folder, D000 version,
// D001, D002 registered, L001 size, L002), T001 the times of the last run.
db::TableDef downloadFilesTableDef();
db::TableDef downloadTimesTableDef();

}  // namespace sample
