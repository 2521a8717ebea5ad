#pragma once

// How a report names a full disk (a quota, a size limit) that stopped a write: a backup's
// archive, or the files an unpacking writes.

#include "lha/lha.h"

#include <QString>

namespace vqm {

// what + " に書き込めません。" and the full disk.
QString diskFullText(const QString& what);

// The report of an unpacking into folder that failed: text, followed by the folder that a full
// disk kept it from writing into when that is what stopped it. By the kind of the error caught,
// or by the result of the archive library's command (lha::Library::Unlha).
QString unpackFailure(const QString& text, const QString& folder, lha::ErrorKind kind);
QString unpackFailure(const QString& text, const QString& folder, int unlhaResult);

}  // namespace vqm
