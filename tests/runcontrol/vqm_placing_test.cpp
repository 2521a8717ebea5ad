// The built program stopped at one step of putting a file at a database's name, as a kill or a
// failing disk stops it there (support/programs/place_fails.c), in the standard revision: the
// write-back of its escape backup over a user file whose journal a killed writer left hot, and
// the install of the new standard set. Whatever reads the file next finds the old file with its
// journal played back or the new file, never the old file read through without its journal; a
// failure ends the run abnormally and keeps the installed set; and the next run ends with the
// data of an undisturbed run.

#include "stdrevision_fixture.h"
#include "support/hot_journal.h"
#include "support/sqlite_alone.h"
#include "support/sysdb_fixture.h"

#include "db/db.h"
#include "sample/datadump.h"
#include "sample/maintelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace vqmtest;

namespace {

struct Ending {
  bool killed = false;
  int exitCode = -1;
};

class VqmPlacing : public StdRevisionTest {
 protected:
  // Every case starts from the installation as it is now; an undisturbed run on it gives the
  // data that every next run must end with.
  void SetUp() override {
    StdRevisionTest::SetUp();
    const sample::Layout& l = layout();
    ASSERT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), l.appPath + "/vqm"));
    ASSERT_EQ(QProcess::execute("cp", {"-a", l.dir, pristine()}), 0);
    original = sample::dataDump(l);
    ASSERT_EQ(revision().exitCode, 0);
    applied = sample::dataDump(l);
  }

  void freshInstallation() const {
    EXPECT_TRUE(QDir(layout().dir).removeRecursively());
    EXPECT_EQ(QProcess::execute("cp", {"-a", pristine(), layout().dir}), 0);
  }

  // The revision chained as the suite chains it, `extra` added to its environment.
  Ending revision(const QProcessEnvironment& extra = QProcessEnvironment()) const {
    QProcess p;
    startChainedStep(p, layout(), 1, QString(), extra);
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitStatus() == QProcess::CrashExit, p.exitCode()};
  }

  // Stops the run at `step` of the first placing at a name matching `name`.
  static QProcessEnvironment stoppedAt(const QString& name, const QString& step) {
    QProcessEnvironment env;
    env.insert("LD_PRELOAD", QStringLiteral(PLACE_FAILS));
    env.insert("VQM_PLACE_NAME", name);
    env.insert("VQM_PLACE_STEP", step);
    return env;
  }

  static QStringList rowsOf(const QStringList& dump, const QString& file) {
    return dump.filter(QRegularExpression("^" + QRegularExpression::escape(file) + "\t"));
  }

  QString pristine() const { return layout().dir + ".pristine"; }

  QStringList original;
  QStringList applied;
};

// Killed as it committed to the user file, the revision leaves its escape backup for the next
// start to write back over that file, beside which a writer killed at its commit left the
// journal hot (its table "Killed", which the journal takes back). A write-back that fails is
// recorded, and the run that started tries it once more as it makes its own escape backup.
TEST_F(VqmPlacing, AWriteBackStoppedAtAnyStepLeavesTheUserFileWholeAndTheNextRunEndsAsOne) {
  const sample::Layout& l = layout();
  const QString user = QFileInfo(l.userFile()).fileName();
  // The other steps stop every placing alike (tests/common/journal_test.cpp).
  // Killed at the first rename or removal at the file's names, the write-back has already made
  // the old file as last committed, and never left it there without its hot journal.
  for (const QString step : {"kill:after-1", "fail:rename", "kill:renamed", "fail:sync-after"}) {
    SCOPED_TRACE(step.toStdString());
    const QString name = step == "kill:after-1" ? user + "*" : user;
    freshInstallation();
    ASSERT_TRUE(revision(killAtCommit(1, user)).killed);
    {
      // The revision's own commit taken back first: the writer's is then the journal left.
      db::Workspace ws;
      ws.openDatabase(l.userFile(), false, true, testPassword("C"));
      ws.close();
    }
    leaveHotJournal(l.userFile(), testPassword("C"));
    ASSERT_FALSE(HasFatalFailure());

    const Ending stopped = revision(stoppedAt(name, step));
    EXPECT_EQ(stopped.killed, step.startsWith("kill:"));
    // For any other program too: the writer's transaction played back, never read torn.
    EXPECT_FALSE(seenBySqlite(l.userFile(), testPassword("C")).contains("Killed"));
    if (stopped.killed) {
      // The backup's rows, or the file's own with the journal played back: the same rows, as
      // the killed revision had committed nothing else to the file.
      EXPECT_EQ(rowsOf(sample::dataDump(l), user), rowsOf(original, user));
    } else {
      const QStringList log = sample::maintenanceLog(l);
      EXPECT_EQ(log.filter(QRegularExpression("ﾘｽﾄｱ失敗.*" + l.userFile())).size(), 1)
          << log.join("\n").toStdString();
    }

    EXPECT_EQ(revision().exitCode, 0);
    EXPECT_EQ(sample::dataDump(l), applied);
  }
}

