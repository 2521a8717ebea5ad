// The sample installation that the tests and the demo work on: it must be what the tool
// expects of an installation, seen through the tool's own services.

#include "sample/databases.h"
#include "sample/datadump.h"
#include "sample/datasets.h"
#include "sample/installation.h"
#include "sample/maintelog.h"
#include "sample/tables.h"

#include "common/logs.h"
#include "common/registry.h"
#include "common/sibling.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"

#include "support/db_fixture.h"
#include "support/installation.h"
#include "support/sysdb_fixture.h"

#include "lha/lha.h"
#include "os/files.h"
#include "settings/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

using namespace vqm;
using namespace vqmtest;

namespace {

class SampleTest : public SampleInstallation {
 protected:
  // Opens a file into a slot through the tool's dbopen; the error number, 0 when it opened.
  int open(const QString& file, int slot) {
    int err = 0;
    QString msg;
    dbopen(file, slot, false, err, false, msg);
    return err;
  }

  void close(int slot) {
    int err = 0;
    QString msg;
    dbclose(slot, err, false, msg);
  }

  QString extractUpdate() {
    const QString work = layout().appPath + "/Temp";
    EXPECT_EQ(lha::extract(layout().diffArchive(), work), 2);
    return work + "/0013.mdb";
  }

  QString description(int slot, const QString& table) {
    return g().dbSlot[slot].property(table, "", "Description").toString();
  }

  // I000 of a Data row, -1 when the row is missing.
  int dataVersion(int slot, const QString& key) {
    db::Recordset rs = g().dbSlot[slot].openRecordset("Data");
    rs.setIndex("Key00");
    rs.seek("=", {key});
    return rs.noMatch() ? -1 : rs.value("I000").toInt();
  }
};

TEST_F(SampleTest, EveryDatabaseOpensWithThePasswordOfItsSlotLetterOnly) {
  struct Case {
    QString file;
    int slot;       // whose letter is the file's own
    int otherSlot;  // a letter that must not open it
  };
  const Case cases[] = {
      {layout().sysDb(), slotLog, slotStd},          // S
      {layout().logDb(), slotLog, slotUser},         // S
      {layout().stdFile(), slotStd, slotUser},       // B
      {layout().userFile(), slotUser, slotStd},      // C
      {extractUpdate(), slotUpdStd, slotUpdUser},    // B, as the table lists open it
      {layout().localList(), slotDown, slotLog},     // W
      {layout().suppliedList(), slotDown, slotStd},  // W
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    EXPECT_EQ(open(c.file, c.slot), 0);
    close(c.slot);
    EXPECT_EQ(open(c.file, c.otherSlot), db::kErrWrongPassword);
  }
  // The start-up opens the system database itself, lock row included.
  g().strSysDbPath[0] = layout().sysDb();
  QString msg;
  EXPECT_EQ(s000opn(msg), 0) << msg.toStdString();
  EXPECT_FALSE(Process_LockChk("Maintenance", ""));  // free until a starter takes it
}

// The slot whose password opens a registered file: by the class character of its key (the
// data-set rows by their side), the link database by its own.
int slotOfKey(const QString& key) {
  if (key == "\\LINK") return slotLink;
  const QChar side = key.startsWith('X') ? QChar(key.at(1) == '1' ? '1' : '2') : key.at(1);
  static const int kSlots[] = {slotDesign, slotStd, slotUser, slotLearn, slotOther};
  return kSlots[side.digitValue()];
}

TEST_F(SampleTest, RegisteredTablesPointAtExistingFilesAndTables) {
  g().strSysDbPath[0] = layout().sysDb();
  QString msg;
  ASSERT_EQ(s000opn(msg), 0) << msg.toStdString();
  db::Recordset& rs = g().rsSlot[1];  // S000, on Key00
  QStringList keys;
  QList<int> positions;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    const QString key = rs.value("A000").toString();
    const QString file = rs.value("A011").toString();
    const QString table = rs.value("A012").toString();
    const int position = rs.value("I011").toInt();
    SCOPED_TRACE(key.toStdString());
    keys << key;
    // Data tables have a place in the registered-table list, the chosen data sets none, the
    // link database the place before the first.
    if (key.startsWith('T')) {
      EXPECT_TRUE(key.startsWith(table.toUpper()));
      positions << position;
    } else {
      EXPECT_EQ(position, key.startsWith('X') ? 0 : -1);
    }
    ASSERT_TRUE(QFileInfo::exists(file));
    const int slot = slotOfKey(key);
    ASSERT_EQ(open(file, slot), 0);
    if (!table.isEmpty()) {
      EXPECT_TRUE(g().dbSlot[slot].hasTable(table));
    }
    close(slot);
  }
  // The set-up finds the standard and user files of a differential update by these two.
  EXPECT_TRUE(keys.contains("T114"));
  EXPECT_TRUE(keys.contains("T214"));
  EXPECT_TRUE(keys.contains("\\LINK"));
  for (const int p : positions) EXPECT_TRUE(p >= 1 && p <= 232);
  EXPECT_EQ(QSet<int>(positions.begin(), positions.end()).size(), positions.size());
}

