#pragma once

// The reference sides' calls of SQLCipher: a failed call ends the benchmark with its message.

#include "db/internal.h"  // the engine's batch rule, which the references follow
#include "timing.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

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

// The key SQLCipher 4 derives from a passphrase for a file (PBKDF2-HMAC-SHA512, 256,000 rounds
// over the salt in the file's first 16 bytes), in its raw form x'key salt': a file opened or
// attached with it derives nothing. The engine's process holds its keys before any timing
// starts; the reference derives its keys here, outside the timing, to do the same work.
inline std::string rawKeyOf(const std::string& file, const std::string& passphrase) {
  constexpr int kSaltBytes = 16;
  constexpr int kKeyBytes = 32;
  unsigned char salt[kSaltBytes];
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(salt), kSaltBytes)) {
    throw std::runtime_error("no salt in " + file);
  }
  unsigned char key[kKeyBytes];
  PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), salt, kSaltBytes,
                    256000, EVP_sha512(), kKeyBytes, key);
  std::string raw = "x'";
  const auto hex = [&raw](const unsigned char* bytes, int n) {
    static const char* const kDigits = "0123456789abcdef";
    for (int i = 0; i < n; ++i) {
      raw += kDigits[bytes[i] >> 4];
      raw += kDigits[bytes[i] & 15];
    }
  };
  hex(key, kKeyBytes);
  hex(salt, kSaltBytes);
  return raw + "'";
}

// Another file reached as alias.table, opened with its key.
inline void attachKeyed(sqlite3* h, const std::string& file, const std::string& key,
                        const std::string& alias) {
  sqlite3_stmt* a = prepare(h, ("ATTACH DATABASE ? AS " + alias + " KEY ?").c_str());
  sqlite3_bind_text(a, 1, file.data(), static_cast<int>(file.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(a, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  check(sqlite3_step(a), h, "attach");
  sqlite3_finalize(a);
}

struct Attached {
  std::string file;
  std::string key;  // a passphrase or a raw key (rawKeyOf)
  std::string alias;
};

// A file opened with its key and the engine's page cache (64 MiB), so that both sides keep as
// much of it, with other files attached (a missing one is created), each with the same cache as
// the engine gives every file it opens. SQLCipher derives a
// passphrase's key at the first read of a file, not when it is given: every file's schema is read
// here, so that no derivation is left for the work that follows.
inline sqlite3* openKeyed(const std::string& file, const std::string& key,
                          const std::vector<Attached>& attached = {}) {
  sqlite3* h = nullptr;
  check(sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), h,
        "open");
  check(sqlite3_key(h, key.data(), static_cast<int>(key.size())), h, "key");
  std::vector<std::string> schemas = {"main"};
  for (const Attached& a : attached) {
    attachKeyed(h, a.file, a.key, a.alias);
    schemas.push_back(a.alias);
  }
  for (const std::string& schema : schemas) {
    check(sqlite3_exec(h, ("PRAGMA " + schema + ".cache_size = -65536").c_str(), nullptr, nullptr,
                       nullptr),
          h, "cache");
    check(sqlite3_exec(h, ("SELECT count(*) FROM " + schema + ".sqlite_master").c_str(), nullptr,
                       nullptr, nullptr),
          h, "read the schema");
  }
  return h;
}

// The references make their writes durable as often as the engine does: a batch is committed
// once it is as old as the engine lets its batch grow (a second, longer while commits are
// slow), and at the end. Committing only at the end would time less work than the engine does;
// db_bench does that too, once, to show what the rule itself costs.
class RawBatch {
 public:
  enum Commits { ByTheEngineRule, OnceAtTheEnd };

  explicit RawBatch(sqlite3* h, Commits commits = ByTheEngineRule) : h_(h), commits_(commits) {
    begin();
  }
  RawBatch(const RawBatch&) = delete;
  RawBatch& operator=(const RawBatch&) = delete;

  void afterWrite() {
    using namespace db::detail;
    if (commits_ == OnceAtTheEnd) return;
    const double interval = std::clamp<double>(kCommitTimeFactor * lastCommitMs_, kCommitIntervalMs,
                                               kMaxBusyIntervalMs);
    if (bench::msSince(start_) < interval) return;
    commit();
    begin();
  }
  void commit() {
    const auto start = bench::Clock::now();
    check(sqlite3_exec(h_, "COMMIT", nullptr, nullptr, nullptr), h_, "commit");
    lastCommitMs_ = bench::msSince(start);
  }

 private:
  void begin() {
    check(sqlite3_exec(h_, "BEGIN", nullptr, nullptr, nullptr), h_, "begin");
    start_ = bench::Clock::now();
  }
  sqlite3* h_;
  Commits commits_;
  bench::Clock::time_point start_;
  double lastCommitMs_ = 0;
};
