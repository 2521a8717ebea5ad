/*
 * Thin wrappers that turn lha.h calls into numeric results: every lha::Error is caught, its
 * message kept in lastError_, and a code returned instead. An opened archive is listed once by
 * list(), so later finds never reread the file. UnlhaFindFirst stores the pattern and rewinds a
 * cursor, and UnlhaFindNext continues from that cursor through the shared find().
 */
#include "lha/library.h"

#include "lha/command.h"

namespace lha {

int Library::Unlha(const QString& commandLine) {
  try {
    run(parseCommand(commandLine));
    return 0;
  } catch (const Error& e) {
    lastError_ = e.message();
    // ErrorKind counts from Io at 0, so Io returns 1 and Damaged (3) returns 4, leaving 0 for
    // success.
    return 1 + static_cast<int>(e.kind());
  }
}

int Library::UnlhaCheckArchive(const QString& archive, int mode) {
  try {
    check(archive, mode == 3 ? CheckLevel::Data : CheckLevel::Headers);
    return 1;
  } catch (const Error& e) {
    lastError_ = e.message();
    return 0;
  }
}

uint32_t Library::UnlhaOpenArchive(const QString& archive, uint32_t /*mode*/) {
  OpenArchive a;
  try {
    a.entries = list(archive);
  } catch (const Error& e) {
    lastError_ = e.message();
    return 0;
  }
  // Skips 0, the failure result, and any handle still open, including after the counter wraps past
  // the largest uint32_t.
  do {
    ++lastHandle_;
  } while (lastHandle_ == 0 || open_.count(lastHandle_) != 0);
  open_.emplace(lastHandle_, std::move(a));
  return lastHandle_;
}

int Library::UnlhaFindFirst(uint32_t handle, const QString& pattern, Entry& entry) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return kBadHandle;
  it->second.pattern = pattern;
  it->second.next = 0;
  return find(handle, entry);
}

int Library::UnlhaFindNext(uint32_t handle, Entry& entry) { return find(handle, entry); }

int Library::find(uint32_t handle, Entry& entry) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return kBadHandle;
  OpenArchive& a = it->second;
  // The cursor moves past every entry it examines, matched or not. Once it reaches the end, each
  // call returns kNoEntry until UnlhaFindFirst rewinds it.
  while (a.next < a.entries.size()) {
    const Entry& e = a.entries[a.next++];
    if (matches(a.pattern, e)) {
      entry = e;
      return 0;
    }
  }
  return kNoEntry;
}

int Library::UnlhaCloseArchive(uint32_t handle) {
  return open_.erase(handle) == 1 ? 0 : kBadHandle;
}

}  // namespace lha
