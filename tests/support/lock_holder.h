#pragma once

// Another process that takes a lock file's lock and holds it until it is killed, as a run of
// the tool killed while holding it would leave it.

#include <QString>

#include <sys/types.h>

#include <optional>

namespace vqmtest {

class LockHolder {
 public:
  // mask: the holder's umask, where it is not this process's.
  explicit LockHolder(const QString& path, std::optional<mode_t> mask = std::nullopt);
  ~LockHolder() { kill(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether it took the lock.
  bool held() const { return held_; }
  // Kills it with SIGKILL and waits for its end; its lock file stays.
  void kill();

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

}  // namespace vqmtest
