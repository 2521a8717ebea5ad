#pragma once

// The in-house mode of a split standard set: the tables T150 to T153 of the second standard
// file (strStdMdb2) replace those of the standard data file (strStdMdb), which then holds the
// whole set.

namespace vqm {

// Replaces the rows of T150, T151, T152 and T153 of strStdMdb with those of strStdMdb2, all
// four in one transaction: after any failure both files are as they were. The second file is
// deleted only once the merge is verified (equal row counts per table, integrity check "ok"),
// so callers do not delete it themselves. Shows its progress on frmProgress. Opens strStdMdb
// into database slot 11 and T150 into recordset slot 0 and closes both at the end. Failures
// raise (db::DbError) to the caller; True otherwise.
bool M000StdMerge();

}  // namespace vqm