TEST_F(SampleTest, UpdateArchiveHoldsItsDatabaseAndInformationText) {
  EXPECT_NO_THROW(lha::check(layout().diffArchive(), lha::CheckLevel::Data));
  QStringList names;
  for (const lha::Entry& e : lha::list(layout().diffArchive())) names << e.name;
  EXPECT_EQ(names, QStringList({"0013.mdb", "Mainte.txt"}));
  extractUpdate();
  QStringList lines;
  ASSERT_TRUE(os::readCp932Lines(layout().appPath + "/Temp/Mainte.txt", &lines));
  EXPECT_EQ(lines.value(0), "差分ﾃﾞｰﾀ 0013");
  EXPECT_TRUE(lines.contains("T124 材料単価"));
}

TEST_F(SampleTest, UpdateIsNewerThanTheInstalledTablesAndMeantForThem) {
  const QString update = extractUpdate();
  ASSERT_EQ(open(layout().stdFile(), slotStd), 0);
  ASSERT_EQ(open(layout().userFile(), slotUser), 0);
  ASSERT_EQ(open(update, slotUpdStd), 0);

  EXPECT_EQ(description(slotStd, "T114"), "0012      0001 単価表");
  EXPECT_EQ(description(slotUser, "T216"), "0012      0001 労務単価");
  EXPECT_EQ(description(slotUpdStd, "T130"), "0013      0002 機械損料");
  for (const char* table : {"T122", "T124", "T126", "T130", "T171"}) {
    SCOPED_TRACE(table);
    const QString incoming = description(slotUpdStd, table);
    const QString installed = description(slotStd, table);
    // The appliers' two tests: a greater update number as text, a common update-kind bit.
    EXPECT_GT(incoming.left(4), installed.left(4));
    EXPECT_NE(incoming.mid(10, 4).toInt() & installed.mid(10, 4).toInt(), 0);
    EXPECT_EQ(incoming.mid(15), installed.mid(15));
  }

  // The data versions the version check compares: the update's equals the installed one.
  EXPECT_EQ(dataVersion(slotStd, "基本_標準"), sample::kDataVersion);
  EXPECT_EQ(dataVersion(slotUser, "基本_ﾕｰｻﾞｰ"), sample::kDataVersion);
  db::Recordset rs = g().dbSlot[slotUpdStd].openRecordset("Data");
  rs.setIndex("Key00");
  rs.seek(">", {"書出_"});
  ASSERT_FALSE(rs.noMatch());
  EXPECT_TRUE(rs.value("A000").toString().startsWith("書出_"));
  EXPECT_EQ(rs.value("I000").toInt(), sample::kDataVersion);

  // The applied update number in the settings is the installed one.
  int err = 0;
  QString key = "3", msg;
  registry(nullptr, "Mainte", key, kRegRead, err, false, msg);
  EXPECT_EQ(g().strMainte[3], "0012");
}

