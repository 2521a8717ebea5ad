#pragma once

// The reference sides' calls of SQLCipher: a failed call ends the benchmark with its message.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

inline void check(int rc, sqlite3* h, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(h));
  }
}

inline sqlite3_stmt* prepare(sqlite3* h, const char* sql) {
  sqlite3_stmt* s = nullptr;
  check(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), h, sql);
  return s;
}
