#pragma once

// Opening a database of unknown password for a test: the letters are tried in a given order
// on a handle of our own, never through a slot, so that the system database in slot 1 and the
// maintenance log in slot 19 stay usable while their letters are tried.

#include <QString>

#include <vector>

namespace vqm {

struct ProbeResult {
  int openErr = 0;   // of the last try; 0 when a letter opened the file
  int closeErr = 0;  // of closing it again
  int slot = 0;      // the slot whose letter opened it
  QString letter;
  // What the tries appended: each refused password's text with keepRefusals, otherwise that
  // of the failed try, or of the last refusal when every letter was refused.
  QString openText;
  QString closeText;
  QString table;  // the table that the integrity check found damaged, where it names one
};

// Tries the slots' letters in order until a result other than a refused password (3031).
// keepRefusals keeps each refusal's text in openText. withIntegrity also reads every page, so
// that damage beyond the first page counts as a failed open (3049).
ProbeResult probeDatabase(const QString& path, const std::vector<int>& order, bool keepRefusals,
                          bool withIntegrity);

// Closes every slot holding the file, so that it can be rewritten (its users reopen it on
// 3420, as after any test open that replaced their slot).
void releaseSlotsOf(const QString& path);

}  // namespace vqm
