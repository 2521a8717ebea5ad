#pragma once

// The names of the program's temporaries. A file is written beside its place under a name of its
// own and takes that place only once whole; an archive is unpacked, or looked into, in a folder
// of its own. Every such name has a form that no other file has, so that what a killed run left
// is known by its name alone, and the next run removes it (db::Workspace::removeLeftovers).

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace os {

// A new file for a target, beside it: the target's name, this mark and six letters or digits
// picked for that one file (a rewrite, a whole-file write, a new download list). mkstemp's
// template "XXXXXX" picks them from the same letters.
inline constexpr char kNewFileMark[] = ".VqmNew-";
// The target's file name (a path or a bare name) with the mark and six letters or digits of
// its own.
QString newFileName(const QString& target);
QByteArray newFileName(const QByteArray& target);

// Under one fixed name each, which the next writer for the same target takes over: the file that
// a restore decodes, the archive that a backup builds (the target an ".lzh" archive), and a
// standard set's file unpacked beside its place (the target a ".mdb" file).
inline constexpr char kRestoreMark[] = ".VqmRes";
QString restoreTemporary(const QString& target);
QString archiveTemporary(const QString& archive);
QString stagedSetFile(const QString& target);

// The folders of os::StagingFolder, each kind under its own prefix and six letters or digits.
enum class Staging {
  Extraction,   // the entries of an archive, until every one has passed its check
  DllUpdate,    // the program files that the DLL update installs
  BackupCheck,  // the manifest of a backup that the check reads
  ArchiveLook,  // the data files that the information window lists from an archive
};
QString stagingPrefix(Staging kind);
// A staging folder's name: its kind's prefix and six letters or digits of its own.
QByteArray newStagingName(Staging kind);

// What a name found in a folder stands for: a temporary file (or its journal) written for the
// file named `of` in the same folder, a staging folder, or nothing of this program's. A journal
// an earlier version set aside while a file took its database's name (os/dbfiles.h) is none of
// them.
struct Temporary {
  enum class Kind { None, File, Folder };
  Kind kind = Kind::None;
  QString of;            // Kind::File: the name of the file it was written for
  bool journal = false;  // Kind::File: the temporary file's journal
};
Temporary temporaryOf(const QString& name);

// The temporary files in the folder, each once with its path (its journal goes with it,
// os::removeTemporary), and the staging folders in it.
struct FoundTemporary {
  Temporary temporary;
  QString path;
};
std::vector<FoundTemporary> temporariesIn(const QString& folder);

// Calls `each` for every temporary in the folder as temporariesIn finds them, the folder judged
// by the link rule and held (os/place.h), so that a link another user put at it or on its way
// leads nothing elsewhere: `held` reaches the name through the held folder, for what reads or
// removes it; `real` is where it is, to show. None where the rule refuses the folder.
void forEachTemporaryIn(
    const QString& folder,
    const std::function<void(const Temporary& t, const QString& held, const QString& real)>& each);

}  // namespace os
