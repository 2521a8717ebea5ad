#pragma once

// A writer stopped in the middle of a transaction (a crash, a kill, a power cut, of the suite's
// programs or of this tool) leaves its rollback journal "hot" beside the database and part of
// the transaction's pages already in the file: the file's bytes alone are torn, and only the
// journal played back makes them the file as last committed. SQLite plays a hot journal back the
// first time it reads the file, before it decrypts a page, so with no key at all: before the
// tool reads a database's bytes (a copy, an archive) or puts another file at its name, it has
// SQLite do so, under SQLite's own locks. Then every reader, whatever program it is, finds the
// file as last committed, or the new one.

#include <QByteArray>
#include <QString>

#include <functional>

namespace os {

// The VFS through which a held path (os/place.h heldPath) is opened: SQLite resolves every link
// in a database's name and names the journal after what it found, which would lose the held
// folder; this one takes a held path as it is, so that the system walks it through the held
// folder at every open, the journal's too.
const char* heldFileVfs();

// Plays back the hot journal of the file `name` in the folder open at `folder`, after putting
// back the one a killed placing of an earlier version set aside for it (os/dbfiles.h). 0 when
// the name holds its file as last committed (no journal, one played back, one not hot, or no
// file); else the errno that says why the journal stays as it was, with the file: EBUSY another
// program holds the file, EACCES or EROFS it may not be written here, ELOOP a link at the
// journal's name, EIO or the system's error for a journal that cannot be read.
int playBackJournal(int folder, const QByteArray& name);
// The same for a database at `path`, reached by the link rule (os/place.h) only where a journal
// is there: a link not followed is ELOOP, named in *refusedLink.
int playBackJournal(const QString& path, QString* refusedLink = nullptr);
// The journal the next open of the file `inode` at `path` plays back, open for reading (its path
// in *journal): the hot one beside it, else, where none stands there, the one an earlier version
// set aside for it; -1 where there is none.
int openJournalToPlayBack(const QString& path, quint64 inode, QByteArray* journal);

// What commits this process's own writes under way (the engine's batches), set by the process
// state: a journal that stays live after playback may be this process's own batch, which is no
// other program's writer; it is committed, and the journal looked at again.
void setOwnWritesCommitter(std::function<void()> commit);

// What a failure to play back the journal of `file` says: the file and the reason.
QString journalFailureText(const QString& file, int err);

}  // namespace os
