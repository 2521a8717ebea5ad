#pragma once

// The branches of a hierarchy update call, one a group of data kinds. M200Mnt runs one of them
// on the call's state after it opened the kind's tables (positions 0 and 1), and the
// completion step after it in every case. A branch logs its failures through M200Log and
// leaves them in call.lngErr.

namespace vqm {

struct M200Call;

// Kinds 27 and 28 (names, auto-load data) and the hand-off of kinds 31 and 32.
void m200Names(M200Call& call);
// Kind 330: the learning data.
void m200Learn(M200Call& call);
// Kinds 21, 22, 23 and 26: the correspondence codes.
void m200Correspondence(M200Call& call);
// Kinds 14 and 15: the pattern and initial-value copies.
void m200PatternCopy(M200Call& call);
// Kinds 11 and 16: the output-sheet and print patterns.
void m200SheetPattern(M200Call& call);
// Kinds 1 to 4, 6 to 8, 10 and 12: preparation, district deletions, name matching, numbering,
// the hierarchy copy and the detail pass.
void m200General(M200Call& call);

// After every dispatch: closes the kind's recordsets and the update file, marks the kind as
// applied in this program run, and resets the special-row settings.
void m200Complete(M200Call& call);

}  // namespace vqm
