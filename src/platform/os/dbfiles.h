#pragma once

// A database file and the rollback journal its engine keeps beside it ("<file>-journal") go
// together. A journal that a killed writer left "hot" is played back into whatever file next
// bears its database's name, even another file: so a file that goes takes its journal along,
// and a new file that takes a name first discards the journal lying beside that name. A file
// that stays keeps its journal, which its next open plays back.
// The engine keeps no other files beside a database (no write-ahead log).

#include <QString>

namespace os {

QString journalOf(const QString& file);

// Goes right before another file takes the name `file` (made, copied, extracted or renamed
// there), once that file is whole.
void discardJournal(const QString& file);

// Removes the file, then its journal; false when no file was removed (a file that stays keeps
// its journal).
bool removeWithJournal(const QString& file);

// Renames `from` to `to`, its journal going along; the journal beside `to` goes first. A file
// at `to` is replaced only with Existing::Replaced. False when `from` stays where it was.
enum class Existing { Kept, Replaced };
bool renameWithJournal(const QString& from, const QString& to, Existing existing);

// Moves the file to the user's trash, and its journal after it; false when the file stays.
bool trashWithJournal(const QString& file);

}  // namespace os
