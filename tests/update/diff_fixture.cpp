/*
 * Sets up a differential update for the driver. SetUp points the maintenance folder at
 * root/Mainte/ with its 差分 subfolder and sets the work folder, last update number, command, trace
 * file and log folder. It then installs a standard file and a user file that have no tables of
 * their own. makeFile and makeArchive build the incoming data, and addRow lists each incoming
 * table in grid SS(0). runMainte calls the driver, and rowsOf, descriptionOf, traced and
 * registered read the outcome back.
 */
#include "diff_fixture.h"

#include "common/download.h"
#include "common/slots.h"
#include "common/state.h"
#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"
#include "update/mainte.h"

#include "lha/lha.h"
#include "os/files.h"
#include "sample/databases.h"
#include "sample/tables.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace updatetest {

using vqm::g;

// The third argument is always the same fixed text; kindBits defaults to 1.
QString desc(int updateNo, int kindBits) {
  return sample::description(updateNo, kindBits, QStringLiteral("表"));
}

void DiffTest::SetUp() {
  DataFilesTest::SetUp();
  source = path("root/Mainte/");
  work = path("root/work/");
  QDir().mkpath(source + "差分");
  QDir().mkpath(work);
  g().strMainte[2] = source;
  // This becomes the run's lastNo, while the archives' Mainte.txt carries 0013.
  g().strMainte[3] = "0012";
  g().Command = "r0 " + source;
  g().panel.ImText2(0).setText(work);
  // The grid starts with one row, so the first addRow writes row 1 and raises MaxRows to 2.
  g().panel.SS(0).setMaxRows(1);
  g().intTraceNo = 1;
  g().strTracePath = path("trace.log");
  logDir_ = path("logs");
  QDir().mkpath(logDir_);
  g().strLogDir = logDir_;
  // With empty lists both installed files hold only Data and Lock; a test that needs tables calls
  // install again.
  install({});
}

QString DiffTest::makeFile(const QString& name, const QString& letter, const QString& marker,
                           const std::vector<Table>& tables, int version) {
  const QString file = path(name);
  QDir().mkpath(QFileInfo(file).path());
  // The old file is removed so a file built again under the same name starts from nothing.
  QFile::remove(file);
  std::vector<db::TableDef> defs = {sample::dataTableDef(), sample::dataLockTableDef()};
  for (const Table& t : tables) {
    db::TableDef def = t.def;
    // With the Table defaults the Description is desc(12, 1).
    def.properties.push_back({"Description", desc(t.updateNo, t.kindBits)});
    defs.push_back(def);
  }
  const QString password = passwordOf(letter);
  sample::createDatabase(file, password, defs);
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, password);
  sample::addRows(d, "Data", {{marker, QString(), version, marker}});
  // Rows are added only after every table exists, in the order of `tables`.
  for (const Table& t : tables) sample::addRows(d, t.def.name, t.rows);
  ws.close();
  return file;
}

QString DiffTest::makeArchive(const QString& no, const std::vector<Table>& tables, int version) {
  const QString database = makeFile("stage/" + no + "/" + no + ".mdb", "B",
                                    QStringLiteral("書出_差分_標準"), tables, version);
  const QString text = path("stage/" + no + "/Mainte.txt");
  // Mainte.txt holds the number 0013 followed by CRLF.
  EXPECT_TRUE(os::writeFileAtomic(text, "0013\r\n").ok());
  const QString archive = source + "差分/" + no + ".lzh";
  // The old archive is removed so the archive holds only the two files added next.
  QFile::remove(archive);
  lha::addFile(archive, database);
  lha::addFile(archive, text);
  return archive;
}

void DiffTest::install(const std::vector<Table>& standard, const std::vector<Table>& user) {
  // The standard file uses letter B and the user file letter C. rowsOf and descriptionOf reopen
  // them with the same letters.
  stdFile = makeFile("root/data/std.mdb", "B", QStringLiteral("基本_標準"), standard);
  userFile = makeFile("root/data/user.mdb", "C", QStringLiteral("基本_ﾕｰｻﾞｰ"), user);
}

void DiffTest::addRow(const QString& file, const QString& table, const QString& userTable) {
  ui::Sheet& grid = g().panel.SS(0);
  // The current MaxRows is the index of the new row. Columns 1–2 take the incoming file and table,
  // 4–5 the standard file and the same table, and 6–7 the user file and userTable. Column 3 stays
  // empty.
  const int row = grid.MaxRows();
  grid.setMaxRows(row + 1);
  grid.setMaxCols(7);
  grid.SetText(1, row, file);
  grid.SetText(2, row, table);
  grid.SetText(4, row, stdFile);
  grid.SetText(5, row, table);
  grid.SetText(6, row, userFile);
  grid.SetText(7, row, userTable);
}

void DiffTest::runMainte(int cdc) {
  // Mainte takes the mode by reference, so it needs a local variable; the mode here is always 0.
  int mode = 0;
  vqm::Mainte(mode, cdc);
}

QStringList DiffTest::rowsOf(const QString& table, bool user) {
  db::Workspace ws;
  db::Database d =
      ws.openDatabase(user ? userFile : stdFile, false, false, passwordOf(user ? "C" : "B"));
  QStringList out;
  for (QString line : dbtest::dumpRows(d, table, "Key00")) out << line;
  ws.close();
  return out;
}

QString DiffTest::descriptionOf(const QString& table, bool user) {
  db::Workspace ws;
  db::Database d =
      ws.openDatabase(user ? userFile : stdFile, false, false, passwordOf(user ? "C" : "B"));
  // An empty field name reads the property of the table itself.
  const QString text = d.property(table, QString(), "Description").toString();
  ws.close();
  return text;
}

QStringList DiffTest::traced(const QString& text) const {
  QStringList out;
  for (const QString& line : vqmtest::readLogLines(path("trace.log"))) {
    // section(',', 1) drops the text before the first comma, which is the time, and keeps the
    // rest. For example "t, a, b" becomes "a, b".
    if (line.contains(text)) out << line.section(',', 1).trimmed();
  }
  return out;
}

void DiffTest::supplyListOf(const QString& folder, const QStringList& names,
                            const QString& letter) {
  std::vector<sample::ListedFile> files;
  for (const QString& n : names) {
    // Every listed file gets the same timestamp and 1 as its last field.
    files.push_back({n, folder, QDateTime(QDate(2024, 6, 1), QTime()), 1});
  }
  sample::createSuppliedList(source + "000000.mdb", vqmtest::testPassword(letter), files);
}

QStringList DiffTest::registered(const QString& letter) const {
  const QString local = path("root/") + vqm::localDownloadListName();
  // Without the local list the result is empty rather than an error.
  if (!QFileInfo::exists(local)) return {};
  db::Workspace ws;
  db::Database d = ws.openDatabase(local, false, false, vqmtest::testPassword(letter));
  QStringList names;
  // Names are read from M013 in L000 order.
  for (const QVariantList& r : d.query("SELECT M013 FROM T000 ORDER BY L000").rows) {
    names << r.at(0).toString();
  }
  ws.close();
  return names;
}

}  // namespace updatetest
