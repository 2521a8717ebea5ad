/*
 * Builds and opens the files the hierarchy path tests run against, and reads their contents back
 * as text. For a kind number, kindTables names the twin and source table pairs and the book. build
 * copies a cached empty password database for the slot, then creates the tables and adds the given
 * rows. PathTest::open fills the call, builds all five files, opens each in its slot through the
 * program's dbopen, and opens positions 0 and 1 of the four recordset groups. dump reads a table
 * through a recordset of its own. open must follow SetUp, which clears the files of an earlier
 * case; restart runs TearDown and then SetUp.
 */
#include "path_fixture.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/databases.h"
#include "sample/hierarchy.h"
#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

namespace pathtest {

using db::FieldType;
using sample::field;
using sample::index;
using sample::table;
using namespace vqm;

namespace {

// Table names and the book for one kind. twin0 and twin1 fill positions 0 and 1 of the twin group,
// src0 and src1 those of the source group, and book becomes both lngBookFrom and lngBookTo. When
// swaps is set and the mode is standard, open trades the twin names with the source names.
struct KindTables {
  QString twin0, twin1, src0, src1;
  qint32 book = 0;
  bool swaps = false;
};

// Any kind not listed here, such as 5, 9 or 12, takes the default tables. Kind 4 pairs T156 with
// T127, so its two positions come from different families.
KindTables kindTables(int kind) {
  switch (kind) {
    case 1:
      return {"T116", "T114", "T216", "T214", 0, true};
    case 2:
      return {"T126", "T124", "T226", "T224", 0, false};
    case 3:
      return {"T156", "T154", "T256", "T254", 1, false};
    case 4:
      return {"T156", "T127", "T256", "T227", 2, false};
    case 6:
      return {"T156", "T154", "T256", "T254", 0, true};
    case 7:
      return {"T166", "T164", "T266", "T264", 0, true};
    case 8:
      return {"T176", "T154", "T276", "T254", 0, false};
    case 10:
      return {"T186", "T184", "T286", "T284", 0, false};
    default:
      return {"T146", "T144", "T246", "T244", 0, false};
  }
}

// Created in every data file next to the kind's own tables, so the side tables can be opened in
// any mode. defOf also uses this list to give these names the side structure.
const QStringList kSideTables = {"T150", "T151", "T152", "T153", "T250", "T251",
                                 "T252", "T253", "T160", "T161", "T162", "T163",
                                 "T260", "T261", "T262", "T263", "T282"};

// Picks a builder by name: a hierarchy name gets the hierarchy structure, a listed side table or
// C253 gets the side structure, and any other name gets the detail structure.
db::TableDef defOf(const QString& name) {
  static const std::set<QString> hierarchies = {"T116", "T216", "T126", "T226", "T156",
                                                "T256", "T166", "T266", "T176", "T276",
                                                "T186", "T286", "T146", "T246"};
  if (hierarchies.count(name) != 0) return hierarchyDef(name);
  if (kSideTables.contains(name) || name == QLatin1String("C253")) return sideDef(name);
  return detailDef(name);
}

// An empty database of the password, made once: its copies share its salt, so the key of
// the password is derived once for all the files the tests build.
QString emptyDatabase(const QString& password) {
  static QTemporaryDir dir;
  static std::map<QString, QString> made;
  auto it = made.find(password);
  if (it != made.end()) return it->second;
  // Files are numbered by how many passwords are cached so far: the first password gets 0.mdb and
  // the second 1.mdb. The static temporary folder lives until the process ends, so cached paths
  // stay valid across tests.
  const QString file = dir.filePath(QString::number(made.size()) + QStringLiteral(".mdb"));
  sample::createDatabase(file, password, {});
  return made.emplace(password, file).first->second;
}

// Works through a workspace of its own rather than the program's slots, and closes it at the end
// so the file is free for dbopen. QFile::copy does not overwrite an existing file, so the copy
// fails unless the file was removed first. A table named in rows but not in tables is created
// before its rows are added.
void build(const QString& file, int slot, const QStringList& tables, const Content& rows) {
  const QString password = vqmtest::testPassword(pwdLetter(slot));
  ASSERT_TRUE(QFile::copy(emptyDatabase(password), file));
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, password);
  for (const QString& t : tables) d.createTable(defOf(t));
  for (const auto& [name, list] : rows) {
    if (!tables.contains(name)) d.createTable(defOf(name));
    sample::addRows(d, name, list);
  }
  ws.close();
}

// A fatal assertion here only returns from this helper, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop the test.
void openDb(const QString& file, int slot, bool readOnly = false) {
  int err = 0;
  QString msg;
  dbopen(file, slot, readOnly, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
}

void openRs(const QString& table, int rsslot, int dbslot) {
  int err = 0;
  QString msg;
  rsopen(table, rsslot, dbslot, err, false, msg);
  ASSERT_EQ(err, 0) << table.toStdString() << ": " << msg.toStdString();
}

// Null becomes "-", and a date-time keeps only its ISO date, as in 2024-04-01. Any other value
// goes through toString.
QString cell(const QVariant& v) {
  if (db::isNull(v)) return QStringLiteral("-");
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date().toString(Qt::ISODate);
  return v.toString();
}

// Opens a separate recordset on the slot's database, so the slot recordsets keep their positions.
// Each row lists every field in table order, joined with commas. An empty table returns an empty
// list without moving.
QStringList dump(int dbslot, const QString& name, const QString& indexName) {
  db::Recordset rs = g().dbSlot[dbslot].openRecordset(name);
  rs.setIndex(indexName);
  QStringList out;
  if (rs.recordCount() == 0) return out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList line;
    for (int i = 0; i < rs.fieldCount(); ++i) line << cell(rs.value(i));
    out << line.join(QLatin1Char(','));
  }
  rs.close();
  return out;
}

}  // namespace

