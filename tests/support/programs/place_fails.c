/* Preloaded into a program (LD_PRELOAD) by the placing tests: stops it at one step of putting a
 * file at a database's name (a new file, or one moved there), as a kill or a failing disk would
 * at that moment.
 *
 *   VQM_PLACE_NAME  a pattern (fnmatch, case ignored) of the name the new file takes, without
 *                   its folder
 *   VQM_PLACE_STEP  the step:
 *     fail:rename        the rename of a file to that name fails (EIO)
 *     kill:renamed       killed once a file has taken that name by a rename
 *     stop:renamed       stopped there instead (SIGSTOP), as a live run that is busy at that
 *                        moment, until it is continued
 *     fail:sync-after    the sync of a folder that follows that rename, with no other removal,
 *                        rename or sync in between, fails (EIO)
 *     kill:after-N       killed once N renames, links or removals have been made at names the
 *                        pattern matches (either name of a rename or link): a file moved and
 *                        its journal
 *     kill:call-N        killed just before the Nth write, truncation, sync, removal, rename or
 *                        link made at a name the pattern matches, on a file open at one, or on a
 *                        folder: the engine's own calls count here too (a journal it plays back)
 *
 *   VQM_PLACE_LINKS "none": a link to a name the pattern matches fails (EPERM), as on a file
 *                   system that has none
 *
 * Each other step but kill:call-N is of the first time its call comes: the first rename to the
 * name. The database engine's own calls (its commits, the syncs of
 * its folders) go on as they are and count for nothing, and so does a call that fails. The library
 * takes itself out of the environment, so that the programs the program starts run
 * undisturbed. */

#include "engine_caller.h"

#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* pattern = NULL;
static const char* step = "";
static int noLinks = 0;
/* Whether the program's last removal, rename or sync was the first rename to the name. */
static int justRenamed = 0;
static int renamedBefore = 0;

__attribute__((constructor)) static void setUp(void) {
  pattern = getenv("VQM_PLACE_NAME");
  const char* s = getenv("VQM_PLACE_STEP");
  step = s != NULL ? s : "";
  const char* links = getenv("VQM_PLACE_LINKS");
  noLinks = links != NULL && strcmp(links, "none") == 0;
  unsetenv("LD_PRELOAD");
}

static const char* baseOf(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != NULL ? slash + 1 : path;
}

static int named(const char* path) {
  return pattern != NULL && fnmatch(pattern, baseOf(path), FNM_CASEFOLD) == 0;
}

static int at(const char* name) { return strcmp(step, name) == 0; }

static void dieHere(void) { kill(getpid(), SIGKILL); }

static int countingCalls(void) { return strncmp(step, "kill:call-", 10) == 0; }

/* Whether a call on the descriptor counts for kill:call-N: a folder, or a file of the pattern. */
static int openAtNamed(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return 1;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  return named(path);
}

/* Before a call that kill:call-N counts where `counts` says so. */
static void beforeCall(int counts) {
  static long calls = 0;
  if (counts && ++calls == atol(step + 10)) dieHere();
}

static void beforeNamedCall(const char* path, const char* other) {
  if (countingCalls()) beforeCall(named(path) || (other != NULL && named(other)));
}

static void beforeCallOn(int fd) {
  if (countingCalls()) beforeCall(openAtNamed(fd));
}

/* A rename, link or removal that took, at `path` and (a rename's or link's other name) `other`. */
static void counted(const char* path, const char* other) {
  static long made = 0;
  if (strncmp(step, "kill:after-", 11) != 0) return;
  if (!named(path) && (other == NULL || !named(other))) return;
  if (++made == atol(step + 11)) dieHere();
}

/* -1 with errno set when the rename is to fail here. */
static int beforeRename(const char* to) {
  if (!named(to) || renamedBefore || !at("fail:rename")) return 0;
  renamedBefore = 1;
  justRenamed = 0;
  errno = EIO;
  return -1;
}

static void afterRemoval(const char* path) {
  counted(path, NULL);
  justRenamed = 0;
}

static void afterRename(const char* from, const char* to) {
  counted(from, to);
  justRenamed = 0;
  if (!named(to) || renamedBefore) return;
  renamedBefore = justRenamed = 1;
  if (at("kill:renamed")) dieHere();
  if (at("stop:renamed")) kill(getpid(), SIGSTOP);
}

static void afterFailure(void) { justRenamed = 0; }

