/* Preloaded into a program (LD_PRELOAD) by the journal tests: the program's own syncs of a file
 * fail as on a failing disk (EIO), or kill it with SIGKILL as a power cut at that moment would.
 * The engine's syncs (its commits) go on as they are.
 *
 *   VQM_SYNC  "fail" or "kill"
 *
 * The library takes itself out of the environment, so that the programs the program starts
 * run undisturbed. */

#include "engine_caller.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

static int killing = 0;
static int failing = 0;

__attribute__((constructor)) static void setUp(void) {
  const char* how = getenv("VQM_SYNC");
  killing = how != NULL && strcmp(how, "kill") == 0;
  failing = how != NULL && strcmp(how, "fail") == 0;
  unsetenv("LD_PRELOAD");
}

/* Whether the sync stops here (errno set). */
static int stopped(const void* caller) {
  if (calledByTheEngine(caller)) return 0;
  if (killing) kill(getpid(), SIGKILL);
  if (!failing) return 0;
  errno = EIO;
  return 1;
}

int fsync(int fd) {
  static int (*next)(int) = NULL;
  if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  return stopped(__builtin_return_address(0)) ? -1 : next(fd);
}

int fdatasync(int fd) {
  static int (*next)(int) = NULL;
  if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  return stopped(__builtin_return_address(0)) ? -1 : next(fd);
}
