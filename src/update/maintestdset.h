#pragma once

#include <QString>

namespace vqm {

struct MainteRun;

// Installs the complete standard set of a standard revision's archive "vq標準.lzh" in place of
// the installed standard data file stdPath (and its second file, stdPath with "2" before the
// first "."). The driver has renamed the installed files to "bak_" + their names before the
// call. Only the two standard files are taken from the archive; each is unpacked beside its
// place and renamed into it once its length is verified. Then the split state is recorded, the
// set merged when the single-set option asks, the labour-rate text files removed and the
// version-up program run on the new file; the backups go only after all that succeeded. Any
// failure (a cancel during the version-up wait included) puts the backups back under their own
// names. The records name archivePath as it was passed, the archive's own path.
void maintestdset(MainteRun& run, QString& archivePath, const QString& stdPath);

// A "bak_" file beside stdPath is the installed file of a set whose installation never
// finished (the process was killed: a finished one removes or gives back its backups, that of
// stdPath last while giving back and first while removing): it and the second file's backup
// are renamed over what that installation left under the files' own names. A second file's
// backup without the first's is the old file of a finished installation and goes.
void takeBackUnfinishedSet(const QString& stdPath);

}  // namespace vqm
