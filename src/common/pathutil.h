#pragma once

// Path strings and work folders. Paths use "/" between their parts.

#include "os/folder.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vqm {

// folder := full up to and including its last "/" ("" when it has none); file := the rest.
void M000SplitPath(const QString& full, QString& folder, QString& file);

// The folder that holds the program folder, ending in "/" (where the suite keeps 標準, ﾕｰｻﾞｰ,
// 設計書 and Mainte).
QString programParentFolder();

// The maintenance folder a command line gives (Command$): the text after its first blank. The
// start judges the places of the run by it, and the run registers its files by it.
QString commandSourceFolder(const QString& command);

// A folder typed into a box of the panel, as the check before a run passes it and every step of
// the run takes it: without the blanks round it, nor a last "/" (the root stays "/").
QString typedFolder(const QString& text);
// The copy-to folder of operation ind (1, 2), taken so.
QString copyToFolder(int ind);

// The last part of path, a trailing "/" passed over ("/a/b/" gives "b"); "" for the root or
// an empty path. Nothing on disk is consulted.
QString M000FsoFileName(const QString& path);

// Makes every missing level of path. On failure err := 1 and the reason is appended to msg;
// on success both stay as they were (the caller presets err to 0).
void M000MkDirs(const QString& path, qint32& err, QString& msg);

// Empties folder of the files `which` names where it is where its path puts it below base (no
// link below base leads it elsewhere). One that a link leads elsewhere (another disk, a folder
// of the user's) loses only the files the tool noted there (removeWorkFiles below); the root,
// the home folder and the program folder are never emptied. Both refusals are logged; errors
// are passed over.
void emptyFolder(const QString& folder, const QString& base, os::OpenFolder::Files which);

// Makes one of the program folder's own work folders ready (Temp, Mente): appends "/" to the
// caller's text when it lacks one, makes the folder when any level of it is missing, and otherwise
// empties it (emptyFolder below the program folder) of its plain files (not hidden or read-only
// ones, not sub-folders; a link goes as a link, its target never).
void M000ClrDir(QString& folder);

// A work folder chosen by the user may hold the user's own files, so the tool removes from it
// only what it put there itself: each file is noted with its identity once written, and goes
// only while it is still that file in that real folder. A run killed before the note leaves
// its file to the user rather than risk one of the user's.

// Runs write, which is to put the files in place, and notes those that are there afterwards;
// after a failed write only those that were not there before it: a file it may have left
// over may still be the user's. Returns what write returned.
bool writeWorkFiles(const QStringList& files, const std::function<bool()>& write);
// Notes again, as they are now, those of files that are noted: for a program of the suite
// that converts the tool's files in place.
void renoteWorkFiles(const QStringList& files);
// The files that unpacking every entry of the archive writes into folder ({} when the archive
// does not read).
QStringList unpackedFiles(const QString& archive, const QString& folder);
// Removes the noted files of folder that are still the files the tool wrote (not read-only
// ones: the old mark kept a file), and forgets them and every noted file that no longer is.
void removeWorkFiles(const QString& folder);
// Where the list is kept ("" without a program folder).
QString workFileList();

}  // namespace vqm
