#pragma once

// Path strings and work folders. Paths use "/" between their parts.

#include <QString>
#include <QStringList>

#include <functional>

namespace vqm {

// folder := full up to and including its last "/" ("" when it has none); file := the rest.
void M000SplitPath(const QString& full, QString& folder, QString& file);

// The folder that holds the program folder, ending in "/" (where the suite keeps 標準, ﾕｰｻﾞｰ,
// 設計書 and Mainte).
QString programParentFolder();

// The last part of path, a trailing "/" passed over ("/a/b/" gives "b"); "" for the root or
// an empty path. Nothing on disk is consulted.
QString M000FsoFileName(const QString& path);

// Makes every missing level of path. On failure err := 1 and the reason is appended to msg;
// on success both stay as they were (the caller presets err to 0).
void M000MkDirs(const QString& path, qint32& err, QString& msg);

// Makes one of the program folder's own work folders ready (Temp, Mente): appends "/" to the
// caller's text when it lacks one, makes the folder when any level of it is missing, and otherwise
// deletes the plain files in it (not hidden or read-only ones, not sub-folders; a link goes as a
// link, its target never). The root, the home folder and the program folder are never emptied: that
// is logged. Errors are passed over.
void M000ClrDir(QString& folder);

// A work folder chosen by the user may hold the user's own files, so the tool removes from it
// only what it put there itself. Each file is noted in a list the tool keeps before it can
// appear, so that the list holds it also after a run killed midway.

// Notes the files that write is to put in place, runs write and returns what it returned. A
// file that is there already is noted only once write has succeeded: until then it may be
// the user's.
bool writeWorkFiles(const QStringList& files, const std::function<bool()>& write);
// The files that unpacking every entry of the archive writes into folder ({} when the archive
// does not read).
QStringList unpackedFiles(const QString& archive, const QString& folder);
// Removes the noted files of folder that are still there (not read-only ones: the old mark
// kept a file), and forgets them and the noted files that are gone.
void removeWorkFiles(const QString& folder);
// Where the list is kept ("" without a program folder).
QString workFileList();

}  // namespace vqm
