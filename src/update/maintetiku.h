#pragma once

// What the district update's version check and apply phase (update/maintephases.h) share.

#include <QString>

namespace vqm::tiku {

// Above this length (1.5 GiB) the user file of editions 15 and 18 is compacted during the run.
inline constexpr qint64 kUserFileLimit = 1024LL * 1024 * 1024 + 1024LL * 1024 * 1024 / 2;

// The length of a file in bytes, -1 when it cannot be read (callees.fileLength in tests).
qint64 fileLength(const QString& path);
// Strictly longer than the limit.
bool isLarge(qint64 length);
// Edition 15 or 18 with "TikuMainteCom" on: the run keeps the user file small.
bool compacting();
// A design-document file of the district update ("vq金入設計書*.mdb"), by its lower-case name.
bool isDesignDocument(const QString& lowerName);

}  // namespace vqm::tiku