void PathTest::SetUp() {
  VqmTest::SetUp();
  // The program folder one level down, so that the link database lies in the test's folder.
  QDir(appPath()).mkpath(QStringLiteral("Bin"));
  QDir(appPath()).mkpath(QStringLiteral("LINK"));
  g().strAppPath = path(QStringLiteral("Bin"));
  // These are removed before each case because build copies with QFile::copy, which fails when the
  // target already exists.
  for (const char* file : {"Vqm.Mdb", "upd.mdb", "std.mdb", "usr.mdb", "learn.mdb",
                           "LINK/VQLINK.MDB", "other.mdb", "src.mdb"}) {
    QFile::remove(path(QString::fromLatin1(file)));
  }
  vqmtest::writePasswords(g().strAppPath);
  vqmtest::openNewLog(path(QStringLiteral("Vqm.Mdb")));
  // Fifty spaces mean that no file has been applied yet in the run. A test marks an earlier
  // application by putting '*' at the kind's position.
  g().strRunMark = QString(50, QLatin1Char(' '));
}

void PathTest::open(int kind, int inttiku, int intmode, const Content& target,
                    const Content& source, const Content& work) {
  const KindTables k = kindTables(kind);
  // Only modes 101 and 106 count as standard. They write to the standard file through the standard
  // update slot, and the user file becomes the other side. Every other mode reverses this.
  const bool standard = intmode == 101 || intmode == 106;
  call.intla1 = kind;
  call.inttiku = inttiku;
  call.intmode = intmode;
  call.intUpdSlot = standard ? slotUpdStd : slotUpdUser;
  call.intTargetSlot = standard ? slotStd : slotUser;
  call.intOtherSlot = standard ? slotUser : slotStd;
  call.strSide = standard ? QStringLiteral("標準") : QStringLiteral("ﾕｰｻﾞｰ");
  // An inttiku of -1 selects the district data class, and any other value selects the added data
  // class.
  call.strDataClass = inttiku == -1 ? QStringLiteral("地区ﾃﾞｰﾀ") : QStringLiteral("追加ﾃﾞｰﾀ");
  call.updateFile = updatePath();
  call.fileName = QStringLiteral("upd.mdb");
  call.targetFile = fileOfSlot(call.intTargetSlot);
  call.otherFile = fileOfSlot(call.intOtherSlot);
  call.linkFile = linkPath();
  call.lngBookFrom = k.book;
  call.lngBookTo = k.book;
  // For example, kind 1 in mode 101 makes the twins T216 and T214 and the sources T116 and T114.
  // In mode 201 the names stay as listed.
  const bool swap = k.swaps && standard;
  call.tblTwin[0] = swap ? k.src0 : k.twin0;
  call.tblTwin[1] = swap ? k.src1 : k.twin1;
  call.tblSrc[0] = swap ? k.twin0 : k.src0;
  call.tblSrc[1] = swap ? k.twin1 : k.src1;
  // The other group opens the twin names in the other data file, and the target group opens the
  // source names in the target file.
  call.tblOther = call.tblTwin;
  call.tblTarget = call.tblSrc;
  // Recordset slots are assigned for all ten positions of each group, but open fills only 0 and 1.
  // Preparation uses the positions from 3 on.
  for (int i = 0; i < 10; ++i) {
    call.rsTwin[i] = 30 + i;
    call.rsSrc[i] = 40 + i;
    call.rsOther[i] = 50 + i;
    call.rsTarget[i] = 60 + i;
  }
  // T253 and T254 are always created. removeDuplicates drops names repeated by the kind or the
  // side list; for kind 3, T254 is both src1 and a listed name.
  QStringList tables = {k.twin0, k.twin1, k.src0, k.src1, "T253", "T254"};
  tables += kSideTables;
  tables.removeDuplicates();
  const Content none;
  // Source rows go only into the update file, and target rows only into the data file on the
  // target side. The other data file gets the tables with no rows.
  build(updatePath(), call.intUpdSlot, tables, source);
  build(stdPath(), slotStd, tables, call.intTargetSlot == slotStd ? target : none);
  build(userPath(), slotUser, tables, call.intTargetSlot == slotUser ? target : none);
  build(path(QStringLiteral("learn.mdb")), slotLearn, {}, {{"T352", {}}, {"T362", {}}});
  build(linkPath(), slotLink, {}, work);
  // All files are opened only after all of them are built, so none is held open while build copies
  // onto it.
  for (const auto& [file, slot] :
       std::vector<std::pair<QString, int>>{{updatePath(), call.intUpdSlot},
                                            {stdPath(), slotStd},
                                            {userPath(), slotUser},
                                            {path(QStringLiteral("learn.mdb")), slotLearn},
                                            {linkPath(), slotLink}}) {
    ASSERT_NO_FATAL_FAILURE(openDb(file, slot));
  }
  // Twin and source recordsets come from the update slot, other recordsets from the other slot,
  // and target recordsets from the target slot.
  for (int i = 0; i < 2; ++i) {
    ASSERT_NO_FATAL_FAILURE(openRs(call.tblTwin[i], call.rsTwin[i], call.intUpdSlot));
    ASSERT_NO_FATAL_FAILURE(openRs(call.tblSrc[i], call.rsSrc[i], call.intUpdSlot));
    ASSERT_NO_FATAL_FAILURE(openRs(call.tblOther[i], call.rsOther[i], call.intOtherSlot));
    ASSERT_NO_FATAL_FAILURE(openRs(call.tblTarget[i], call.rsTarget[i], call.intTargetSlot));
  }
}

