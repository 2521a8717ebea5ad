#pragma once

#include "lha/lha.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace lha {

// The archive-library calls the tool makes, as thin functions over lha.h. Open archives are
// handles into this object's table; the process state owns one instance. No call shows a
// box: a failure leaves its text in lastError().
class Library {
 public:
  static constexpr int kNoEntry = -1;  // UnlhaFindFirst / UnlhaFindNext: nothing (more) found
  static constexpr int kBadHandle = 1;

  // Runs one command line (lha/command.h); 0 on success, otherwise 1 + the ErrorKind.
  int Unlha(const QString& commandLine);
  // Non-zero when the file is an archive whose headers all read; mode 3 also decodes every
  // entry and checks its CRC.
  int UnlhaCheckArchive(const QString& archive, int mode);
  // A handle on the archive's entries, 0 when it cannot be read. The mode is not used.
  uint32_t UnlhaOpenArchive(const QString& archive, uint32_t mode);
  // 0 and the first entry matching the pattern (lha::matches), else kNoEntry.
  int UnlhaFindFirst(uint32_t handle, const QString& pattern, Entry& entry);
  // 0 and the next entry matching the pattern of UnlhaFindFirst, else kNoEntry.
  int UnlhaFindNext(uint32_t handle, Entry& entry);
  int UnlhaCloseArchive(uint32_t handle);

  const QString& lastError() const { return lastError_; }

 private:
  struct OpenArchive {
    std::vector<Entry> entries;
    size_t next = 0;
    QString pattern;
  };

  int find(uint32_t handle, Entry& entry);

  std::map<uint32_t, OpenArchive> open_;
  uint32_t lastHandle_ = 0;
  QString lastError_;
};

}  // namespace lha
