#pragma once

// A differential update as the main window hands it to the driver: the installed standard and
// user files, numbered update archives in the maintenance folder's 差分, the grid SS(0) with one
// row per incoming table, and a work folder. Every data file is at data version 2.

#include "datafiles_fixture.h"
#include "update_fixture.h"

#include "db/db.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace updatetest {

// A table of a data file: its definition, update number and rows.
struct Table {
  db::TableDef def;
  int updateNo = 12;
  std::vector<QVariantList> rows = {};
  int kindBits = 1;
};

class DiffTest : public DataFilesTest {
 protected:
  void SetUp() override;

  // A data file with its marker row (version 2 unless given) and its tables.
  QString makeFile(const QString& name, const QString& letter, const QString& marker,
                   const std::vector<Table>& tables, int version = 2);
  // The archive 差分/<no>.lzh holding <no>.mdb (letter B) and Mainte.txt.
  QString makeArchive(const QString& no, const std::vector<Table>& tables, int version = 2);
  // Appends a grid row: the file, its table, and the installed files with the same table on
  // the standard side and `userTable` on the user side ("" none).
  void addRow(const QString& file, const QString& table, const QString& userTable = QString());
  // The installed files with these tables.
  void install(const std::vector<Table>& standard, const std::vector<Table>& user = {});

  // Mainte(0, cdc) as the run controller calls it.
  void runMainte(int cdc = 0);

  // A table of the standard (or user) file: its rows walked on Key00 ("v1,v2,..."), and its
  // Description.
  QStringList rowsOf(const QString& table, bool user = false);
  QString descriptionOf(const QString& table, bool user = false);
  // Trace lines (without their times) that contain `text`.
  QStringList traced(const QString& text) const;
  QString textLog() const { return textLogIn(logDir_); }

  // The maker's download list in the maintenance folder, naming these files of its `folder`
  // ("差分/", ...), under the password of `letter`.
  void supplyListOf(const QString& folder, const QStringList& names,
                    const QString& letter = QStringLiteral("W"));
  // The names the local download list holds (none without the list).
  QStringList registered(const QString& letter = QStringLiteral("W")) const;

  QString stdFile;
  QString userFile;
  QString source;  // the maintenance folder, ending in "/"
  QString work;    // the work folder, ending in "/"

 private:
  QString logDir_;
};

QString desc(int updateNo, int kindBits = 1);

}  // namespace updatetest
