#pragma once

// What both sides of a benchmark must agree on: one row of aggregates over a file's table,
// read through the engine, as "a/b/c".

#include "db/db.h"

#include <QStringList>

inline QString summaryOf(const QString& path, const QString& password, const QString& sql) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(path, false, true, password);
  const db::QueryResult r = d.query(sql);
  QStringList cells;
  for (const QVariant& v : r.rows.at(0)) cells << v.toString();
  return cells.join(QLatin1Char('/'));
}
