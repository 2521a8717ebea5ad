/* For the libraries the tests preload: whether a call came from the database engine's own
 * library (its commits) rather than from the program. Included first, as it asks for the GNU
 * extensions (dladdr). */

#pragma once

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <string.h>

static inline int calledByTheEngine(const void* caller) {
  Dl_info info;
  if (dladdr(caller, &info) == 0 || info.dli_fname == NULL) return 0;
  return strstr(info.dli_fname, "sqlcipher") != NULL || strstr(info.dli_fname, "sqlite") != NULL;
}
