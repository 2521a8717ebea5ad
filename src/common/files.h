#pragma once

// Files and folders as every subsystem uses them: existence tests, free space, the update
// numbers in an archive's text entry, file operations by mode name, the companion folder of a
// data file, the common data folder and making a folder with its missing levels.
//
// Existing files and folders are looked up case-insensitively (os/paths.h). In a name, '*'
// stands for any run of characters and '?' for one, ASCII letters in any case, and "x.*" also
// matches "x"; wildcards count only in the last part of a path.

#include <QByteArray>
#include <QString>

namespace vqm {

// The existence tests answer -1 for yes and 0 for no, as the tool tests them.

// A folder of that name exists.
int direxist(const QString& path);
// A plain file matches path (wildcards allowed; a listing by pattern skips hidden files, and
// a path ending in "/" lists the folder). Folders never match.
int filexist(const QString& path);
// The old runtime's directory look-up: the bare name, as it is spelled on disk, of the first
// plain file that path names (as filexist matches it); "" when there is none.
QString Dir(const QString& path);
// A file (not a folder) of that name exists.
int fsofileexist(const QString& path);
// A folder of that name exists.
int fsofolderexist(const QString& path);

// The bytes available to this user on the volume that holds path (or would hold it, for a path
// not yet made); 0 when that cannot be read.
qint64 diskfree(const QString& path);

// True when the archive passes the archive check and holds a file whose name contains ".txt"
// and begins and ends, before its first ".", with four digits: first and last receive those
// two numbers (the last such entry listed wins). Other ".txt" names ("Mainte.txt") are passed
// over. False, with first and last unchanged, otherwise.
bool lzhinfo(const QString& archive, int& first, int& last);

// One file operation chosen by mode ("CopyFile", "CreateFolder", "DeleteFile", "FileExists",
// "FolderExists", "MoveFile", "Name", "ParentFolder", "Path"); see files.cpp for each. The
// result is 0, the mode's answer (-1/0 for the tests), or the old runtime's error number after
// a failure, which beeps and shows the error in a box titled "確認". A mode outside the list
// shows the unexpected-value warning and answers 0.
int hvFileSystemObject(const QString& mode, QString& a, QString& b);
// For modes whose outputs the caller does not keep.
int hvFileSystemObject(const QString& mode, const QString& a, const QString& b);

// The companion folder of an existing data file: its folder + "/" + its name up to the first
// "." + "files/" (for "/a/b.x.mdb": "/a/bfiles/"). path becomes the folder ending in "/",
// name the name so cut. When the file is missing (or path is empty) the failure box of
// hvFileSystemObject is shown, both stay as they were, and the result is "".
QString filesfolder(QString& path, QString& name);

// The special folder of the old shell; only the common application-data folder is known:
// VQM_COMMON_APPDATA, else $XDG_DATA_HOME. Not created. "" after a warning box otherwise.
inline constexpr int CSIDL_COMMON_APPDATA = 35;
QString SHGetFolderPath(int csidl);

// Makes sure the folder exists, making every missing level: -1 when it exists afterwards, 0
// when path is empty (no box) or making it failed (after the boxes).
int CreateFullPathFolder(const QString& path);
// Makes the missing levels of path: 0, or -1 after a box with the reason.
int SHCreateDirectoryEx(const QString& path);
// Makes each missing folder along path, then path itself. A level that cannot be made raises
// text::RuntimeError. An empty path does nothing.
void mkdirall(const QString& path);

// Replaces the file as a whole (os::writeFileAtomic). A failure raises text::RuntimeError: a
// write or placing that the system stopped as text::raiseWriteFailure says, naming the file and
// the system's error; a file that could not be made, 75 with the reason.
void writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace vqm