int unlink(const char* path) {
  static int (*next)(const char*) = NULL;
  if (next == NULL) next = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  beforeNamedCall(path, NULL);
  const int r = next(path);
  if (!calledByTheEngine(__builtin_return_address(0))) r == 0 ? afterRemoval(path) : afterFailure();
  return r;
}

int unlinkat(int dir, const char* path, int flags) {
  static int (*next)(int, const char*, int) = NULL;
  if (next == NULL) next = (int (*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
  beforeNamedCall(path, NULL);
  const int r = next(dir, path, flags);
  if (!calledByTheEngine(__builtin_return_address(0))) r == 0 ? afterRemoval(path) : afterFailure();
  return r;
}

int rename(const char* from, const char* to) {
  static int (*next)(const char*, const char*) = NULL;
  if (next == NULL) next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  beforeNamedCall(from, to);
  if (beforeRename(to) != 0) return -1;
  const int r = next(from, to);
  r == 0 ? afterRename(from, to) : afterFailure();
  return r;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static int (*next)(int, const char*, int, const char*) = NULL;
  if (next == NULL)
    next = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
  beforeNamedCall(from, to);
  if (beforeRename(to) != 0) return -1;
  const int r = next(fromDir, from, toDir, to);
  r == 0 ? afterRename(from, to) : afterFailure();
  return r;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static int (*next)(int, const char*, int, const char*, unsigned) = NULL;
  if (next == NULL) {
    next = (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
  }
  beforeNamedCall(from, to);
  if (beforeRename(to) != 0) return -1;
  const int r = next(fromDir, from, toDir, to, flags);
  r == 0 ? afterRename(from, to) : afterFailure();
  return r;
}

/* -1 with errno set when the sync is to fail here. */
static int syncStopped(int fd, const void* caller) {
  struct stat st;
  if (calledByTheEngine(caller)) return 0;
  const int folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  const int fails = folder && justRenamed && at("fail:sync-after");
  justRenamed = 0;
  if (!fails) return 0;
  errno = EIO;
  return -1;
}

int fsync(int fd) {
  static int (*next)(int) = NULL;
  if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  beforeCallOn(fd);
  return syncStopped(fd, __builtin_return_address(0)) != 0 ? -1 : next(fd);
}

int fdatasync(int fd) {
  static int (*next)(int) = NULL;
  if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  beforeCallOn(fd);
  return syncStopped(fd, __builtin_return_address(0)) != 0 ? -1 : next(fd);
}

int link(const char* from, const char* to) {
  static int (*next)(const char*, const char*) = NULL;
  if (next == NULL) next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
  beforeNamedCall(from, to);
  if (noLinks && named(to)) {
    errno = EPERM;
    return -1;
  }
  const int r = next(from, to);
  if (r == 0 && !calledByTheEngine(__builtin_return_address(0))) counted(from, to);
  return r;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static int (*next)(int, const char*, int, const char*, int) = NULL;
  if (next == NULL)
    next = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
  beforeNamedCall(from, to);
  if (noLinks && named(to)) {
    errno = EPERM;
    return -1;
  }
  const int r = next(fromDir, from, toDir, to, flags);
  if (r == 0 && !calledByTheEngine(__builtin_return_address(0))) counted(from, to);
  return r;
}

ssize_t write(int fd, const void* data, size_t size) {
  static ssize_t (*next)(int, const void*, size_t) = NULL;
  if (next == NULL) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  beforeCallOn(fd);
  return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static ssize_t (*next)(int, const void*, size_t, off_t) = NULL;
  if (next == NULL) next = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  beforeCallOn(fd);
  return next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static ssize_t (*next)(int, const void*, size_t, off64_t) = NULL;
  if (next == NULL) {
    next = (ssize_t(*)(int, const void*, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
  }
  beforeCallOn(fd);
  return next(fd, data, size, offset);
}

int ftruncate(int fd, off_t length) {
  static int (*next)(int, off_t) = NULL;
  if (next == NULL) next = (int (*)(int, off_t))dlsym(RTLD_NEXT, "ftruncate");
  beforeCallOn(fd);
  return next(fd, length);
}

int ftruncate64(int fd, off64_t length) {
  static int (*next)(int, off64_t) = NULL;
  if (next == NULL) next = (int (*)(int, off64_t))dlsym(RTLD_NEXT, "ftruncate64");
  beforeCallOn(fd);
  return next(fd, length);
}
