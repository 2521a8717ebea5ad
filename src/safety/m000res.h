#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vqm {

// Writes back every file that the manifest "VqBack.Txt" of each archive of the list (paths,
// each followed by "|") names: into the folder it was backed up from when Check3(31) is on,
// else into ImText3(31). The manual restore (operation 31) asks before it overwrites a file.
// Back into the folders the files came from, it writes without a question into the
// installation's own folders and where the files of an archive that this installation wrote
// (and that is still as written) were; for other places it asks once per archive, naming them,
// No by default. When nobody can answer, such an archive is not restored at all. Places are
// compared and written as they really are, links followed. The automatic restore writes back only
// the paths its run backed up (the kept escape record). Each file is decoded beside its target
// under one temporary name and renamed over it, so a failure keeps the old file. A manifest line
// that is no four-digit entry name and absolute, normalised path is refused. Every step is logged
// (kind 21); a failure also sets intMainteErr. Cancel is honoured between files.
void M000Res(const QString& list);

// Someone can answer the restore's question about places outside the installation: a run
// that is not unattended, with a screen (or a responder).
bool restoreCanAsk();
// The places outside the installation's own folders that the manifest lines of the archive
// name and that the restore writes only once asked: all but where the files of an archive that
// this installation wrote, still as written, were (reading it whole only when there are such).
QStringList untrustedPlaces(const QString& archive, const QStringList& lines);
// Why an archive naming such places is not restored when nobody can answer: follows the
// archive's name.
QString outsideRefusal(const QStringList& places);

// A line of a backup's manifest: four-digit entry name, two blanks, an absolute path in its
// plain form (no "..", ".", "//", control characters, trailing "/"); nullopt for anything
// else, which could write where no backup came from.
struct ManifestLine {
  QString entry;
  QString folder;  // ending in "/"
  QString name;
};
std::optional<ManifestLine> parseManifestLine(const QString& text);

// A folder (ending in "/") of the installation's own, into which a manifest's path may write
// a file back: the installation root or a folder below it, the program folder, the folder of a
// registered data file, of a chosen unit-price data set or of the data files "入札履歴" and
// "実行単価", or a backup folder of the panel; each where it really is, links followed.
bool installationFolder(const QString& folder);

}  // namespace vqm
