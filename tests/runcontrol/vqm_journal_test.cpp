// The built vqm on an installation whose local download list a killed run left with its journal
// hot. The list removed and its journal left, the next differential update makes a new list,
// whole, rather than one with the removed list's pages played back into it. The list kept, the
// next run finds it as it was before the killed commit.

#include "run_fixture.h"
#include "support/hot_journal.h"
#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"

#include "sample/installation.h"
#include "sample/maintelog.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace vqmtest;

namespace {

class VqmJournal : public VqmTest {
 protected:
  // A whole differential update, which must end normally with no failure record about the
  // list or a file that does not open (a list lost makes the next run take up 0013 again, which
  // it refuses as applied already).
  static void runDifferentialUpdate(const sample::Layout& l) {
    QProcess p;
    startChainedStep(p, l, 0);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QStringList log = sample::maintenanceLog(l);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    for (const QString& failure : log.filter(" | 異常 | ")) {
      EXPECT_FALSE(failure.contains(QFileInfo(l.localList()).fileName()) ||
                   failure.contains("開けません"))
          << failure.toStdString();
    }
  }

  // The list's tables and its integrity: "!" and the number when it does not open.
  static QString listState(const sample::Layout& l) {
    try {
      db::Workspace ws;
      db::Database d = ws.openDatabase(l.localList(), false, true, testPassword("W"));
      const QString state = d.integrityCheck() + (d.hasTable("Killed") ? " Killed" : "");
      ws.close();
      return state;
    } catch (const db::DbError& e) {
      return "! " + QString::number(e.number());
    }
  }
};

TEST_F(VqmJournal, ANewListIsMadeWholeBesideTheJournalOfARemovedOne) {
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "list removed" : "list kept");
    const sample::Layout l = installWithProgram(path(removed ? "removed" : "kept"));
    runDifferentialUpdate(l);
    const QStringList registered = registeredIn(l);
    ASSERT_FALSE(registered.isEmpty());
    leaveHotJournal(l.localList(), testPassword("W"));
    ASSERT_FALSE(HasFatalFailure());
    if (removed) {
      ASSERT_TRUE(QFile::remove(l.localList()));
    }

    runDifferentialUpdate(l);
    EXPECT_EQ(listState(l).toStdString(), "ok");
    EXPECT_FALSE(QFileInfo::exists(l.localList() + "-journal"));
    // A new list names what the next run processed; a kept one, what both did.
    const QStringList now = registeredIn(l);
    EXPECT_FALSE(now.isEmpty());
    if (!removed) {
      EXPECT_EQ(now, registered);
    }
  }
}

}  // namespace
