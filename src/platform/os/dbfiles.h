#pragma once

// A database file and the rollback journal its engine keeps beside it ("<file>-journal") go
// together. A journal that a killed writer left "hot" is played back into whatever file next
// bears its database's name, even another file: so a file that goes takes its journal along,
// and a new file never takes a name with the old file's journal beside it. A file that stays
// keeps its journal, which its next open plays back.
// The engine keeps no other files beside a database (no write-ahead log).
//
// At every moment of a replacement the name holds a whole file: the old one with its journal,
// or the new one without it. Until the new file has taken the name, and the folder holds that
// on disk, the old file's journal lies set aside as "<file>-journal-aside-<n>", n the inode
// number of the file it belongs to: it is that file's journal while the name holds that file
// (a placing killed, failed or undone by a power loss before its rename took), and nobody's
// once another file holds the name. A placing killed meanwhile leaves it there: whatever opens
// or reads a database by its name calls settleJournal first, and whatever puts a file at a
// name, removes or moves one settles every journal set aside at it.
//
// A file that moves keeps its inode number, and so its journal's name set aside at the new
// name: until the rename has taken on disk, its journal stands beside the old name and set aside
// at the new one too (a second name for it, or a copy), so that whichever name holds the file
// holds its journal; then it leaves the old name and goes back beside the new.
//
// Whatever removes, renames, copies or extracts a file at a name goes through these; the few
// places that may do so themselves are listed, with their reasons, in tests/dbfiles/allowed.txt.

#include <QByteArray>
#include <QString>

namespace os {

QString journalOf(const QString& file);

// Replaces or keeps a file that stands at a new file's name.
enum class Existing { Kept, Replaced };

// Puts a writer's finished file at the name `to`: the file (open at `fd`) is synced; the journal
// beside `to` is set aside (the old file's) or removed (a journal of no file), and the folder
// synced; the file takes the name; the folder is synced again, and the journal set aside goes.
// Both names are in the folder open at `folder` (AT_FDCWD: they are paths, on one volume);
// `from` may be `to` itself, for a file written at its name. 0, or the errno that stopped it:
// stopped before the rename (a sync that fails, a rename refused), the file keeps its own name
// and the old file its journal; a sync of the folder that fails after the rename leaves the new
// file at the name, which a power loss may still give back to the old one with its journal.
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

// Moves a file that stands (a database put aside, put back, moved elsewhere), its journal going
// along as said above; a file replaced at `to` keeps its journal until the move has taken, as
// with placeWhole, and the folders (both, where they differ) hold the rename on disk before
// either journal leaves. A new file takes its name through placeWhole. A file at `to` is
// replaced only with Existing::Replaced. A file without a journal may move to another volume
// where Existing::Kept; one with a journal moves only on its volume. False when `from` stays
// where it was.
bool renameWithJournal(const QString& from, const QString& to, Existing existing);

// Moves the file to the user's trash, and its journal after it; false when the file stays. The
// name holds the file with its journal or no file; a journal a kill left at the name belongs to
// no file there, and is where the trash puts the file back.
bool trashWithJournal(const QString& file);

}  // namespace os
