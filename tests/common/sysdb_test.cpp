// The system database and its lock rows.

#include "common/sysdb.h"
#include "common/slots.h"
#include "common/state.h"

#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"

#include <QFile>

using namespace vqm;
using namespace vqmtest;

namespace {

// Each test starts from a new system database created with the password named "S", and the first
// system path points at it before anything opens it.
class SysDbTest : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    writePasswords(appPath());
    sysDb_ = path("VQSYS.MDB");
    createSysDb(sysDb_, testPassword("S"));
    g().strSysDbPath[0] = sysDb_;
  }

  // Fails the test at once on a nonzero result and prints the message s000opn returned.
  void open() {
    QString msg;
    ASSERT_EQ(s000opn(msg), 0) << msg.toStdString();
  }

  // Adds a lock row named `name` in all four key fields.
  void addLockRow(const QString& name, const QVariant& holder) {
    // The values go in as statement parameters, so an empty QVariant stores NULL in M010.
    g().dbSlot[slotSys].execute(
        "INSERT INTO lock (A000, A001, A002, A003, M010) VALUES (?, ?, ?, ?, ?)",
        {name, name, name, name, holder});
  }

  void setHolder(const QVariant& holder) {
    g().dbSlot[slotSys].execute("UPDATE lock SET M010 = ? WHERE A000 = 'Maintenance'", {holder});
  }

  // A missing row gives the text "<no row>", so it stays distinct from a NULL holder, which comes
  // back as an empty QVariant.
  QVariant holder(const QString& name = "Maintenance") {
    const db::QueryResult r =
        g().dbSlot[slotSys].query("SELECT M010 FROM lock WHERE A000 = ?", {name});
    return r.rows.empty() ? QVariant("<no row>") : r.rows.front().front();
  }

  QString sysDb_;
};

TEST_F(SysDbTest, S000opnAddsTheMaintenanceRowOnceAndOpensItsTables) {
  open();
  // The second open must find the Maintenance row and add no other: one row, all four keys
  // "Maintenance" and M010 NULL.
  open();
  const db::QueryResult rows =
      g().dbSlot[slotSys].query("SELECT A000, A001, A002, A003, M010 FROM lock");
  ASSERT_EQ(rows.rows.size(), 1u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows.rows[0][i].toString(), "Maintenance");
  EXPECT_TRUE(db::isNull(rows.rows[0][4]));

  // After opening, slots 1 and 2 hold S000 and S100, each set to the Key00 index.
  EXPECT_EQ(g().rsSlot[1].name(), "S000");
  EXPECT_EQ(g().rsSlot[1].index(), "Key00");
  EXPECT_EQ(g().rsSlot[2].name(), "S100");
  EXPECT_EQ(g().rsSlot[2].index(), "Key00");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SysDbTest, S000opnKeepsAHeldRowAsItIs) {
  open();
  setHolder("VQ");
  addLockRow("Other", QVariant());
  // Reopening leaves the holder "VQ" and the extra row alone, so the count stays 2.
  open();
  EXPECT_EQ(holder().toString(), "VQ");
  EXPECT_EQ(g().dbSlot[slotSys].query("SELECT COUNT(*) FROM lock").rows[0][0].toInt(), 2);
}

TEST_F(SysDbTest, S000opnReplacesMsgByTheErrorDescription) {
  const QString noLock = path("nolock.mdb");
  createSysDb(noLock, testPassword("S"), false);
  const QString otherPassword = path("other.mdb");
  createSysDb(otherPassword, "else");
  struct Case {
    QString file;
    int expected;
  };
  // Three failures: no file, a file created without its lock table, and a file under another
  // password.
  const Case cases[] = {{path("missing.mdb"), db::kErrFileNotFound},
                        {noLock, db::kErrTableNotFound},
                        {otherPassword, db::kErrWrongPassword}};
  for (const Case& c : cases) {
    g().strSysDbPath[0] = c.file;
    // The message starts as "前" and must come back replaced by the error text, not appended to.
    QString msg = "前";
    EXPECT_EQ(s000opn(msg), c.expected) << c.file.toStdString();
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_FALSE(msg.startsWith("前"));
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SysDbTest, LockChkTellsWhetherTheOwnerHoldsTheRow) {
  open();
  struct Case {
    QVariant holder;
    QString owner;
    bool held;
  };
  // An empty owner counts as the row's own name. So the holder "Maintenance" is held for owner "",
  // while "VQ" is held only for owner "VQ". A NULL holder is never held.
  const Case cases[] = {{QVariant(), "", false},
                        {"Maintenance", "", true},
                        {"VQ", "", false},
                        {"VQ", "VQ", true},
                        {"Maintenance", "VQ", false}};
  for (const Case& c : cases) {
    setHolder(c.holder);
    EXPECT_EQ(Process_LockChk("Maintenance", c.owner), c.held)
        << c.holder.toString().toStdString() << " / " << c.owner.toStdString();
  }
  // A name with no row is never held.
  EXPECT_FALSE(Process_LockChk("Other", ""));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SysDbTest, LockRoutinesAnswerFalseWithoutASystemDatabase) {
  QString owner;
  // Without s000opn both routines answer false, yet Process_UnLock still fills an empty owner with
  // the name.
  EXPECT_FALSE(Process_LockChk("Maintenance", ""));
  EXPECT_FALSE(Process_UnLock("Maintenance", owner));
  EXPECT_EQ(owner, "Maintenance");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SysDbTest, UnLockReleasesOnlyTheOwnersRow) {
  open();
  struct Case {
    QVariant holder;
    QString owner;
    bool freed;
    QVariant after;
  };
  // A row is freed when its holder is NULL or equals the effective owner. Freeing sets M010 back
  // to NULL, and any other holder is kept.
  const Case cases[] = {
      {"Maintenance", "", true, QVariant()},
      {QVariant(), "", true, QVariant()},
      {"VQ", "", false, "VQ"},
      {"VQ", "VQ", true, QVariant()},
      {"Maintenance", "VQ", false, "Maintenance"},
  };
  for (const Case& c : cases) {
    setHolder(c.holder);
    QString owner = c.owner;
    EXPECT_EQ(Process_UnLock("Maintenance", owner), c.freed) << c.holder.toString().toStdString();
    EXPECT_EQ(owner, c.owner.isEmpty() ? "Maintenance" : c.owner);
    EXPECT_EQ(holder(), c.after);
  }
  QString owner;
  // A name with no row frees nothing.
  EXPECT_FALSE(Process_UnLock("Other", owner));
}

TEST_F(SysDbTest, UnLockNamesReachTheStatementOnlyAsValues) {
  open();
  setHolder("Maintenance");
  QString owner = "x' OR '1'='1";
  // The quoted name matches no row, and the Maintenance row keeps its holder.
  EXPECT_FALSE(Process_UnLock("x' OR '1'='1", owner));
  EXPECT_EQ(holder().toString(), "Maintenance");
}

TEST_F(SysDbTest, UnLockWritesATraceLineWithTheOwnerAsPassed) {
  open();
  QString owner;
  // This call, made before tracing is set, must write no line; it also fills owner, which is why
  // owner is cleared before the traced call.
  Process_UnLock("Maintenance", owner);
  g().intTraceNo = 1;
  g().strTracePath = path("trace.log");
  owner.clear();
  Process_UnLock("Maintenance", owner);
  EXPECT_EQ(readLogLines(path("trace.log")),
            QStringList{"10:00:00,[Process_UnLock](Maintenance :　)"});
}

}  // namespace
