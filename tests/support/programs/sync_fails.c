/* Preloaded into a program (LD_PRELOAD) by the journal tests: the program's own syncs of a file
 * fail as on a failing disk (EIO), or kill it with SIGKILL as a power cut at that moment would.
 * The engine's syncs (its commits) go on as they are.
 *
 *   VQM_SYNC       "fail" or "kill"
 *   VQM_SYNC_FILE  a pattern (fnmatch, case ignored): only the syncs of files whose name,
 *                  without its folder, matches it stop; the others go on
 *   VQM_SYNC_AFTER n: the first n syncs that would stop go on
 *
 * The library takes itself out of the environment, so that the programs the program starts
 * run undisturbed. */

#include "engine_caller.h"

#include <errno.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int killing = 0;
static int failing = 0;
static const char* pattern = NULL;
static long passing = 0;

__attribute__((constructor)) static void setUp(void) {
  const char* how = getenv("VQM_SYNC");
  killing = how != NULL && strcmp(how, "kill") == 0;
  failing = how != NULL && strcmp(how, "fail") == 0;
  pattern = getenv("VQM_SYNC_FILE");
  const char* after = getenv("VQM_SYNC_AFTER");
  passing = after != NULL ? strtol(after, NULL, 10) : 0;
  unsetenv("LD_PRELOAD");
}

/* Whether the file open at fd is one whose syncs stop. */
static int chosen(int fd) {
  if (pattern == NULL) return 1;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return 0;
  path[n] = '\0';
  const char* slash = strrchr(path, '/');
  return fnmatch(pattern, slash != NULL ? slash + 1 : path, FNM_CASEFOLD) == 0;
}

/* Whether the sync stops here (errno set). */
static int stopped(int fd, const void* caller) {
  if (calledByTheEngine(caller) || !chosen(fd)) return 0;
  if (__atomic_sub_fetch(&passing, 1, __ATOMIC_SEQ_CST) >= 0) return 0;
  if (killing) kill(getpid(), SIGKILL);
  if (!failing) return 0;
  errno = EIO;
  return 1;
}

int fsync(int fd) {
  static int (*next)(int) = NULL;
  if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  return stopped(fd, __builtin_return_address(0)) ? -1 : next(fd);
}

int fdatasync(int fd) {
  static int (*next)(int) = NULL;
  if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  return stopped(fd, __builtin_return_address(0)) ? -1 : next(fd);
}
