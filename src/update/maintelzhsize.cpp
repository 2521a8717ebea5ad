/*
 * Sums the unpacked sizes of an archive's entries whose names contain the standard database file
 * name, through the archive library that the shared state holds. OpenArchive ties the archive
 * handle to a scope, so the handle is closed even when an overflow throws out of the entry loop.
 */
#include "update/maintelzhsize.h"

#include "common/state.h"

#include "text/error.h"

#include <limits>

namespace vqm {
namespace {

// Closes the archive handle on every path, an overflow included.
class OpenArchive {
 public:
  // A zero handle means the open failed; maintelzhsize then returns before touching sum.
  explicit OpenArchive(const QString& archive) : handle_(g().unlha.UnlhaOpenArchive(archive, 0)) {}
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;
  // Only a handle that opened is closed, so a failed open never reaches UnlhaCloseArchive.
  ~OpenArchive() {
    if (handle_ != 0) g().unlha.UnlhaCloseArchive(handle_);
  }
  uint32_t handle() const { return handle_; }

 private:
  uint32_t handle_;
};

}  // namespace

void maintelzhsize(const QString& archive, qint32& sum) {
  lha::Library& unlha = g().unlha;
  if (unlha.UnlhaCheckArchive(archive, 1) == 0) return;
  const OpenArchive opened(archive);
  if (opened.handle() == 0) return;
  const QString wanted = QStringLiteral("vq標準.mdb");
  lha::Entry entry;
  for (int r = unlha.UnlhaFindFirst(opened.handle(), QStringLiteral("*.*"), entry); r == 0;
       r = unlha.UnlhaFindNext(opened.handle(), entry)) {
    if (!entry.name.toLower().contains(wanted)) continue;
    // The sum is built in 64 bits and written back after each matching entry, so entries already
    // counted stay in sum when a later one overflows: 2,147,483,000 plus 1,000 gives
    // 2,147,484,000, above 2,147,483,647, and throws with sum still at 2,147,483,000.
    const qint64 total = static_cast<qint64>(sum) + entry.originalSize;
    if (total > std::numeric_limits<qint32>::max()) throw text::RuntimeError(text::kErrOverflow);
    sum = static_cast<qint32>(total);
  }
}

}  // namespace vqm