// Closes the update slot so the table can be deleted through a separate connection, then reopens
// the slot with readOnly set. The recordsets opened earlier on that slot are not reopened.
void PathTest::dropUpdateTable(const QString& table) {
  int err = 0;
  QString msg;
  dbclose(call.intUpdSlot, err, false, msg);
  {
    db::Database d = g().workspace->openDatabase(updatePath(), false, false,
                                                 vqmtest::testPassword(pwdLetter(call.intUpdSlot)));
    d.deleteTable(table);
    d.close();
  }
  ASSERT_NO_FATAL_FAILURE(openDb(updatePath(), call.intUpdSlot, true));
}

// Closes the target slot and opens its file again with readOnly set. Only target positions 0 and 1
// are reopened.
void PathTest::reopenTargetReadOnly() {
  int err = 0;
  QString msg;
  dbclose(call.intTargetSlot, err, false, msg);
  ASSERT_NO_FATAL_FAILURE(openDb(call.targetFile, call.intTargetSlot, true));
  for (int i = 0; i < 2; ++i) {
    ASSERT_NO_FATAL_FAILURE(openRs(call.tblTarget[i], call.rsTarget[i], call.intTargetSlot));
  }
}

// Any slot other than slotStd maps to the user file.
QString PathTest::fileOfSlot(int slot) const { return slot == slotStd ? stdPath() : userPath(); }

QStringList PathTest::targetRows(const QString& table, const QString& index) const {
  return dump(call.intTargetSlot, table, index);
}

QStringList PathTest::linkRows(const QString& table) const {
  return dump(slotLink, table, QStringLiteral("Key00"));
}

QStringList PathTest::log() const {
  return vqmtest::logRecords(QStringLiteral("I001, M010, M011, A010, A011, A012"));
}

QStringList PathTest::boxTexts() const {
  QStringList out;
  for (const ui::Box& b : boxes) out << b.text;
  return out;
}

}  // namespace pathtest
