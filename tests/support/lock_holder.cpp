/*
 * Forks a child that takes the lock with os::FileLock, reports over a pipe whether it got it, then
 * pauses. kill() ends the child with SIGKILL and reaps it.
 */
#include "support/lock_holder.h"

#include "os/lock.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace vqmtest {

LockHolder::LockHolder(const QString& path, std::optional<mode_t> mask) {
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    if (mask) umask(*mask);
    os::FileLock lock(path);
    const char held = lock.tryLock() ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char held = 0;
  // A failed fork leaves pid_ negative, so held_ stays false and kill() does nothing.
  held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
  close(ready[0]);
  close(ready[1]);
}

void LockHolder::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace vqmtest
