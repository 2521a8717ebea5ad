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

// Another file reached as alias.table, opened with the same key.
inline void attachKeyed(sqlite3* h, const std::string& file, const std::string& key,
                        const char* alias) {
  sqlite3_stmt* a = prepare(h, (std::string("ATTACH DATABASE ? AS ") + alias + " KEY ?").c_str());
  sqlite3_bind_text(a, 1, file.data(), static_cast<int>(file.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(a, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  check(sqlite3_step(a), h, "attach");
  sqlite3_finalize(a);
}

// A file opened with its key and the engine's page cache (64 MiB), so that both sides keep as
// much of it, with a second file attached under alias with the same key.
inline sqlite3* openKeyedWith(const std::string& file, const std::string& key,
                              const std::string& attached, const char* alias) {
  sqlite3* h = nullptr;
  check(sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr), h, "open");
  check(sqlite3_key(h, key.data(), static_cast<int>(key.size())), h, "key");
  check(sqlite3_exec(h, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr), h, "cache");
  attachKeyed(h, attached, key, alias);
  return h;
}
