#pragma once

#include <QString>

namespace vqmtest {

// The database at path with the journal beside it "hot", as a writer killed at the end of a
// commit leaves it: the file holds a table "Killed" that the journal, played back, takes away.
// A test failure when the child (support/programs/db_hot_journal) did not leave it so.
void leaveHotJournal(const QString& path, const QString& password);

// Whether the journal's header counts pages to play back.
bool hotJournal(const QString& journal);

}  // namespace vqmtest
