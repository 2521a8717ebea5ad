/*
 * Builds the setting for hierarchy update tests and reads its results back. SetUp writes the
 * passwords, opens the maintenance log, makes the folders and creates the standard, user,
 * learning, other and link files, then opens each in its slot. createFile builds every file: the
 * Data table with its marker rows, then each named table, in the layout from `layouts` or the
 * common shape. updateFile, kindCall and run build update files and drive M200Mnt against the
 * installed files, and log and textLog return what the run recorded.
 */
#include "frame_fixture.h"

#include "hierarchy_core/m200kinds.h"
#include "hierarchy_core/m200mnt.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/databases.h"
#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <QDir>
#include <QFile>

namespace frametest {

using namespace vqm;

namespace {

// One shape serves every hierarchy and detail table: Key00 begins with (L000, A000) as the
// detail tables' does, Key01 is the hierarchy order, or the detail order for the detail tables
// (codes ending in 4, and 27).
db::TableDef shapeOf(const QString& name) {
  using db::FieldType;
  using sample::field;
  // Names ending in 4, or in 27, take the detail order: T154 and T227 are detail tables, T130 is
  // not.
  const bool detail = name.endsWith(QLatin1Char('4')) || name.endsWith(QLatin1String("27"));
  const QStringList key01 =
      detail ? QStringList{"L000", "A004", "D000", "D001"}
             : QStringList{"L000", "L002", "L004", "L003", "L001", "D000", "D001"};
  return sample::table(
      name,
      {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
       field("L001", FieldType::Long), field("L002", FieldType::Long),
       field("L003", FieldType::Long), field("L004", FieldType::Integer),
       field("A004", FieldType::Text, 20), field("D000", FieldType::Date),
       field("D001", FieldType::Date), field("M010", FieldType::Text, 100),
       field("M900", FieldType::Memo)},
      {sample::index("Key00", {"L000", "A000", "L001"}), sample::index("Key01", key01)});
}

// ASSERT_EQ returns only from this function, so every caller wraps it in ASSERT_NO_FATAL_FAILURE
// to stop SetUp too.
void openIn(const QString& file, int slot) {
  int err = 0;
  QString msg;
  dbopen(file, slot, false, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
}

}  // namespace

// 27 codes, each as T1 and T2, make 54 names: code 14 gives T114 and T214.
QStringList dataTables() {
  QStringList out;
  for (const int code : {14, 16, 24, 26, 27, 30, 31, 44, 46, 50, 51, 52, 53, 54,
                         56, 60, 61, 62, 63, 64, 66, 76, 80, 81, 82, 84, 86}) {
    out << QStringLiteral("T1%1").arg(code) << QStringLiteral("T2%1").arg(code);
  }
  return out;
}

void FrameTest::SetUp() {
  VqmTest::SetUp();
  vqmtest::writePasswords(appPath());
  // The log is opened before any data file is made, and the folders exist before createFile writes
  // into data and LINK.
  ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path(QStringLiteral("Vqm.Mdb"))));
  ProcessState& s = g();
  s.strLogDir = appPath();
  for (const char* folder : {"data", "LINK", "upd"}) ASSERT_TRUE(QDir(appPath()).mkpath(folder));
  const QStringList tables = dataTables();
  // Only the standard and user files hold every data table. The link file gets no marker row.
  createFile(stdFile(), QStringLiteral("B"), {{QStringLiteral("基本_標準"), 22}}, tables);
  createFile(userFile(), QStringLiteral("C"), {{QStringLiteral("基本_ﾕｰｻﾞｰ"), 22}}, tables);
  createFile(learnFile(), QStringLiteral("D"), {{QStringLiteral("学習"), 22}},
             {QStringLiteral("T330"), QStringLiteral("T352"), QStringLiteral("T362")});
  createFile(otherFile(), QStringLiteral("E"), {{QStringLiteral("その他"), 22}},
             {QStringLiteral("T400")});
  createFile(linkFile(), QStringLiteral("L"), {}, {QStringLiteral("C253"), QStringLiteral("C254")});
  // Files are opened only after all of them exist, each through openIn so a failed open stops
  // SetUp.
  ASSERT_NO_FATAL_FAILURE(openIn(stdFile(), slotStd));
  ASSERT_NO_FATAL_FAILURE(openIn(userFile(), slotUser));
  ASSERT_NO_FATAL_FAILURE(openIn(learnFile(), slotLearn));
  ASSERT_NO_FATAL_FAILURE(openIn(otherFile(), slotOther));
  ASSERT_NO_FATAL_FAILURE(openIn(linkFile(), slotLink));
}

