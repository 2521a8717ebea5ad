/* Preloaded into a program (LD_PRELOAD) by the kill tests: kills it with SIGKILL at the end of
 * its n-th commit, as a power cut or a kill at that moment would.
 *
 * The engine keeps its databases' rollback journals in DELETE mode: a commit ends when the
 * engine removes the journal. The program is killed just before that removal, so the journal
 * it leaves is hot by construction, whatever the load of the machine.
 *
 *   VQM_KILL_AT_COMMIT  n: the n-th removal of a journal by the engine (counted from 1)
 *   VQM_KILL_FILE       a pattern (fnmatch, case ignored): only the journals of databases whose
 *                       file name, without its folder, matches it count
 *   VQM_COMMIT_LOG      a file that gets one line per counted commit: its number and database
 *   VQM_KILL_SIGNAL     "STOP" stops the program there instead (SIGSTOP), as a live run that
 *                       is busy at that moment, until it is continued
 *
 * Only removals by the engine's own library count: the program's own removals of a journal
 * (discarding one left by a killed run) are no commit. The library takes itself out of the
 * environment, so that the programs the killed one starts run undisturbed. */

#include "engine_caller.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char kSuffix[] = "-journal";
static long killAt = 0;
static const char* pattern = NULL;
static const char* logPath = NULL;
static long counted = 0;
static int signalNumber = SIGKILL;

__attribute__((constructor)) static void setUp(void) {
  const char* at = getenv("VQM_KILL_AT_COMMIT");
  killAt = at != NULL ? strtol(at, NULL, 10) : 0;
  pattern = getenv("VQM_KILL_FILE");
  logPath = getenv("VQM_COMMIT_LOG");
  const char* sig = getenv("VQM_KILL_SIGNAL");
  if (sig != NULL && strcmp(sig, "STOP") == 0) signalNumber = SIGSTOP;
  unsetenv("LD_PRELOAD");
}

/* The database whose journal `path` names, without its folder; NULL for another file. */
static const char* journalOf(const char* path, char* name, size_t size) {
  const char* slash = strrchr(path, '/');
  const char* base = slash != NULL ? slash + 1 : path;
  const size_t length = strlen(base);
  const size_t suffix = sizeof kSuffix - 1;
  if (length <= suffix || length - suffix >= size) return NULL;
  if (strcmp(base + length - suffix, kSuffix) != 0) return NULL;
  memcpy(name, base, length - suffix);
  name[length - suffix] = '\0';
  return name;
}

static void note(long number, const char* path) {
  if (logPath == NULL) return;
  FILE* log = fopen(logPath, "a");
  if (log == NULL) return;
  fprintf(log, "%ld %s\n", number, path);
  fclose(log);
}

int unlink(const char* path) {
  static int (*next)(const char*) = NULL;
  if (next == NULL) next = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  char name[4096];
  const char* database = journalOf(path, name, sizeof name);
  if (database != NULL && calledByTheEngine(__builtin_return_address(0)) &&
      (pattern == NULL || fnmatch(pattern, database, FNM_CASEFOLD) == 0)) {
    const long number = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
    note(number, path);
    if (number == killAt) kill(getpid(), signalNumber);
  }
  return next(path);
}
