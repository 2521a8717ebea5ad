#pragma once

// The shapes of the hierarchy data kinds (a hierarchy table "T1x6" of nodes, its detail table
// "T1x4" of items per node and the detail's side rows) and their rows, for the hierarchy update
// files of a revision and for the installed tables they are applied to.

#include "db/db.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace sample {

QVariant day(int y, int m, int d);

// Hierarchy rows: L000 book, L001 id, L002 parent, L003 order, L004 group, D000, D001 (the
// validity period, 2024-04-01 to 2099-12-31), M010 name, M900 marks (Null when empty).
QVariantList node(qint32 book, qint32 id, qint32 parent, qint32 order, const QString& name,
                  const QString& marks = QString(), qint32 group = 0);
// Detail rows: L000 node, A000 code, A004 "N1", L003 row, D000, D001, I000 0, M900 marks.
QVariantList detail(qint32 book, const QString& code, const QString& marks = QString(),
                    const QVariant& from = day(2024, 4, 1), const QVariant& to = day(2099, 12, 31),
                    qint32 row = 0);
// Side rows: L000, A000, L001 (serial), I000 class, M900 Null.
QVariantList side(qint32 book, const QString& code, qint32 serial, qint32 cls);

// Hierarchy table: Key00 (L000, L001, D000, D001), Key01 (L000, L002, L004, L003, L001, D000,
// D001).
db::TableDef hierarchyTableDef(const QString& name);
// Detail table: Key00 (L000, A000, D000, D001, L003), Key01 (L000, A004, D000, D001, L003).
db::TableDef detailTableDef(const QString& name);
// Side table with the descriptions the side rows' walk reads (code field "コード", the
// table's update number 1).
db::TableDef describedSideTableDef(const QString& name);

}  // namespace sample
