#pragma once

// A database file and the rollback journal its engine keeps beside it ("<file>-journal") go
// together. A journal that a killed writer left "hot" is played back into whatever file next
// bears its database's name, even another file: so a file that goes takes its journal along,
// and a new file that takes a name first discards the journal lying beside that name, once it
// is whole on disk. A file that stays keeps its journal, which its next open plays back.
// The engine keeps no other files beside a database (no write-ahead log).
//
// Whatever removes, renames, copies or extracts a file at a name goes through these; the few
// places that may do so themselves are listed, with their reasons, in tests/dbfiles/allowed.txt.

#include <QByteArray>
#include <QString>

namespace os {

QString journalOf(const QString& file);

// Replaces or keeps a file that stands at a new file's name.
enum class Existing { Kept, Replaced };

// Puts a writer's finished file at the name `to`: the file (open at `fd`) is synced, then the
// journal beside `to` goes, then the file takes the name. In that order a sync that fails, or
// a kill before the file is whole on disk, leaves the old file with its journal. Both names
// are in the folder open at `folder` (AT_FDCWD: they are paths); `from` may be `to` itself, for
// a file written at its name. 0, or the errno that stopped it: the file then keeps its own
// name and the old file its journal.
int placeWhole(int fd, int folder, const QByteArray& from, const QByteArray& to);
// The same for a finished file that nothing has open any more (the engine's new files too, once
// closed: a descriptor closed here would drop the locks the engine holds on a file it has
// open). A file at `to` is replaced only with Existing::Replaced (else EEXIST).
int placeWhole(const QString& from, const QString& to, Existing existing = Existing::Replaced);

// Removes the file, then its journal; false when no file was removed (a file that stays keeps
// its journal).
bool removeWithJournal(const QString& file);

// Removes a temporary file that never took its place (os/temporaries.h), then its journal, also
// when the file itself went already; false when neither was there to remove.
bool removeTemporary(const QString& temporary);

// Moves a file that stands (a database put aside, put back, moved elsewhere), its journal going
// along; the journal beside `to` goes first. A new file takes its name through placeWhole. A
// file at `to` is replaced only with Existing::Replaced. False when `from` stays where it was.
bool renameWithJournal(const QString& from, const QString& to, Existing existing);

// Moves the file to the user's trash, and its journal after it; false when the file stays.
bool trashWithJournal(const QString& file);

}  // namespace os
