// The installation of a new standard set from a standard revision's archive.

#include "update/maintestdset.h"
#include "update/mainterun.h"

#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "update_fixture.h"

#include "support/sysdb_fixture.h"

#include "db/db.h"
#include "lha/lha.h"
#include "os/files.h"
#include "sample/databases.h"
#include "sample/tables.h"

#include <QDir>
#include <QFile>
#include <QThread>

using namespace vqm;
using updatetest::UpdateTest;

namespace {

class MaintestdsetTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    data = path("Data/");
    QDir().mkpath(data);
    QDir().mkpath(path("stage"));
    // The installed set, already under the backup names the driver gives it.
    oldStd = bytes(makeDatabase("Data/bak_vq標準.mdb", ""));
    oldStd2 = bytes(makeDatabase("Data/bak_vq標準2.mdb", ""));
    g().strPDPath = path("pd/");
    g().strOEMName = "VQ";
    g().strUpdTables = "before";
    g().blnStdSplit = false;
    g().strStdMdb = "unchanged";
    g().strStdMdb2 = "unchanged";
  }

  static QByteArray bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // An archive of files made under stage/ with the given entry names.
  QString archive(const QStringList& names) {
    const QString lzh = path("cd/VQ標準.LZH");
    QDir().mkpath(path("cd"));
    QFile::remove(lzh);
    for (const QString& name : names) {
      QFile::remove(path("stage/" + name));
      const QString file = makeDatabase("stage/" + name, "B");
      staged[name] = bytes(file);
      lha::addFile(lzh, file);
    }
    return lzh;
  }

  // A standard file with the tables the single-set option merges; the second file of a set
  // has a row in T150.
  QString mergeable(const QString& name, bool withRow) {
    const QString file = path("stage/" + name);
    QFile::remove(file);
    std::vector<db::TableDef> tables;
    for (const char* table : {"T150", "T151", "T152", "T153"}) {
      tables.push_back(sample::keyedTableDef(table));
    }
    sample::createDatabase(file, vqmtest::testPassword("B"), tables);
    if (withRow) {
      db::Workspace ws;
      db::Database d = ws.openDatabase(file, false, false, vqmtest::testPassword("B"));
      sample::addRows(d, "T150", {{7, "二つ目", 1, QDateTime(QDate(2024, 4, 1), QTime())}});
      ws.close();
    }
    return file;
  }

  // VQV.EXE records its argument and, unless told otherwise, sets the flag when done.
  void versionUpProgram(bool finishes = true) {
    QString script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + path("calls") + "'\n";
    if (finishes) {
      script += "printf '[mainte]\\nMainte.verflg=1\\n' >> '" +
                g().settingsStore.userFile(regApp()) + "'\n";
    } else {
      script += "exec sleep 3\n";
    }
    ASSERT_TRUE(os::writeFileAtomic(appPath() + "/VQV.EXE", script.toUtf8()).ok());
    QFile::setPermissions(appPath() + "/VQV.EXE",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Polls pause for a moment of real time so that the program gets to run.
    clock->onSleep = [](int) { QThread::msleep(2); };
  }

  QString run(QString lzh) {
    maintestdset(frame, lzh, data + "vq標準.mdb");
    return lzh;
  }

  QStringList dataFiles() const { return QDir(data).entryList(QDir::Files, QDir::Name); }

  void expectRestored() {
    EXPECT_EQ(dataFiles(), (QStringList{"vq標準.mdb", "vq標準2.mdb"}));
    EXPECT_EQ(bytes(data + "vq標準.mdb"), oldStd);
    EXPECT_EQ(bytes(data + "vq標準2.mdb"), oldStd2);
  }

  static bool logOpen() { return g().rsSlot[slotLog].isSet() && g().rsSlot[slotLog].isOpen(); }

  MainteRun frame{1, 1};
  QString data;
  QByteArray oldStd;
  QByteArray oldStd2;
  std::map<QString, QByteArray> staged;
};

