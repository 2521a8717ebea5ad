#pragma once

#include <QString>
#include <QtGlobal>

namespace vqm {

// The installed data file an update file is checked against: the database slot (its marker
// table goes into the recordset slot of the same number), the marker row it must hold, the
// subject, action word and message of the record when the row is missing, and the table.
struct M200Installed {
  int slot = 0;
  QString subject;
  QString marker;
  QString word;
  QString missing;
  QString table = QStringLiteral("data");
};

// How a check speaks beyond its records: whether newer data asks the user, and whether a
// failed check is recorded once more when the marker table is closed.
struct M200CheckOptions {
  bool askNewer = true;
  bool recordAtClose = false;
};

enum class M200Version { Fits, Unreadable, NoMarker, Newer, Older };

// The marker and version check of an update file against the installed file: a missing
// marker row, or an update version other than the installed one, sets err to -1 with a record;
// newer data also marks the file to be skipped and, when asked to, asks whether the run goes on
// (Cancel sets intCancel). A marker table that cannot be opened is recorded with the error
// number left in err and the check ends there. The error texts are appended to msg.
M200Version m200CheckVersion(const M200Installed& installed, const QString& updateFileName,
                             qint16 updateVersion, qint32& err, QString& msg,
                             const M200CheckOptions& options = {});

}  // namespace vqm
