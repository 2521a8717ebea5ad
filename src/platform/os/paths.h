#pragma once

#include <QString>

namespace os {

// The old platform matched file names case-insensitively and the tool relies on it: every
// look-up of an existing file or folder goes through here. Returns the path as it exists on
// disk (the exact spelling when present, else the first match of each component that differs
// only in letter case or in characters CP932 stores alike, text::cp932Form), or an empty
// string when nothing matches.
QString findExisting(const QString& path);

// findExisting(path), or path itself when nothing exists yet (a new file keeps the spelling
// the tool gives it, in the folder as it exists on disk).
QString resolvePath(const QString& path);

bool exists(const QString& path);

// An absolute path with its longest part that exists spelled as on disk (looked up as
// findExisting does), then the rest as given; no link on the way is followed.
QString existingSpelling(const QString& path);

// Where an absolute path really leads: its longest part that exists (looked up as
// findExisting does) with every link on the way followed, then the rest as given. Empty when
// a link on the way leads nowhere, as its place cannot be known.
QString realPath(const QString& path);

enum class Access { Read, Write };

// Where the system refuses this process the access for want of permission: the first folder
// on the way that it may not pass, else path itself that it may not read or write, else (to
// write a path still to be made) the deepest folder there that it may not write into. Empty
// when nothing refuses, also when the way ends at a missing name to read. Looked up as
// findExisting does.
QString refusedPlace(const QString& path, Access want);

}  // namespace os