TEST_F(MaintestdsetTest, InstallsOnlyTheStandardFilesAndDropsTheBackups) {
  versionUpProgram();
  const QString lzh = archive({"vq標準.mdb", "vq標準2.mdb", "other.mdb"});
  QDir().mkpath(path("pd/VQ/Vq標準/keep"));
  ASSERT_TRUE(os::writeFileAtomic(path("pd/VQ/Vq標準/t116.txt"), "x").ok());

  // The archive is named as it is on disk: "cd/VQ標準.LZH".
  EXPECT_EQ(run(lzh), lzh);

  EXPECT_EQ(dataFiles(), (QStringList{"vq標準.mdb", "vq標準2.mdb"}));
  EXPECT_EQ(bytes(data + "vq標準.mdb"), staged["vq標準.mdb"]);
  EXPECT_EQ(bytes(data + "vq標準2.mdb"), staged["vq標準2.mdb"]);
  EXPECT_TRUE(g().blnStdSplit);
  EXPECT_EQ(g().strStdMdb, data + "vq標準.mdb");
  EXPECT_EQ(g().strStdMdb2, data + "vq標準2.mdb");
  EXPECT_EQ(QDir(path("pd/VQ/Vq標準")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"keep"});
  EXPECT_EQ(g().strUpdTables, "削除済み");
  EXPECT_EQ(vqmtest::readText(path("calls")), "M" + data + "vq標準.mdb\n");
  EXPECT_TRUE(logOpen());
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(records(), (QStringList{"1|" + lzh + "||圧縮ﾌｧｲﾙの解凍開始||0",
                                    "1|" + lzh + "||圧縮ﾌｧｲﾙの解凍終了||0",
                                    "1|||vq標準.mdb 更新しました。||0"}));
}

// The labour-rate text folder that a link leads to a folder of the user's keeps the user's
// files; the texts are made again all the same.
TEST_F(MaintestdsetTest, ATextFolderThatALinkLeadsElsewhereIsNotEmptied) {
  versionUpProgram();
  const QString lzh = archive({"vq標準.mdb", "vq標準2.mdb"});
  ASSERT_TRUE(QDir().mkpath(path("mine")));
  ASSERT_TRUE(os::writeFileAtomic(path("mine/t116.txt"), "the user's").ok());
  QDir(path("pd/VQ/Vq標準")).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(path("pd/VQ")));
  ASSERT_TRUE(QFile::link(path("mine"), path("pd/VQ/Vq標準")));

  run(lzh);

  EXPECT_EQ(bytes(path("mine/t116.txt")), "the user's");
  EXPECT_EQ(g().strUpdTables, "削除済み");
  EXPECT_EQ(g().intMainteErr, 0);
}

TEST_F(MaintestdsetTest, ASetOfOneFileLeavesTheSplitStateOffAndTheTextFolderAlone) {
  versionUpProgram();
  QFile::remove(data + "bak_vq標準2.mdb");
  run(archive({"VQ標準.MDB"}));
  EXPECT_EQ(dataFiles(), QStringList{"vq標準.mdb"});
  EXPECT_EQ(bytes(data + "vq標準.mdb"), staged["VQ標準.MDB"]);
  EXPECT_FALSE(g().blnStdSplit);
  EXPECT_EQ(g().strStdMdb2, "unchanged");
  EXPECT_EQ(g().strUpdTables, "before");
  EXPECT_EQ(g().intMainteErr, 0);
}

TEST_F(MaintestdsetTest, AnArchiveThatCannotBeInstalledPutsTheBackupsBack) {
  struct Case {
    const char* what;
    QStringList entries;  // empty: no archive at all
    bool damage;
  } const cases[] = {
      {"no standard file", {"vq標準2.mdb", "other.mdb"}, false},
      {"length differs from the entries", {"vq標準.mdb", "old_vq標準.mdb"}, false},
      {"damaged data", {"vq標準.mdb", "vq標準2.mdb"}, true},
      {"missing archive", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::rename(data + "vq標準.mdb", data + "bak_vq標準.mdb");
    QFile::rename(data + "vq標準2.mdb", data + "bak_vq標準2.mdb");
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    g().intMainteErr = 0;
    QString lzh = c.entries.isEmpty() ? path("cd/none.lzh") : archive(c.entries);
    if (c.damage) {
      QByteArray b = bytes(lzh);
      b[b.size() - 40] = static_cast<char>(b[b.size() - 40] ^ 0x55);
      ASSERT_TRUE(os::writeFileAtomic(lzh, b).ok());
    }
    run(lzh);
    expectRestored();
    EXPECT_EQ(g().intMainteErr, -1);
    EXPECT_FALSE(g().blnStdSplit);
    EXPECT_EQ(g().strUpdTables, "before");
    const QStringList written = records();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1], "1|" + lzh + "||標準.mdb更新中|解凍に失敗|1");
  }
  EXPECT_FALSE(QFileInfo::exists(path("calls")));
}

