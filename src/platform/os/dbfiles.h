#pragma once

// A database file and the rollback journal its engine keeps beside it ("<file>-journal") go
// together. A journal that a writer stopped midway left "hot" is played back into whatever file
// next bears its database's name, even another file: so before a file is put at a name, the old
// file's hot journal is played back (os/journal.h) and what journal stays is removed; a file that
// goes takes its journal along; a file that stays keeps its journal, which its next open, copy or
// move plays back. At every moment the name holds the old file as last committed or the new one,
// for every reader.
// The engine keeps no other files beside a database (no write-ahead log).
//
// An earlier version set the old file's journal aside during a placing as
// "<file>-journal-aside-<n>", n the inode number of the file it belongs to; a placing of it that
// was killed may have left one there. It is that file's journal while the name holds that file,
// and nobody's once another file holds the name: it goes back beside its file before the file is
// opened, read or played back, and whatever puts a file at a name, removes or moves one settles
// every journal set aside at it.
//
// Whatever removes, renames, copies or extracts a file at a name goes through these; the few
// places that may do so themselves are listed, with their reasons, in tests/dbfiles/allowed.txt.

#include <QByteArray>
#include <QString>

namespace os {

QString journalOf(const QString& file);

// Replaces or keeps a file that stands at a new file's name.
enum class Existing { Kept, Replaced };

// Puts a writer's finished file at the name `to`: the file (open at `fd`) is synced; the old
// file's hot journal is played back, what journal stays beside `to` removed (a journal of no file
// too), and the folder synced; the file takes the name and the folder is synced again. Both names
// are in the folder open at `folder` (AT_FDCWD: they are paths, on one volume); `from` may be
// `to` itself, for a file written at its name, whose journal then simply goes. 0, or the errno
// that stopped it: stopped before the rename (a sync that fails, a journal that cannot be played
// back (os/journal.h), a rename refused), the file keeps its own name and the old file its
// journal; a sync of the folder that fails after the rename leaves the new file at the name.
int placeWhole(int fd, int folder, const QByteArray& from, const QByteArray& to);
// The same for a file `from` in the folder open at `fromFolder` (on the same volume), which
// replaces a file at `to` only with Existing::Replaced (else EEXIST).
int placeWhole(int fd, int fromFolder, const QByteArray& from, int folder, const QByteArray& to,
               Existing existing);
// The same for a finished file that nothing has open any more (the engine's new files too, once
// closed: a descriptor closed here would drop the locks the engine holds on a file it has
// open). A file at `to` is replaced only with Existing::Replaced (else EEXIST).
int placeWhole(const QString& from, const QString& to, Existing existing = Existing::Replaced);
// The same for such a file `from` in the folder open at `fromFolder`, put at `to` in the folder
// open at `folder` (os/place.h).
int placeWhole(int fromFolder, const QByteArray& from, int folder, const QByteArray& to,
               Existing existing);

// Before a database is opened or read by its name: the journal set aside for the file that the
// name holds goes back beside it, for the file's next open to play back.
void settleJournal(const QString& file);
void settleJournal(int folder, const QByteArray& name);
// The name under which a journal is set aside at `file` for the file `inode`.
QByteArray asideJournalName(const QByteArray& file, quint64 inode);
// Every journal set aside at the name: the one of the file that the name holds goes back beside
// it, those of files that another has replaced since go.
void settleAsideJournals(const QString& file);
// The database that a journal, or a journal set aside, belongs to by its name; empty for any
// other name.
QByteArray databaseOfJournal(const QByteArray& name);

// Removes the file, then its journal; false when no file was removed (a file that stays keeps
// its journal).
bool removeWithJournal(const QString& file);
// The same for the file `name` in the folder open at `folder` (os/place.h).
bool removeWithJournal(int folder, const QByteArray& name);

// Removes a temporary file that never took its place (os/temporaries.h), then its journal, also
// when the file itself went already; false when neither was there to remove.
bool removeTemporary(const QString& temporary);

// Moves a file that stands (a database put aside, put back, moved elsewhere) as last committed:
// its hot journal played back first (a file whose journal cannot be played back stays), then
// put at `to` as placeWhole puts a file. A new file takes its name through placeWhole. A file at
// `to` is replaced only with Existing::Replaced; with Existing::Kept the file may move to another
// volume, as a copy. False when `from` stays where it was.
bool renameWithJournal(const QString& from, const QString& to, Existing existing);

// Moves the file to the user's trash, its hot journal played back first where it can be, else
// after it; false when the file stays. The name holds the file with its journal or no file; a
// journal a kill left at the name belongs to no file there, and is where the trash puts the file
// back.
bool trashWithJournal(const QString& file);

}  // namespace os
