#pragma once

// What both sides of a benchmark must agree on: one row of aggregates over a file's table,
// read through the engine, as "a/b/c".

#include "db/db.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>

inline QString summaryOf(const QString& path, const QString& password, const QString& sql) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(path, false, true, password);
  const db::QueryResult r = d.query(sql);
  QStringList cells;
  for (const QVariant& v : r.rows.at(0)) cells << v.toString();
  return cells.join(QLatin1Char('/'));
}

// Each round's summaries of the two sides (or of a side and what it must match): false, with
// each difference printed, when they are not the same.
inline bool sameInEveryRound(const QStringList& engine, const QStringList& raw,
                             const char* engineName = "engine", const char* rawName = "raw") {
  bool same = engine.size() == raw.size();
  for (qsizetype round = 0; round < std::min(engine.size(), raw.size()); ++round) {
    if (engine[round] == raw[round]) continue;
    same = false;
    std::printf("the sides differ in round %d: %s %s, %s %s\n", static_cast<int>(round) + 1,
                engineName, qPrintable(engine[round]), rawName, qPrintable(raw[round]));
  }
  return same;
}

// A benchmark's main: an error ends it with its message and 1.
inline int runReporting(const char* name, int (*run)()) {
  try {
    return run();
  } catch (const db::DbError& e) {
    std::printf("%s: engine error %d: %s\n", name, e.number(), qPrintable(e.description()));
  } catch (const std::exception& e) {
    std::printf("%s: %s\n", name, e.what());
  }
  return 1;
}