TEST_F(MaintestdsetTest, ACancelDuringTheVersionUpPutsTheBackupsBackAndReportsNoSuccess) {
  versionUpProgram(false);
  clock->onSleep = [](int) { g().intCancel = 1; };
  // A set that was not split before: its new second file goes as well.
  QFile::remove(data + "bak_vq標準2.mdb");
  run(archive({"vq標準.mdb", "vq標準2.mdb"}));
  EXPECT_EQ(dataFiles(), QStringList{"vq標準.mdb"});
  EXPECT_EQ(bytes(data + "vq標準.mdb"), oldStd);
  EXPECT_FALSE(g().blnStdSplit);
  EXPECT_TRUE(logOpen());
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_FALSE(records().join('\n').contains("更新しました"));
}

TEST_F(MaintestdsetTest, AVersionUpThatFailsFailsTheRunAndPutsTheBackupsBack) {
  QFile::remove(appPath() + "/VQV.EXE");
  run(archive({"vq標準.mdb", "vq標準2.mdb"}));
  expectRestored();
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_TRUE(logOpen());
  EXPECT_FALSE(records().join('\n').contains("更新しました"));
}

TEST_F(MaintestdsetTest, TheSingleSetOptionMergesTheNewSetIntoOneFile) {
  versionUpProgram();
  g().strIni[101] = ";GY;;1つ標準;";
  QDir().mkpath(path("cd"));
  const QString lzh = path("cd/vq標準.lzh");
  lha::addFile(lzh, mergeable("vq標準.mdb", false));
  lha::addFile(lzh, mergeable("vq標準2.mdb", true));
  run(lzh);
  EXPECT_EQ(dataFiles(), QStringList{"vq標準.mdb"});
  db::Workspace ws;
  db::Database d = ws.openDatabase(data + "vq標準.mdb", false, false, vqmtest::testPassword("B"));
  EXPECT_EQ(d.query("SELECT count(*) FROM T150").rows.at(0).at(0).toInt(), 1);
  ws.close();
  EXPECT_TRUE(g().blnStdSplit);
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(records().last().contains("vq標準.mdb 更新しました。"));
}

TEST_F(MaintestdsetTest, AFailedMergeFailsTheRunAndPutsTheBackupsBack) {
  versionUpProgram();
  g().strIni[101] = ";1つ標準;";
  // The second file lacks the tables to merge.
  run(archive({"vq標準.mdb", "vq標準2.mdb"}));
  expectRestored();
  EXPECT_NE(g().intMainteErr, 0);
  EXPECT_FALSE(QFileInfo::exists(path("calls")));
  EXPECT_TRUE(records().join('\n').contains("ｴﾗｰ発生"));
  EXPECT_FALSE(records().join('\n').contains("更新しました"));
}

// What a killed installation left: while the first file's backup is there the set never
// finished, and both backups go back over whatever stands under the names; a second file's
// backup alone is the old file of a set that was installed (its first backup goes first).
TEST_F(MaintestdsetTest, AnUnfinishedSetGivesItsFilesBackAndAFinishedOnesLeftoverGoes) {
  struct Case {
    bool firstKept;
    bool secondKept;
    QStringList files;
    QByteArray first;
    QByteArray second;
  };
  const QByteArray newFirst = "new first";
  const QByteArray newSecond = "new second";
  for (const Case& c : {Case{true, true, {"vq標準.mdb", "vq標準2.mdb"}, oldStd, oldStd2},
                        Case{true, false, {"vq標準.mdb", "vq標準2.mdb"}, oldStd, newSecond},
                        Case{false, true, {"vq標準.mdb", "vq標準2.mdb"}, newFirst, newSecond}}) {
    SCOPED_TRACE(c.firstKept);
    SCOPED_TRACE(c.secondKept);
    for (const auto& [name, bytes] :
         {std::pair{"bak_vq標準.mdb", oldStd}, std::pair{"bak_vq標準2.mdb", oldStd2}}) {
      ASSERT_TRUE(os::writeFileAtomic(data + name, bytes).ok());
    }
    if (!c.firstKept) QFile::remove(data + "bak_vq標準.mdb");
    if (!c.secondKept) QFile::remove(data + "bak_vq標準2.mdb");
    ASSERT_TRUE(os::writeFileAtomic(data + "vq標準.mdb", newFirst).ok());
    ASSERT_TRUE(os::writeFileAtomic(data + "vq標準2.mdb", newSecond).ok());

    takeBackUnfinishedSet(data + "vq標準.mdb");

    EXPECT_EQ(dataFiles(), c.files);
    EXPECT_EQ(bytes(data + "vq標準.mdb"), c.first);
    EXPECT_EQ(bytes(data + "vq標準2.mdb"), c.second);
  }
}

}  // namespace
