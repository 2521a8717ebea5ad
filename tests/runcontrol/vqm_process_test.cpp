// The built vqm started on sample installations as the suite's main program chains a
// differential update ("r0 <source folder>"): a run killed in the middle and the next start,
// and the system self-update, which ends the program.

#include "run_fixture.h"
#include "support/db_fixture.h"
#include "support/installation.h"
#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"

#include "sample/datadump.h"
#include "sample/datasets.h"
#include "sample/installation.h"
#include "sample/maintelog.h"

#include "settings/store.h"
#include "text/cp932.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <optional>

using namespace vqmtest;

namespace {

QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class VqmProcess : public VqmTest {
 protected:
  // A sample installation under name with the built program in its program folder.
  sample::Layout install(const QString& name) { return installWithProgram(path(name)); }

  // vqm started as the chain starts it, not yet waited for.
  static void start(QProcess& p, const sample::Layout& l, const QString& folder = QString()) {
    startChainedStep(p, l, 0, folder);
    ASSERT_TRUE(p.waitForStarted(10000));
  }

  // A whole chained step; its exit code.
  static int run(const sample::Layout& l, const QString& folder = QString()) {
    QProcess p;
    start(p, l, folder);
    EXPECT_TRUE(p.waitForFinished(120000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  static QString lastNo(const sample::Layout& l) {
    return settings::Store(l.locations()).GetSetting("VQ", "Mainte", "Mainte.LastNo");
  }

  // The records of the maintenance log, the run numbers and times left out.
  static QStringList log(const sample::Layout& l) {
    QStringList out;
    for (const QString& line : sample::maintenanceLog(l)) {
      QStringList f = line.split(" | ");
      f.removeAt(3);  // the time
      f[0] = f[0].section('-', 0, 0);
      out << f.join(" | ");
    }
    return out;
  }
};

TEST_F(VqmProcess, ARunKilledInTheMiddleIsFinishedByTheNextStartWithNoRowLostOrAppliedTwice) {
  const sample::Layout clean = install("clean");
  const QStringList before = sample::dataDump(clean);
  ASSERT_EQ(run(clean), 0) << log(clean).join("\n").toStdString();
  const QStringList applied = sample::dataDump(clean);
  ASSERT_NE(applied, before);
  ASSERT_EQ(lastNo(clean), "0013");

  const sample::Layout killed = install("killed");
  const QString stdFile = killed.stdFile();
  const QDateTime untouched = QFileInfo(stdFile).lastModified();
  {
    QProcess p;
    start(p, killed);
    // Killed as soon as the first applied table reached the standard file on disk.
    killWhen(p, [&] { return QFileInfo(stdFile).lastModified() != untouched; });
  }
  // The next start is a new chained step over the same deliveries.
  ASSERT_EQ(run(killed), 0) << log(killed).join("\n").toStdString();
  EXPECT_EQ(sample::dataDump(killed), applied);
  EXPECT_EQ(lastNo(killed), "0013");
  const QStringList records = log(killed);
  ASSERT_FALSE(records.isEmpty());
  EXPECT_TRUE(records.back().contains("終了")) << records.join("\n").toStdString();
}

// The installation root is the folder that holds the program folder, whatever that is named:
// the run finds the installation's download list there and registers what it applied in it.
TEST_F(VqmProcess, AProgramFolderOfAnyNameHasItsParentAsTheInstallationRoot) {
  const sample::Layout l = installWithProgram(path("named"), "Programs");
  const QStringList listed = registeredIn(l);
  ASSERT_FALSE(listed.contains("0013.lzh"));
  ASSERT_EQ(run(l), 0) << log(l).join("\n").toStdString();
  EXPECT_EQ(lastNo(l), "0013");
  EXPECT_EQ(registeredIn(l), listed + QStringList{"0013.lzh"});
}

// A chained step that cannot do its work whole ends abnormally, the data as it was before
// the run and the applied update number unchanged, with a failure record that names why, so
// that the starter stops the chain and the next step offers the same updates again.
TEST_F(VqmProcess, ARunThatCannotApplyItsUpdatesWholeEndsAbnormallyWithTheDataAsBefore) {
  struct Case {
    QString name;
    std::function<void(const sample::Layout&)> damage;
    QString named;  // what the failure record names
  };
  // A byte of the update's database changed inside its archive: the archive's size still
  // matches the maker's list, its headers read, only unpacking finds the damage.
  const auto damagedInTheMiddle = [](const sample::Layout& l) {
    QFile f(l.diffArchive());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 at = f.size() / 2;
    f.seek(at);
    char byte = 0;
    f.getChar(&byte);
    f.seek(at);
    f.putChar(static_cast<char>(byte ^ 0x5a));
  };
  const auto cutShort = [](const sample::Layout& l) {
    QFile f(l.diffArchive());
    ASSERT_TRUE(f.resize(f.size() / 2));
  };
  // A page of the installed standard file damaged.
  const auto damagedStandardFile = [](const sample::Layout& l) {
    QFile f(l.stdFile());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 3 * 4096);
    f.seek(2 * 4096 + 100);
    f.write(QByteArray(64, '\x5a'));
  };
  // A Null put into a key field of a user table by another program, which the engine's own
  // writes refuse: the check before the run names the file and the table.
  const auto nullInAKey = [](const sample::Layout& l) {
    ASSERT_TRUE(dbtest::otherProgramWrites(
        l.userFile(),
        "PRAGMA ignore_check_constraints = ON; "
        "UPDATE T214 SET A000 = NULL WHERE rowid = (SELECT min(rowid) FROM T214)",
        0, testPassword("C")));
  };
  const auto nothing = [](const sample::Layout&) {};
  for (const Case& c :
       {Case{"middle", damagedInTheMiddle, "0013.lzh"}, Case{"cut", cutShort, "0013.lzh"},
        Case{"standard", damagedStandardFile, "vq標準.mdb"},
        Case{"null key", nullInAKey,
             "vqﾕｰｻﾞｰ.mdb | T214 |  | ﾃﾞｰﾀﾌｧｲﾙ確認 | ｺｰﾄﾞ=3049 内容=ﾃｰﾌﾞﾙ[T214]"},
        Case{"source", nothing, "Mainte-typo"}}) {
    SCOPED_TRACE(c.name.toStdString());
    const sample::Layout l = install(c.name);
    c.damage(l);
    // The source folder named with a typing error.
    const QString folder = c.name == "source" ? l.menteDir + "-typo" : QString();
    const QByteArray stdBefore = readBytes(l.stdFile());
    const QStringList before = sample::dataDump(l);
    EXPECT_EQ(run(l, folder), 1) << log(l).join("\n").toStdString();
    const QStringList records = log(l);
    EXPECT_EQ(lastNo(l), "0012");
    EXPECT_EQ(readBytes(l.stdFile()), stdBefore);
    EXPECT_EQ(sample::dataDump(l), before);
    QStringList failures;
    for (const QString& r : records) {
      if (r.section(" | ", 2, 2) == "異常" && r.contains(c.named)) failures << r;
    }
    EXPECT_FALSE(failures.isEmpty()) << records.join("\n").toStdString();
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.back().section(" | ", 2, 2), "異常") << records.join("\n").toStdString();
  }
}

// A differential update stores its applied number with its data on disk before it registers
// its archives: killed once they were registered, the next run does not find 0012 stored
// beside a registered 0013 that it would never offer again.
TEST_F(VqmProcess, TheAppliedNumberIsStoredBeforeTheUpdatesAreRegistered) {
  const sample::Layout l = install("registered");
  QProcess p;
  start(p, l);
  // Killed as soon as the registration begins to reach the local download list, the first
  // write to it in the run.
  const QDateTime untouched = QFileInfo(l.localList()).lastModified();
  killWhen(
      p,
      [&] {
        return QFileInfo(l.localList()).lastModified() != untouched ||
               QFileInfo::exists(l.localList() + "-journal");
      },
      100);
  EXPECT_EQ(lastNo(l), "0013");
  ASSERT_EQ(run(l), 0) << log(l).join("\n").toStdString();
  EXPECT_EQ(lastNo(l), "0013");
}

// Killed after the tables of 0013 were written, before its number was stored: the next run
// finds nothing left to apply in 0013 and takes its number all the same.
TEST_F(VqmProcess, AnUpdateWhoseTablesAllCarryItsNumberCountsAsApplied) {
  const sample::Layout l = install("written");
  const QByteArray localList = readBytes(l.localList());
  ASSERT_EQ(run(l), 0) << log(l).join("\n").toStdString();
  const QStringList applied = sample::dataDump(l);
  settings::Store(l.locations()).SaveSetting("VQ", "Mainte", "Mainte.LastNo", "0012");
  writeBytes(l.localList(), localList);
  ASSERT_EQ(run(l), 0) << log(l).join("\n").toStdString();
  EXPECT_EQ(lastNo(l), "0013");
  EXPECT_EQ(sample::dataDump(l), applied);
}

// The sample's standard revision, chained unattended: the version-up program answers, the new
// set of data version 23 stands installed and the run ends normally.
TEST_F(VqmProcess, TheSampleStandardRevisionEndsNormally) {
  const sample::Layout l = install("revision");
  QProcess p;
  startChainedStep(p, l, 1);
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitCode(), 0) << log(l).join("\n").toStdString();
  const QStringList records = log(l);
  EXPECT_TRUE(records.filter(" | 異常 | ").isEmpty()) << records.join("\n").toStdString();
  EXPECT_FALSE(records.filter("vq標準.mdb 更新しました。").isEmpty())
      << records.join("\n").toStdString();
  EXPECT_FALSE(sample::dataDump(l).filter("Data\t基本_標準\t").filter("|23|").isEmpty());
}

// A system update due before 0013 is installed before any of it is applied, and the program
// ends there; one due after it (0014) once 0013 is applied. The updater is started with the
// row to resume at and the program folder, and the applied update number becomes the system
// update's only after it started.
TEST_F(VqmProcess, TheSystemUpdateComesBeforeTheFirstArchiveNumberedAfterIt) {
  struct Case {
    QString version;
    bool applied;  // 0013 applied before the updater started
    QString row;   // the row the updater is told to resume at
  };
  for (const Case& c : {Case{"0013", false, "1"}, Case{"0014", true, "9"}}) {
    SCOPED_TRACE(c.version.toStdString());
    const sample::Layout l = install("sys" + c.version);
    sample::addSystemUpdate(l, c.version);
    const QStringList before = sample::dataDump(l);
    EXPECT_EQ(run(l), 0) << log(l).join("\n").toStdString();
    EXPECT_EQ(sample::dataDump(l) != before, c.applied);
    EXPECT_EQ(lastNo(l), c.version);
    EXPECT_TRUE(QFileInfo::exists(l.appPath + "/SS0.DAT"));
    EXPECT_EQ(readText(l.recordFile),
              "VqU" + c.version + ".EXE\t" + c.row + "\t" + l.appPath + "\n");
    const QStringList records = log(l);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_TRUE(records.back().contains(l.menteDir + "/SYS" + c.version + ".lzh"))
        << records.join("\n").toStdString();
    EXPECT_TRUE(records.back().contains("システム更新開始")) << records.join("\n").toStdString();
  }
}

// The program folder's Temp and Mente put on another disk by links, with the user's files
// there: runs empty them of nothing but what the tool noted, and the text log says why.
TEST_F(VqmProcess, WorkFoldersThatLinksPutOutsideTheInstallationKeepTheUsersFiles) {
  const sample::Layout l = install("linked");
  const QString temp = path("disk/temp");
  const QString mente = path("disk/mente");
  for (const auto& [name, place] : {std::pair{"/Temp", temp}, std::pair{"/Mente", mente}}) {
    ASSERT_TRUE(QDir().mkpath(place));
    writeBytes(place + "/report.txt", "the user's report");
    writeBytes(place + "/own.mdb", "the user's database");
    ASSERT_TRUE(QDir(l.appPath + name).removeRecursively());
    ASSERT_TRUE(QFile::link(place, l.appPath + name));
  }
  ASSERT_EQ(run(l), 0) << log(l).join("\n").toStdString();
  ASSERT_EQ(lastNo(l), "0013");
  // The run's work went through the link; the next run finds nothing due in 0013 and takes
  // away what the tool noted there.
  ASSERT_TRUE(QFileInfo::exists(temp + "/0013.mdb"));
  ASSERT_EQ(run(l), 0) << log(l).join("\n").toStdString();

  EXPECT_FALSE(QFileInfo::exists(temp + "/0013.mdb"));
  for (const QString& place : {temp, mente}) {
    EXPECT_EQ(readBytes(place + "/report.txt"), "the user's report");
    EXPECT_EQ(readBytes(place + "/own.mdb"), "the user's database");
  }
  QString logs;
  QDirIterator it(l.dir, {"VQS*.log"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) logs += text::fromCp932(readBytes(it.next()));
  EXPECT_TRUE(logs.contains("]はﾘﾝｸで[" + QFileInfo(temp).canonicalFilePath() + "]を指すため"))
      << logs.toStdString();
  EXPECT_TRUE(logs.contains("]はﾘﾝｸで[" + QFileInfo(mente).canonicalFilePath() + "]を指すため"))
      << logs.toStdString();
}

}  // namespace
