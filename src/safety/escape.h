#pragma once

// The identity of the escape archive a run made: its path, size, time and checksum. A run
// that has to write its escape backup back writes back only the archive it (or, for a resumed
// run, the run it resumes) made; an archive of the same name that an earlier run left holds
// older data. The identity is kept with the resume state in the program folder, so that a
// run resumed in a new process finds it.
//
// Every archive a backup of this installation writes is kept the same way, with where each of
// its files really was: a restore trusts the paths of an archive that is still as written.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vqm {

struct EscapeArchive {
  QString path;  // canonical
  qint64 size = 0;
  qint64 modified = 0;  // ms since the epoch
  QByteArray sha256;
  QStringList paths;      // the files the run backed up into it: all that its restore writes back
  QStringList realPaths;  // where each of paths really was, links followed ("" unknown)
  int operation = -1;     // the operation of the run that made it (-1: not kept)
};

// The archive now is the one identified: same contents, time and name (names compare
// regardless of case, as the suite's programs name files).
bool sameEscape(const std::optional<EscapeArchive>& now, const EscapeArchive& kept);

// The identity of the archive as it is now; nullopt when it does not exist or cannot be read.
std::optional<EscapeArchive> identifyEscape(const QString& archive);
// The same of the file open at fd under the archive's name: what a check finds holds for the
// bytes read from there, whatever is renamed to that name since.
std::optional<EscapeArchive> identifyEscape(const QString& archive, int fd);

// The paths of a backup list (each followed by "|").
QStringList escapePaths(const QString& list);

// Keeps the identity for a resumed run; false when it could not be written.
bool saveEscapeRecord(const EscapeArchive& escape);
// The identity a run kept; nullopt when none is kept (or the record is unreadable).
std::optional<EscapeArchive> loadEscapeRecord();
// Drops the kept identity: the run it belonged to has ended or a new run begins.
void forgetEscapeRecord();

// Keeps the identity of an archive a backup wrote, in place of what was kept for that path
// (records of archives since removed or replaced go too); false when it could not be written.
bool recordBackup(const EscapeArchive& archive);
// What was kept of the archive at this path when it was written, while the file keeps its size
// and time (its contents are not read); nullopt otherwise.
std::optional<EscapeArchive> keptBackup(const QString& archive);
// The kept identity when the archive is still as it was written; nullopt otherwise.
std::optional<EscapeArchive> writtenBackup(const QString& archive);
// The same for the archive open at fd: the file whose bytes are then restored.
std::optional<EscapeArchive> writtenBackup(const QString& archive, int fd);

}  // namespace vqm