TEST_F(SampleTest, DownloadListsMakeTheUpdateDue) {
  ASSERT_EQ(open(layout().suppliedList(), slotDown), 0);
  // The update, the next one of a newer data version, the system update, the yearly
  // unit-price files, the standard set, the user's price pattern and two district files.
  ASSERT_EQ(dbtest::dumpRows(g().dbSlot[slotDown], "T000", "Key00").size(), 10);
  // The list names the archive by its folder below the list, and its true size.
  db::Recordset rs = g().dbSlot[slotDown].openRecordset("T000");
  rs.moveFirst();
  EXPECT_EQ(rs.value("M013").toString(), "0013.lzh");
  EXPECT_EQ(QFileInfo(layout().menteDir).filePath() + "/" + rs.value("M014").toString() +
                rs.value("M013").toString(),
            layout().diffArchive());
  EXPECT_EQ(rs.value("L001").toLongLong(), QFileInfo(layout().diffArchive()).size());
  rs.close();
  close(slotDown);

  // This installation has processed the update before it and one district file.
  ASSERT_EQ(open(layout().localList(), slotDown), 0);
  db::Recordset files = g().dbSlot[slotDown].openRecordset("T000");
  EXPECT_EQ(dbtest::column(files, "M013"), QStringList({"0012.lzh", "地区02.mdb"}));
  db::Recordset times = g().dbSlot[slotDown].openRecordset("T001");
  times.setIndex("Key00");
  EXPECT_EQ(dbtest::column(times, "A000"), QStringList({"メンテナンス終了", "メンテナンス開始"}));
}

TEST_F(SampleTest, SettingsPointAtTheInstallationsFolders) {
  struct Item {
    QString section;
    int item;
    QString expected;
  };
  const QString mente = layout().menteDir + "/";
  const Item items[] = {
      {"Mainte", 2, mente},
      {"Mainte", 4, layout().backDir},
      {"Mainte", 6, layout().appPath + "/Temp"},
      {"Mainte", 9, mente},
      {"Mainte", 14, mente},
      {"Mainte.Shosai", 1, layout().menteDir},
      {"Mainte.Shosai", 100, layout().backDir},            // Sabun.BackDir
      {"Mainte.Shosai", 102, layout().appPath + "/Temp"},  // Sabun.TempDir
      {"Mainte.Shosai", 206, layout().dataDir},            // HyoKai.CopyDir
  };
  for (const Item& i : items) {
    SCOPED_TRACE(QString("%1 %2").arg(i.section).arg(i.item).toStdString());
    int err = 0;
    QString key = QString::number(i.item), msg;
    registry(nullptr, i.section, key, kRegRead, err, false, msg);
    ASSERT_EQ(err, 0) << msg.toStdString();
    const int element = i.section == "Mainte" ? i.item : 99;
    EXPECT_EQ(g().strMainte[element], i.expected);
    EXPECT_TRUE(QFileInfo(i.expected).isDir());
  }
  QStringList ini;
  ASSERT_TRUE(os::readCp932Lines(layout().vqIni(), &ini));
  EXPECT_TRUE(ini.contains("プログラム=VQ,123"));
  EXPECT_TRUE(layout().suppliedList().endsWith("/000123.mdb"));
  EXPECT_TRUE(QFileInfo(layout().editionDir(0) + "/Vq標準").isDir());
  EXPECT_TRUE(QFileInfo::exists(layout().workgroupFile()));
}

TEST_F(SampleTest, PasswordsFileIsTheOwnersAlone) {
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_FALSE(QFile::permissions(layout().passwordsFile()) & others);
  EXPECT_EQ(dpwd("C"), testPassword("C"));
  EXPECT_EQ(sample::readPasswords(layout().passwordsFile()), samplePasswords());

  const sample::Passwords random = sample::randomPasswords();
  QSet<QString> distinct;
  for (const auto& [key, pw] : random) distinct.insert(pw);
  EXPECT_EQ(distinct.size(), static_cast<qsizetype>(sample::passwordKeys().size()));
}

