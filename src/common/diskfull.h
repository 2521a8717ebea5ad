#pragma once

// How a report names what stopped a write besides the file it was writing: a full disk (a
// quota, a size limit) under a backup's archive or the files an unpacking writes, or the place
// refused on the way to them (a link the run may not follow, a folder it may not write).

#include "lha/lha.h"

#include <QString>

namespace vqm {

// what + " に書き込めません。" and the full disk.
QString diskFullText(const QString& what);

// The refusal of the place that keeps files from being made in folder ("[...]へのｱｸｾｽが拒否さ
// れました。"); "" when nothing there is refused.
QString refusedWriteText(const QString& folder);

// The report of an unpacking into folder that failed: text, followed by the folder that a full
// disk kept it from writing into, by the place refused on the way to the folder, or by the file
// and the system's reason where the disk failed, when that is what stopped it. By the error
// caught, or by the result of the archive library's last command (g().unlha.Unlha).
QString unpackFailure(const QString& text, const QString& folder, const lha::Error& e);
QString unpackFailure(const QString& text, const QString& folder, int unlhaResult);

}  // namespace vqm