void FrameTest::createFile(const QString& file, const QString& letter,
                           const std::vector<Marker>& markers, const QStringList& tables,
                           const std::vector<std::pair<QString, Rows>>& rows) const {
  // The Data table comes first in every file, so addRows below always has it, even with no
  // markers.
  std::vector<db::TableDef> defs{sample::dataTableDef()};
  for (const QString& name : tables) {
    const auto own = layouts.find(name);
    defs.push_back(own != layouts.end() ? own->second : shapeOf(name));
  }
  const QString password = vqmtest::testPassword(letter);
  sample::createDatabase(file, password, defs);
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, password);
  Rows data;
  // A marker row is key, empty text, version, empty text.
  for (const Marker& m : markers) data.push_back({m.key, QString(), m.version, QString()});
  sample::addRows(d, QStringLiteral("Data"), data);
  for (const auto& [table, tableRows] : rows) sample::addRows(d, table, tableRows);
  ws.close();
}

void FrameTest::remakeUserFile(const std::vector<std::pair<QString, Rows>>& rows) {
  int err = 0;
  QString msg;
  // The user slot is closed before its file is removed, then the file is made again with password
  // C and reopened. The new rows go only into the new file.
  dbclose(slotUser, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
  ASSERT_TRUE(QFile::remove(userFile()));
  createFile(userFile(), QStringLiteral("C"), {{QStringLiteral("基本_ﾕｰｻﾞｰ"), 22}}, dataTables(),
             rows);
  ASSERT_NO_FATAL_FAILURE(openIn(userFile(), slotUser));
}

QString FrameTest::updateFile(const QString& name, const std::vector<Marker>& markers,
                              const QStringList& tables, bool standardSide) const {
  const QString file = path(QStringLiteral("upd/") + name);
  // The letter picks the password: B for the standard side, C otherwise. Update files get the
  // tables listed only.
  createFile(file, standardSide ? QStringLiteral("B") : QStringLiteral("C"), markers, tables);
  return file;
}

M200Call FrameTest::kindCall(int kind, const QString& name, int intuser) const {
  // The update file holds every data table plus T330 and T400, with no marker rows.
  const QString file = updateFile(name, {}, dataTables() + QStringList({"T330", "T400"}));
  M200Call call;
  call.intla1 = kind;
  call.intuser = intuser;
  call.intUpdSlot = slotUpdUser;
  call.intOtherSlot = slotStd;
  call.intTargetSlot = slotUser;
  call.fileName = name;
  call.otherFile = QStringLiteral("other");
  call.targetFile = QStringLiteral("target");
  call.linkFile = QStringLiteral("link");
  int err = 0;
  QString msg;
  dbopen(file, slotUpdUser, true, err, false, msg);
  // EXPECT rather than ASSERT: ASSERT_* can only return from a void function, and this one returns
  // a call.
  EXPECT_EQ(err, 0) << msg.toStdString();
  m200FillSlots(call);
  m200FillKind(call);
  return call;
}

int FrameTest::run(const QString& file, int& intKindPos, int inttiku, int intmode) {
  // These modes update the standard side. With intmode 106 the target is the standard file and the
  // other side is the user file. Any other mode, 0 among them, targets the user file.
  const bool standard = intmode == 101 || intmode == 106 || intmode == 108 || intmode == 109 ||
                        intmode == 121 || intmode == 126 || intmode == 122 || intmode == 123;
  QString other = standard ? userFile() : stdFile();
  QString target = standard ? stdFile() : userFile();
  QString link = linkFile();
  return M200Mnt(file, other, target, link, intKindPos, inttiku, intmode);
}

QStringList FrameTest::log() const {
  return log(QStringLiteral("I001, M010, M011, A010, A011, A012"));
}

QStringList FrameTest::log(const QString& columns) const { return vqmtest::logRecords(columns); }

QStringList FrameTest::textLog() const {
  QStringList out;
  for (const QString& line : vqmtest::readLogLines(path(QStringLiteral("VQS.log")))) {
    // section(',', 1) keeps everything after the first comma: "t,a,b" gives "a,b".
    out << line.section(QLatin1Char(','), 1);  // without the time
  }
  return out;
}

}  // namespace frametest