// The deliveries a run meets besides 0013: the next update of a newer data version, which the
// version check refuses, and what the tests add: a damaged update and a system archive.
TEST_F(SampleTest, TheOtherDeliveriesAreWhatTheRunMustRefuseOrInstall) {
  const QString work = layout().appPath + "/Temp";
  ASSERT_EQ(lha::extract(layout().diffDir + "/0014.lzh", work), 2);
  ASSERT_EQ(open(work + "/0014.mdb", slotUpdStd), 0);
  EXPECT_EQ(dataVersion(slotUpdStd, "書出_差分_標準"), sample::kDataVersion + 1);
  EXPECT_EQ(description(slotUpdStd, "T130"), "0014      0002 機械損料");
  close(slotUpdStd);

  const QString damaged = sample::addDamagedUpdate(layout());
  EXPECT_EQ(damaged, layout().diffDir + "/0015.lzh");
  EXPECT_NO_THROW(lha::check(damaged, lha::CheckLevel::Headers));
  EXPECT_THROW(lha::check(damaged, lha::CheckLevel::Data), lha::Error);
  // The table lists unpack the data file alone, which is whole.
  EXPECT_EQ(lha::extract(damaged, work, "0015.mdb"), 1);
  EXPECT_THROW(lha::extract(damaged, work), lha::Error);
  ASSERT_EQ(open(layout().suppliedList(), slotDown), 0);
  db::Recordset files = g().dbSlot[slotDown].openRecordset("T000");
  EXPECT_TRUE(dbtest::column(files, "M013").contains("0015.lzh"));
  files.close();
  close(slotDown);

  const QString system = sample::addSystemUpdate(layout(), "0013");
  EXPECT_EQ(system, layout().menteDir + "/SYS0013.lzh");
  QStringList names;
  for (const lha::Entry& e : lha::list(system)) names << e.name;
  EXPECT_EQ(names, QStringList({"VqU0013.EXE", "Mainte.txt"}));
}

// The demo's account of a run: table by table, rows added, changed and removed.
TEST_F(SampleTest, TheDataDumpTellsWhatARunChanged) {
  const QStringList before = sample::dataDump(layout());
  EXPECT_TRUE(before.contains("vq標準.mdb\tT130\t#\t0012      0003 機械損料"));
  EXPECT_TRUE(before.contains("vq標準.mdb\tT130\t1\tﾊﾞｯｸﾎｳ 0.45m3|8600|2024-04-01"));
  db::Workspace ws;
  db::Database d = ws.openDatabase(layout().stdFile(), false, false, testPassword("B"));
  d.execute("UPDATE T130 SET C000 = 1 WHERE L000 = 1");
  d.execute("DELETE FROM T130 WHERE L000 = 2");
  d.execute("INSERT INTO T130 (L000, A010) VALUES (7, 'x'), (8, 'y')");
  d.setProperty("T130", QString(), "Description", "0013      0003 機械損料");
  ws.close();
  EXPECT_EQ(sample::dataChanges(before, sample::dataDump(layout())),
            QStringList({"vq標準.mdb T130: 更新番号 0012 -> 0013, 追加 2, 変更 1, 削除 1"}));
  EXPECT_EQ(sample::dataChanges(before, before), QStringList());
}

TEST_F(SampleTest, StandInsRecordHowTheyWereCalled) {
  const auto run = [&](const QString& program, const QStringList& args) {
    QProcess p;
    p.start(layout().appPath + "/" + program, args);
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0);
  };
  run("VQ.EXE", {"Mainte"});
  run("VqD.exe", {"-3", "r0 /a b/it's"});
  run("VQV.EXE", {});
  QStringList lines;
  QFile record(layout().recordFile);
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(record.readAll()),
            "VQ.EXE\tMainte\nVqD.exe\t-3\tr0 /a b/it's\nVQV.EXE\n");
  for (const QString& name : sample::standInNames()) {
    EXPECT_TRUE(QFileInfo(layout().appPath + "/" + name).isExecutable()) << name.toStdString();
  }
}

