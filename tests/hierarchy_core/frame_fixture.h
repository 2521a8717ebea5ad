#pragma once

// The surroundings of a hierarchy update call as the update driver leaves them: the maintenance
// log in slot 19, and the installed standard (slot 11), user (12), learning (13), other (14)
// and link (15) files open, each with its marker row and every table a kind may name. Update
// files are built beside them; all through the sample's builders.

#include "hierarchy_core/m200call.h"
#include "support/vqm_test.h"

#include "db/db.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <utility>
#include <vector>

namespace frametest {

using Rows = std::vector<QVariantList>;

// A row of table "data": key and data version.
struct Marker {
  QString key;
  int version;
};

// Every hierarchy and detail table of the standard and user data (T1.. and T2..).
QStringList dataTables();

class FrameTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;

  // A data file with the password of the letter, the rows of "data", the tables (in the
  // shape of hierarchy and detail tables) and rows for some of them.
  void createFile(const QString& file, const QString& letter, const std::vector<Marker>& markers,
                  const QStringList& tables,
                  const std::vector<std::pair<QString, Rows>>& rows = {}) const;
  // The installed user file made again (with the layouts given) and opened in its slot.
  void remakeUserFile(const std::vector<std::pair<QString, Rows>>& rows = {});
  // An update file in the folder "upd" of the test (password B for the standard side, else C).
  QString updateFile(const QString& name, const std::vector<Marker>& markers,
                     const QStringList& tables = {}, bool standardSide = false) const;

  // A call of kind on the update file name, which holds every table and is open in slot 23;
  // its slots and the kind's lists filled, the other side the standard file, the target the
  // user file (log subjects "other", "target", "link").
  vqm::M200Call kindCall(int kind, const QString& name = "u.mdb", int intuser = 0) const;

  // M200Mnt with the installed files as the driver passes them for intmode.
  int run(const QString& file, int& intKindPos, int inttiku = 0, int intmode = 0);

  // The maintenance log, each record "I001|M010|M011|A010|A011|A012".
  QStringList log() const;
  QStringList log(const QString& columns) const;
  // The lines of the text log VQS.log (the text log switched off).
  QStringList textLog() const;

  // Tables that files made from now on take in the layout given here instead of the common
  // shape of hierarchy and detail tables, by name.
  std::map<QString, db::TableDef> layouts;

  QString stdFile() const { return path(QStringLiteral("data/vq標準.mdb")); }
  QString userFile() const { return path(QStringLiteral("data/vqﾕｰｻﾞｰ.mdb")); }
  QString learnFile() const { return path(QStringLiteral("data/vq学習.mdb")); }
  QString otherFile() const { return path(QStringLiteral("data/vqその他.mdb")); }
  QString linkFile() const { return path(QStringLiteral("LINK/VQLINK.MDB")); }
};

}  // namespace frametest
