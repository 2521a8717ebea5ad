#pragma once

#include <QString>
#include <QtGlobal>

namespace vqm {

// The installed data file an update file is checked against: the database slot (its table
// "data" goes into the recordset slot of the same number), the marker row it must hold, and
// the subject, action word and message of the record when the row is missing.
struct M200Installed {
  int slot = 0;
  QString subject;
  QString marker;
  QString word;
  QString missing;
};

// The marker and version check of an update file against the installed file: a missing
// marker row, or an update version other than the installed one, sets err to -1 with a record;
// newer data also asks whether the run goes on (Cancel sets intCancel) and marks the file to
// be skipped. A "data" table that cannot be opened is recorded with the error number left in
// err and the check ends there. The error texts are appended to msg.
void m200CheckVersion(const M200Installed& installed, const QString& updateFileName,
                      qint16 updateVersion, qint32& err, QString& msg);

}  // namespace vqm