// The version-up program's stand-in reports finished in the installation's own settings, where
// the tool polls, unless the installation is marked to have it fail; it records its call
// either way.
TEST_F(SampleTest, TheVersionUpStandInAnswersUnlessMarkedToFail) {
  const settings::Store store(layout().locations());
  for (const bool answers : {false, true}) {
    SCOPED_TRACE(answers);
    if (answers) {
      QFile::remove(layout().versionUpFailMark());
    } else {
      sample::failVersionUp(layout());
    }
    settings::Store(layout().locations()).SaveSetting("VQ", "mainte", "Mainte.verflg", "0");
    QProcess p;
    p.start(layout().appPath + "/VQV.EXE", {"M/some/where"});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), answers ? 0 : 1);
    EXPECT_EQ(store.GetSetting("VQ", "mainte", "Mainte.verflg"), answers ? "1" : "0");
  }
  EXPECT_EQ(readText(layout().recordFile), "VQV.EXE\tM/some/where\nVQV.EXE\tM/some/where\n");
}

TEST_F(SampleTest, TheConfiguredComponentAnswersAndRecordsItsCall) {
  ComponentTexts out;
  ComponentError error;
  EXPECT_TRUE(callComponent("Show_Kihon", {{"明細区分", "D"}, {"ProKubu", "0"}}, out, error));
  EXPECT_EQ(error.number, 0);
  EXPECT_EQ(readText(layout().recordFile),
            "VqComponent\tShow_Kihon\t{\"明細区分\":\"D\",\"ProKubu\":\"0\"}\n");
}

TEST_F(SampleTest, ChainedStepTakesTheLockAndAddsItsJob) {
  g().settingsStore.SaveSetting("VQ", "Mainte.Shosai", "Renzoku", "1");
  sample::prepareChainedStep(layout(), 0);
  EXPECT_EQ(g().settingsStore.GetSetting("VQ", "Mainte.Shosai", "Renzoku"), "5");
  g().strSysDbPath[0] = layout().sysDb();
  QString msg;
  ASSERT_EQ(s000opn(msg), 0);
  EXPECT_TRUE(Process_LockChk("Maintenance", ""));
}

TEST_F(SampleTest, LogReaderShowsWhatTheToolWrote) {
  EXPECT_TRUE(sample::maintenanceLog(layout()).isEmpty());
  ASSERT_EQ(open(layout().logDb(), slotLog), 0);
  int err = 0;
  QString msg;
  rsopen("T000", slotLog, slotLog, err, false, msg);
  ASSERT_EQ(err, 0);
  g().Lab8 = 1;
  EXPECT_EQ(M000LogAdd(0, "a", "b", "c", "開始", QString("1行目\r\n2行目"), 1), 0);
  close(slotLog);
  const QStringList lines = sample::maintenanceLog(layout());
  ASSERT_EQ(lines.size(), 1);
  // The first record of a run into an empty log is sequence 0.
  EXPECT_TRUE(lines[0].startsWith("1-0 | 0 | 異常 | 2024/05/15 10:00:00 |"))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("| a | b | c | 開始 | 1行目\\n2行目")) << lines[0].toStdString();
}

TEST(SampleBuild, WritesItsEditionMachineWideAndNamesItsListsAsTheEditionDoes) {
  for (const int edition : {0, 15}) {
    QTemporaryDir dir;
    const sample::Layout layout =
        sample::buildInstallation(dir.filePath("s"), samplePasswords(), edition);
    const settings::Store store(layout.locations());
    EXPECT_EQ(store.reggetvalue(settings::Root::LocalMachine, "SOFTWARE\\morvanti\\VQ\\VQM",
                                "ProKubu", ""),
              QString::number(edition));
    const QFileInfo local(layout.localList());
    EXPECT_EQ(local.exists(), edition == 0);
    EXPECT_EQ(QFileInfo::exists(local.path() + "/pqnw" + local.fileName()), edition == 15);
  }
}

TEST(SampleBuild, RefusesAFolderThatIsNotEmpty) {
  QTemporaryDir dir;
  QFile keep(dir.filePath("keep.txt"));
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  EXPECT_THROW(sample::buildInstallation(dir.path(), samplePasswords()), sample::Error);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({"keep.txt"}));
}

}  // namespace