// The new set's files are whole on disk before they take the names, and have taken them on disk
// before the installed set's backups go: a rename that fails, or a folder that does not keep it,
// fails the run, which keeps the installed set.
TEST_F(VqmPlacing, ANewStandardSetThatDoesNotTakeItsNameOnDiskKeepsTheInstalledSet) {
  const sample::Layout& l = layout();
  const QString standard = QFileInfo(l.stdFile()).fileName();
  for (const QString step : {"fail:rename", "fail:sync-after"}) {
    SCOPED_TRACE(step.toStdString());
    freshInstallation();
    const Ending stopped = revision(stoppedAt(standard, step));
    EXPECT_FALSE(stopped.killed);
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(rowsOf(sample::dataDump(l), standard), rowsOf(original, standard));

    EXPECT_EQ(revision().exitCode, 0);
    EXPECT_EQ(sample::dataDump(l), applied);
  }
}

// A revision killed as the new standard set took its name leaves the installed file aside,
// which the next run's set-up puts back over the new one before anything reads it; here a writer
// killed at its commit has left the journal of the file aside hot. Killed after any rename, link
// or removal at the set's names, that run leaves the installed file, wherever it stands, with
// its journal: what opens it finds the journal played back (no table "Killed", the file whole),
// and the run after it ends with the data of an undisturbed run.
TEST_F(VqmPlacing, AnInstalledFileMovedWithAHotJournalIsWholeWhereverARunStops) {
  const sample::Layout& l = layout();
  const QString aside = l.dataDir + "/bak_vq標準.mdb";
  freshInstallation();
  ASSERT_TRUE(revision(stoppedAt(QFileInfo(l.stdFile()).fileName(), "kill:renamed")).killed);
  ASSERT_TRUE(QFileInfo::exists(aside));
  leaveHotJournal(aside, testPassword("B"));
  ASSERT_FALSE(HasFatalFailure());
  const QString unfinished = l.dir + ".unfinished";
  ASSERT_EQ(QProcess::execute("cp", {"-a", l.dir, unfinished}), 0);

  int kills = 0;
  for (int n = 1; n < 60; ++n) {
    SCOPED_TRACE("killed after call " + std::to_string(n));
    EXPECT_TRUE(QDir(l.dir).removeRecursively());
    ASSERT_EQ(QProcess::execute("cp", {"-a", unfinished, l.dir}), 0);
    const Ending stopped = revision(stoppedAt("*vq標準*.mdb*", "kill:after-" + QString::number(n)));
    if (!stopped.killed) {
      EXPECT_EQ(stopped.exitCode, 0);
      EXPECT_EQ(sample::dataDump(l), applied);
      break;
    }
    ++kills;
    for (const QString& name : {l.stdFile(), aside}) {
      if (!QFileInfo::exists(name)) continue;
      db::Workspace ws;
      db::Database d = ws.openDatabase(name, false, true, testPassword("B"));
      EXPECT_FALSE(d.hasTable("Killed")) << name.toStdString();
      EXPECT_EQ(d.integrityCheck(), "ok") << name.toStdString();
      ws.close();
    }
    EXPECT_EQ(revision().exitCode, 0);
    EXPECT_EQ(sample::dataDump(l), applied);
  }
  EXPECT_GT(kills, 3);
}

}  // namespace
