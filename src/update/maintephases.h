#pragma once

// The phases of each maintenance mode, run by Mainte's frame (update/mainterun.h). Each works
// through the rows of its mode's grid with the frame's local steps.

namespace vqm {

struct MainteRun;

// Standard revision, every call: the cleanup of the user rental-price table and the
// deletion of district agency rows.
void maintePreRevision(MainteRun& run);
// The list of user rows that differ from the standard rows (UpDate.Txt).
void mainteUserList(MainteRun& run);

// Version check of each mode: compares the data versions of the rows' files; sets
// run.versionUp when a file needs the version-up program.
void mainteDiffCheck(MainteRun& run);
void mainteStdCheck(MainteRun& run);
void mainteTankaCheck(MainteRun& run);
void mainteTikuCheck(MainteRun& run);

// Apply phase of each mode, after the frame's single-set step.
void mainteDiffApply(MainteRun& run);
void mainteStdApply(MainteRun& run);
void mainteTankaApply(MainteRun& run);
void mainteTikuApply(MainteRun& run);

}  // namespace vqm
