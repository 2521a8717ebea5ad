// Databases and tables by slot: passwords by slot letter, the lock-file wait, the retry of a
// file that cannot be opened, and the error reporting of every routine.

#include "common/slots.h"
#include "common/state.h"

#include "support/db_fixture.h"
#include "support/lock_holder.h"
#include "support/sysdb_fixture.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>

using namespace vqm;
using namespace vqmtest;
using db::FieldType;
using dbtest::field;
using dbtest::index;
using dbtest::table;

namespace {

// Exercises the routines that open, close and work on databases and recordsets held in numbered
// global slots, where each slot's password is chosen by a letter and failures are reported through
// err, msg and a message box. SetUp writes the passwords file that dpwd reads; itemsFile and
// openItems build a small keyed table and place it in slot 191. A fake clock records the pauses of
// the lock-file wait and of the open retry, and its onSleep hook lets a test change files during
// the wait. kErrorBox is the style expected on error boxes.
constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // If the open fails, ASSERT returns from this void helper before anything is written.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class SlotsTest : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    // The passwords are written before any test runs, and dpwd reads them at its first use.
    writePasswords(appPath());
  }

  // A file without password holding table T (A000 key, L000) with the given keys.
  QString itemsFile(const QString& name, const QStringList& keys = {}) {
    const QString p = path(name);
    createDatabase(p, "",
                   {table("T", {field("A000", FieldType::Text, 10), field("L000", FieldType::Long)},
                          {index("Key00", {"A000"}, true)})});
    // Rows are added only when keys are given; each row gets its key and 1 in L000.
    if (!keys.isEmpty()) {
      db::Workspace ws;
      db::Recordset rs = ws.openDatabase(p, false, false, "").openRecordset("T");
      for (const QString& k : keys) dbtest::addRow(rs, {k, 1});
      // The workspace is closed so the routines under test open the file on their own.
      ws.close();
    }
    return p;
  }

  // Opens table T of a file into database and recordset slot 191 (no password).
  void openItems(const QString& file, bool readOnly = false) {
    // Both calls share err, which starts at 0 and is only overwritten on failure, so one assert
    // after rsopen catches a failure in either call.
    int err = 0;
    QString msg;
    dbopen(file, 191, readOnly, err, false, msg);
    rsopen("T", 191, 191, err, false, msg);
    ASSERT_EQ(err, 0) << msg.toStdString();
  }
};

TEST_F(SlotsTest, SlotLetterChoosesThePassword) {
  struct Case {
    int slot;
    const char* letter;
  };
  // Position (slot mod 100) of the map; a blank or a position past its end has no password.
  const Case cases[] = {
      {0, ""},   {1, " "},  {2, "L"},   {3, " "},   {9, " "},   {10, "A"}, {11, "B"},  {12, "C"},
      {13, "D"}, {14, "E"}, {15, "L"},  {16, " "},  {18, " "},  {19, "S"}, {20, "N"},  {21, "S"},
      {22, "B"}, {23, "C"}, {24, "D"},  {25, "C"},  {26, "W"},  {27, "E"}, {28, ""},   {91, ""},
      {99, ""},  {100, ""}, {102, "L"}, {119, "S"}, {126, "W"}, {191, ""}, {226, "W"}, {255, ""}};
  // The letter comes from position slot mod 100, so 102, 126 and 226 read positions 2, 26 and 26.
  for (const Case& c : cases) {
    const QString letter = QString::fromLatin1(c.letter);
    EXPECT_EQ(pwdLetter(c.slot), letter) << "slot " << c.slot;
    // A blank letter trims to empty and gives no password. Any other letter must give the password
    // written for it.
    const QString expected = letter.trimmed().isEmpty() ? QString() : testPassword(letter);
    EXPECT_EQ(dpwd(pwdLetter(c.slot)), expected) << "slot " << c.slot;
  }
  // Blank and empty letters raise no warning, unlike the unknown letter in the test below.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SlotsTest, DpwdTakesTheSiblingPasswordForWInFourEditions) {
  for (int edition : {0, 1, 3, 9, 15, 18, 19}) {
    g().ProKubu = edition;
    // W maps to the sibling password only in editions 3, 9, 15 and 18. The other editions listed
    // get the plain W password.
    const bool sibling = edition == 3 || edition == 9 || edition == 15 || edition == 18;
    EXPECT_EQ(dpwd("W"), testPassword(sibling ? "W.sibling" : "W")) << "edition " << edition;
  }
}

TEST_F(SlotsTest, DpwdReadsThePasswordsOnceAndWarnsOfAnUnknownLetter) {
  EXPECT_EQ(dpwd("S"), "pwS");
  // The file is rewritten after the first read, and dpwd must still answer from what it read then.
  writeFile(path("passwords.conf"), "[Passwords]\nS=changed\n");
  EXPECT_EQ(dpwd("S"), "pwS");

  // An unknown letter gives an empty password, an exclamation box and one beep.
  EXPECT_EQ(dpwd("X"), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmmodu] 2 (dpwd) txt = X");
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, ui::vbExclamation);
  EXPECT_EQ(beeps(), 1);
}

TEST_F(SlotsTest, PasswordsFileThatOthersCanReadIsRefused) {
  const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  // Each case adds a single permission for group or others on top of owner read and write, and
  // each must be refused on its own.
  for (const QFileDevice::Permissions extra : {QFileDevice::Permissions(QFileDevice::ReadGroup),
                                               QFileDevice::Permissions(QFileDevice::ReadOther),
                                               QFileDevice::Permissions(QFileDevice::WriteOther)}) {
    SCOPED_TRACE(int(extra));
    // Clearing the loaded flag and the passwords makes dpwd read the file again for this case.
    g().passwordsLoaded = false;  // as in a new process
    g().passwords.clear();
    boxes.clear();
    ASSERT_TRUE(QFile::setPermissions(path("passwords.conf"), owner | extra));
    const QString sys = path("Vqm.Mdb");
    // The system database is created once with the S password. With the file refused, the open has
    // no password and must fail as a wrong password.
    if (!QFile::exists(sys)) createDatabase(sys, testPassword("S"), {});

    EXPECT_EQ(dpwd("S"), "");
    EXPECT_EQ(dpwd("A"), "");  // refused once, not once per letter
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QDir::toNativeSeparators(path("passwords.conf"))));
    EXPECT_TRUE(boxes[0].text.contains("所有者以外も読み書きできるため使えません"));
    // The refusal box must not include the password text.
    EXPECT_FALSE(boxes[0].text.contains("pwS"));
    EXPECT_EQ(boxes[0].style, kErrorBox);
    EXPECT_EQ(boxes[0].title, "確認");

    int err = 0;
    QString msg;
    dbopen(sys, slotLog, false, err, false, msg);
    EXPECT_EQ(err, db::kErrWrongPassword);
  }
}

TEST_F(SlotsTest, MissingPasswordLetterOpensWithNoneAndFailsAsWrongPassword) {
  // The file is written without the D letter, and it is first read by the dpwd call below.
  writePasswords(appPath(), {"D"});  // read at the first dpwd, which comes below
  const QString learn = path("learn.mdb");
  createDatabase(learn, testPassword("D"), {});
  EXPECT_EQ(dpwd("D"), "");
  int err = 0;
  QString msg;
  dbopen(learn, slotLearn, false, err, false, msg);
  EXPECT_EQ(err, db::kErrWrongPassword);
}

TEST_F(SlotsTest, DbopenSucceedsWithTheSlotPasswordAndLeavesErrAndMsg) {
  const QString sys = path("Vqm.Mdb");
  createDatabase(sys, testPassword("S"), {});
  const QString plain = itemsFile("plain.mdb");

  // err and msg are preset to show that a successful open leaves them untouched.
  int err = 7;
  QString msg = "前";
  dbopen(sys, 119, false, err, true, msg);
  dbopen(plain, 191, false, err, true, msg);
  EXPECT_EQ(err, 7);
  EXPECT_EQ(msg, "前");
  EXPECT_TRUE(g().dbSlot[119].isOpen());
  EXPECT_TRUE(g().dbSlot[191].updatable());
  EXPECT_TRUE(boxes.empty());
  // With no lock file beside the file, the open does not pause.
  EXPECT_TRUE(clock->sleeps().empty());

  // A read-only open gives a slot that cannot be updated.
  dbopen(plain, 192, true, err, false, msg);
  EXPECT_FALSE(g().dbSlot[192].updatable());
}

TEST_F(SlotsTest, DbopenFailureOverwritesErrAppendsTheTextAndKeepsTheOldEntry) {
  const QString sys = path("Vqm.Mdb");
  createDatabase(sys, testPassword("S"), {});
  int err = 0;
  QString msg;
  // The system file is opened into slotLog first, so the cases can show that failures on that slot
  // leave its entry alone.
  dbopen(sys, slotLog, false, err, false, msg);
  ASSERT_EQ(err, 0);

  struct Case {
    QString file;
    int slot;
    int expected;
  };
  const Case cases[] = {
      {path("missing.mdb"), slotLog, db::kErrFileNotFound},
      {sys, slotDown, db::kErrWrongPassword},  // letter W
      {sys, 256, db::kErrSubscript},
      {sys, -1, db::kErrSubscript},
      {"a.b", slotLog, 5},  // too short to name its lock file
  };
  for (const Case& c : cases) {
    boxes.clear();
    // Each case presets err to 7 and msg to a prefix, showing that a failure replaces err but
    // appends to msg, and that the box repeats the whole msg.
    err = 7;
    msg = "前:";
    dbopen(c.file, c.slot, false, err, true, msg);
    EXPECT_EQ(err, c.expected) << c.file.toStdString() << " slot " << c.slot;
    ASSERT_GT(msg.size(), 2);
    EXPECT_TRUE(msg.startsWith("前:"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, msg);
    EXPECT_EQ(boxes[0].title, "確認");
    EXPECT_EQ(boxes[0].style, kErrorBox);
  }
  // Five cases, one beep each.
  EXPECT_EQ(beeps(), 5);
  EXPECT_EQ(g().dbSlot[slotLog].name(), sys);
  EXPECT_TRUE(g().dbSlot[slotLog].isOpen());

  boxes.clear();
  // With the show flag false, the same failure sets err but shows no box.
  dbopen(path("missing.mdb"), slotLog, false, err, false, msg);
  EXPECT_EQ(err, db::kErrFileNotFound);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SlotsTest, LockFileThatStaysIsWaitedForThirtyPausesThenOpened) {
  const QString file = itemsFile("data.mdb");
  // A lock file written by a plain write, with no engine behind it, is still waited for.
  writeFile(path("data.ldb"), "another program");
  int err = 0;
  QString msg;
  dbopen(file, 191, false, err, true, msg);
  // The wait is 30 pauses of 1000 each; after them the open goes ahead anyway.
  EXPECT_EQ(clock->sleeps(), std::vector<int>(30, 1000));
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(g().dbSlot[191].isOpen());
}

TEST_F(SlotsTest, LockFileWaitEndsWhenTheFileGoesWhateverItsCase) {
  const QString file = itemsFile("data.mdb");
  writeFile(path("DATA.LDB"), "another program");
  // Removing the upper-case lock file at the third pause ends the wait there, so the lock file is
  // matched whatever its case.
  clock->onSleep = [this](int pauses) {
    if (pauses == 3) QFile::remove(path("DATA.LDB"));
  };
  int err = 0;
  QString msg;
  dbopenretry(file, 191, false, "", err, true, msg);
  EXPECT_EQ(clock->sleeps(), std::vector<int>(3, 1000));
  EXPECT_EQ(err, 0);
}

TEST_F(SlotsTest, SecondSlotOnAFileOpenHereDoesNotWaitForItsOwnLockFile) {
  const QString file = itemsFile("data.mdb");
  int err = 0;
  QString msg;
  dbopen(file, 191, false, err, false, msg);
  ASSERT_TRUE(QFile::exists(path("data.ldb")));
  // Slot 191 made this lock file, so opening the same file into slot 91 does not wait.
  dbopen(file, 91, false, err, false, msg);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(clock->sleeps().empty());
}

// A run of ours on this machine that opened the file and was killed there: its lock file
// stays as that run made it.
void openedByAKilledRun(const QString& file, mode_t mask) {
  // The child opens the file under the given umask and kills itself with SIGKILL, so none of its
  // cleanup runs; _Exit is reached only if kill returns.
  const pid_t child = fork();
  if (child == 0) {
    ::umask(mask);
    db::Workspace ws;
    db::Database d = ws.openDatabase(file, false, false, "");
    ::kill(::getpid(), SIGKILL);
    std::_Exit(1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The parent checks that the child died by a signal, not by a normal exit.
  ASSERT_TRUE(WIFSIGNALED(status));
}

// The lock file beside a data file, held or left by another user (the administrator's, or
// another program's of that user): one the runner may not read counts as held, by a lock of
// ours or none, since another program may hold it open with no lock and the runner cannot see
// it does; it is waited for and keeps the file from compaction. A killed run's lock file as
// the run left it, which its folder's writers may read, holds nothing.
TEST_F(SlotsTest, ALockFileTheRunnerMayNotReadCountsAsHeld) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  struct Case {
    const char* name;
    bool live;
  } const cases[] = {
      {"live run of ours", true},
      {"another program holding it open", true},
      {"killed run of ours, made unreadable", true},
      {"killed run of ours, as it left it", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index names its own data file and lock file, so no case sees another's files.
    const QString stem = QString::number(&c - cases);
    const QString file = itemsFile(stem + ".mdb");
    const QString lock = path(stem + ".ldb");
    shareWithOthers(appPath(), file, true);
    std::optional<LockHolder> holder;
    QFile held(lock);
    // Cases 0 and 2 hold the lock through a LockHolder under umask 077, and case 2 then kills it.
    // Case 1 writes the lock file with no lock at all, and case 3 leaves it as a killed run made
    // it.
    if (&c == &cases[0] || &c == &cases[2]) {
      holder.emplace(lock, 077);
      ASSERT_TRUE(holder->held());
      if (&c == &cases[2]) holder->kill();
    } else if (&c == &cases[1]) {
      ASSERT_TRUE(held.open(QIODevice::WriteOnly));
      held.write("another program's\r\n");
      held.flush();
    } else {
      openedByAKilledRun(file, 077);
    }
    // For the live cases the lock file is made readable by its owner only, so the unprivileged
    // user cannot look inside it.
    if (c.live) {
      ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0600), 0);
    }
    asUnprivilegedUser([&] {
      // The user can read the lock file exactly when the case is not live.
      EXPECT_EQ(QFile(lock).open(QIODevice::ReadOnly), !c.live);
      int compacted = 0;
      try {
        db::Workspace().compactInPlace(file, "", "");
      } catch (const db::DbError& e) {
        compacted = e.number();
      }
      EXPECT_EQ(compacted, c.live ? db::kErrInUse : 0);
      int err = 0;
      QString msg;
      dbopen(file, 191, false, err, true, msg);
      EXPECT_EQ(err, 0) << msg.toStdString();
      // Live cases wait the full 30 pauses and then open; the dead case opens without a pause.
      EXPECT_EQ(clock->sleeps(), std::vector<int>(c.live ? 30 : 0, 1000));
      dbclose(191, err, true, msg);
    });
  }
}

// The marker of a database that another run of ours holds open through the engine (root's run),
// whose text names a process this one cannot see, as a run in another process namespace of the
// machine writes it (a container sharing the installation): only the run's lock tells that it
// lives. While it does, the user's open waits for it and the compaction refuses the file; once
// the run was killed, the user's open takes the marker over at once.
TEST_F(SlotsTest, TheEnginesOwnMarkerIsJudgedByItsHoldersLock) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  const QString file = itemsFile("held.mdb");
  const QString marker = path("held.ldb");
  shareWithOthers(appPath(), file, true);
  QProcess holder;
  // umask 077 makes the holder's marker unreadable to the unprivileged user.
  holder.setChildProcessModifier([] { ::umask(077); });
  holder.start(DB_CRASH_WRITER, {file, "", "hold"});
  QByteArray said;
  // Output is read until the holder says it is holding, with up to 60000 per wait.
  while (!said.contains("holding\n") && holder.waitForReadyRead(60000))
    said += holder.readAllStandardOutput();
  ASSERT_TRUE(said.contains("holding\n")) << holder.readAllStandardError().toStdString();
  ASSERT_TRUE(QFile::exists(marker));
  // A process that is gone, as the marker's pid is for every process outside the run's namespace.
  const pid_t gone = fork();
  if (gone == 0) std::_Exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  {
    QFile text(marker);  // rewritten in place: the run's lock stays on it
    ASSERT_TRUE(text.open(QIODevice::ReadWrite | QIODevice::Truncate));
    text.write(QStringLiteral("VQM %1@%2\r\n").arg(gone).arg(QSysInfo::machineHostName()).toUtf8());
  }

  // waits is 30 while the holder lives and 0 after it is killed; compaction must refuse the file
  // exactly when the open has to wait.
  const auto openAsUser = [&](int waits) {
    asUnprivilegedUser([&] {
      int compacted = 0;
      try {
        db::Workspace().compactInPlace(file, "", "");
      } catch (const db::DbError& e) {
        compacted = e.number();
      }
      EXPECT_EQ(compacted, waits > 0 ? db::kErrInUse : 0);
      int err = 0;
      QString msg;
      dbopen(file, 191, false, err, true, msg);
      EXPECT_EQ(err, 0) << msg.toStdString();
      EXPECT_EQ(clock->sleeps(), std::vector<int>(waits, 1000));
      // With no wait, the user's open has taken the marker over, so it now names this process.
      if (waits == 0) {
        QFile taken(marker);
        ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
        EXPECT_TRUE(taken.readAll().startsWith("VQM " + QByteArray::number(::getpid()) + "@"));
      }
      dbclose(191, err, true, msg);
    });
  };
  {
    SCOPED_TRACE("live holder");
    openAsUser(30);
  }
  holder.kill();
  ASSERT_TRUE(holder.waitForFinished());
  // The kill leaves the marker on disk, so the second round meets a stale marker rather than no
  // marker.
  ASSERT_TRUE(QFile::exists(marker));
  {
    SCOPED_TRACE("killed holder");
    openAsUser(0);
  }
}

class RetryTest : public SlotsTest {
 protected:
  // Text logging is on and its folder is the test folder; good_ is a real database, and damaged_
  // is a file the engine cannot open.
  void SetUp() override {
    SlotsTest::SetUp();
    g().intLogFlg = 1;
    g().strLogDir = appPath();
    good_ = path("good.mdb");
    createDatabase(good_, "pwList", {});
    damaged_ = path("list.mdb");
    writeFile(damaged_, QByteArray(100, 'x'));  // shorter than one page: no database
  }

  // Replaces the damaged file by the good one at the given pause.
  void repairAt(int pause) {
    // onSleep gets the count of pauses so far, so the repair happens only at the given pause.
    clock->onSleep = [this, pause](int pauses) {
      if (pauses != pause) return;
      QFile::remove(damaged_);
      ASSERT_TRUE(QFile::copy(good_, damaged_));
    };
  }

  // Wednesday's text log.
  QStringList logLines() const { return readLogLines(path("VQS4.log")); }

  QString good_;
  QString damaged_;
};

TEST_F(RetryTest, CannotOpenThenSucceedsOnTheFirstRetry) {
  repairAt(1);
  int err = 5;
  QString msg = "前";
  // The first open fails, one pause of 2000 follows, then the retry finds the repaired file.
  dbopenretry(damaged_, slotListSrc, false, "pwList", err, true, msg);
  EXPECT_EQ(err, 0);
  // A successful retry leaves msg as it was and shows no box.
  EXPECT_EQ(msg, "前");
  EXPECT_TRUE(g().dbSlot[slotListSrc].isOpen());
  EXPECT_EQ(clock->sleeps(), std::vector<int>{2000});
  // The failed open is logged with its error number, and the retry is logged with its count.
  EXPECT_EQ(logLines(), QStringList({"10:00:00,Openｴﾗｰ:" + damaged_ + "(3049)",
                                     "10:00:02,再Open(1回):" + damaged_}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RetryTest, CannotOpenAfterThreeRetriesReplacesMsg) {
  int err = 0;
  QString msg = "前";
  dbopenretry(damaged_, slotListSrc, false, "pwList", err, true, msg);
  EXPECT_EQ(err, 3049);
  // After three failed retries msg is replaced, not appended to, and no box is shown.
  EXPECT_EQ(msg,
            "『" + damaged_ + "』が開く事ができません。\r再起動をしてﾒﾝﾃﾅﾝｽを再実行して下さい。");
  EXPECT_EQ(clock->sleeps(), std::vector<int>(3, 2000));
  const QString failed = "Openｴﾗｰ:" + damaged_ + "(3049)";
  EXPECT_EQ(logLines(), QStringList({"10:00:00," + failed, "10:00:02,再Open(1回):" + damaged_,
                                     "10:00:02," + failed, "10:00:04,再Open(2回):" + damaged_,
                                     "10:00:04," + failed, "10:00:06,再Open(3回):" + damaged_,
                                     "10:00:06," + failed}));
  EXPECT_TRUE(boxes.empty());
  // The failed slot is left unset, not half opened.
  EXPECT_FALSE(g().dbSlot[slotListSrc].isSet());
}

TEST_F(RetryTest, OtherErrorStopsRetryingAndQuotesTheDescription) {
  // Damaged first, then a wrong password on the retry.
  repairAt(1);
  int err = 0;
  QString msg = "前";
  dbopenretry(damaged_, slotListSrc, false, "wrong", err, true, msg);
  // A wrong password is not the can't-open error, so there is no second retry: one pause in all.
  EXPECT_EQ(err, db::kErrWrongPassword);
  const QString description = db::errorDescription(db::kErrWrongPassword);
  EXPECT_EQ(msg, "『" + description + "』");
  EXPECT_EQ(clock->sleeps(), std::vector<int>{2000});
  ASSERT_EQ(logLines().size(), 3);
  // The log's third line quotes the error number and then the description.
  EXPECT_EQ(logLines()[2], "10:00:02,Openｴﾗｰ:" + damaged_ + "(3031)" + description);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RetryTest, NothingIsLoggedWhileTheTextLogIsOff) {
  g().intLogFlg = 0;
  int err = 0;
  QString msg;
  dbopenretry(path("missing.mdb"), slotListSrc, false, "", err, false, msg);
  EXPECT_EQ(err, db::kErrFileNotFound);
  // A missing file is another error, so msg becomes the quoted description.
  EXPECT_EQ(msg, "『" + db::errorDescription(db::kErrFileNotFound, path("missing.mdb")) + "』");
  // With logging off, no .log file appears at all.
  EXPECT_TRUE(QDir(appPath()).entryList({"*.log"}, QDir::Files).isEmpty());
}

TEST_F(RetryTest, FailureBeforeTheOpenIsReportedLikeDbopen) {
  int err = 0;
  QString msg = "前";
  // Slot 256 fails before any open is tried, so no retry happens. The description is appended to
  // msg and a box is shown, as dbopen does.
  dbopenretry(good_, 256, false, "pwList", err, true, msg);
  EXPECT_EQ(err, db::kErrSubscript);
  EXPECT_EQ(msg, "前" + db::errorDescription(db::kErrSubscript));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, kErrorBox);
}

TEST_F(SlotsTest, DbcloseClosesTheRecordsetsAndReportsDeadOrEmptySlots) {
  openItems(itemsFile("items.mdb", {"a"}));
  int err = 7;
  QString msg = "前";
  dbclose(191, err, true, msg);
  // A successful close leaves err and msg as they were.
  EXPECT_EQ(err, 7);
  EXPECT_EQ(msg, "前");
  EXPECT_FALSE(g().rsSlot[191].isOpen());
  // Closing the database slot also closes its recordset, so moving fails.
  EXPECT_EQ(rsmovefirst(191), -1);

  struct Case {
    int slot;
    int expected;
  };
  // A closed slot, a never-opened slot and an out-of-range slot each give their own error.
  for (const Case& c : {Case{191, db::kErrObjectInvalid}, Case{190, db::kErrObjectNotSet},
                        Case{300, db::kErrSubscript}}) {
    boxes.clear();
    err = 0;
    // msg is cleared each time, so it must equal the description exactly.
    msg.clear();
    dbclose(c.slot, err, true, msg);
    EXPECT_EQ(err, c.expected) << "slot " << c.slot;
    EXPECT_EQ(msg, db::errorDescription(c.expected));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "確認");
    EXPECT_EQ(boxes[0].style, kErrorBox);
  }
}

TEST_F(SlotsTest, DballcloseLeavesNoSlotUsable) {
  openItems(itemsFile("items.mdb", {"a"}));
  dballclose();
  EXPECT_FALSE(g().dbSlot[191].isOpen());
  EXPECT_EQ(rsmovefirst(191), -1);
  // dballclose removes the lock file it left.
  EXPECT_FALSE(QFile::exists(path("items.ldb")));
  int err = 0;
  QString msg;
  dbopen(path("items.mdb"), 191, false, err, false, msg);
  // Opening again after dballclose is expected to fail.
  EXPECT_NE(err, 0);
}

TEST_F(SlotsTest, RsopenSetsKey00AndReportsLikeDbopen) {
  openItems(itemsFile("items.mdb", {"b", "a"}));
  // Key00 is set on open, so "a" comes first although "b" was added first.
  EXPECT_EQ(g().rsSlot[191].index(), "Key00");
  EXPECT_EQ(g().rsSlot[191].value("A000").toString(), "a");

  struct Case {
    QString table;
    int rsslot;
    int dbslot;
    int expected;
  };
  const Case cases[] = {{"Nope", 191, 191, db::kErrTableNotFound},
                        {"T", 847, 191, db::kErrSubscript},
                        {"T", 5, -1, db::kErrSubscript},
                        {"T", 5, 190, db::kErrObjectNotSet}};
  for (const Case& c : cases) {
    boxes.clear();
    int err = 7;
    QString msg = "前";
    rsopen(c.table, c.rsslot, c.dbslot, err, true, msg);
    EXPECT_EQ(err, c.expected) << c.table.toStdString() << " " << c.rsslot << " " << c.dbslot;
    EXPECT_TRUE(msg.startsWith("前") && msg.size() > 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, msg);
    EXPECT_EQ(boxes[0].title, "確認");
  }
  // A failed open leaves the slot as it was.
  EXPECT_EQ(g().rsSlot[191].value("A000").toString(), "a");

  int err = 0;
  QString msg;
  // A second rsclose on the same slot fails as invalid, so closing a slot twice is an error.
  rsclose(191, err, false, msg);
  EXPECT_EQ(err, 0);
  rsclose(191, err, false, msg);
  EXPECT_EQ(err, db::kErrObjectInvalid);
}

TEST_F(SlotsTest, RecordRoutinesAddEditAndDelete) {
  openItems(itemsFile("items.mdb"));
  db::Recordset& rs = g().rsSlot[191];
  int err = 0;
  QString msg;
  // The sequence adds a row, edits it and deletes it, with no error and no box.
  rsaddnew(191, err, true, msg);
  rs.setValue("A000", "a");
  rsupdate(191, err, true, msg);
  ASSERT_EQ(rsmovefirst(191), 0);
  rsedit(191, err, true, msg);
  rs.setValue("L000", 5);
  rsupdate(191, err, true, msg);
  EXPECT_EQ(rs.value("L000").toInt(), 5);
  rsdelete(191, err, true, msg);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(rsmovefirst(191), -1);
}

TEST_F(SlotsTest, RecordRoutineFailureKeepsAnEarlierErrorNumber) {
  openItems(itemsFile("items.mdb"));  // empty: no current record
  struct Case {
    const char* name;
    // One pointer type fits all four routines, since they share the slot, err, show and msg
    // signature.
    void (*routine)(int, int&, bool, QString&);
    int rsslot;
    int expected;
  };
  const Case cases[] = {{"rsedit", rsedit, 191, db::kErrNoCurrentRecord},
                        {"rsdelete", rsdelete, 191, db::kErrNoCurrentRecord},
                        {"rsupdate", rsupdate, 191, db::kErrUpdateWithoutEdit},
                        {"rsaddnew", rsaddnew, 900, db::kErrSubscript}};
  for (const Case& c : cases) {
    boxes.clear();
    // With err already 7, the routine keeps 7 and msg and shows only "msg:err". The box title
    // carries the [VQM] tag, unlike the other routines' boxes.
    int err = 7;
    QString msg = "前";
    c.routine(c.rsslot, err, true, msg);
    EXPECT_EQ(err, 7) << c.name;
    EXPECT_EQ(msg, "前") << c.name;
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, "前:7");
    EXPECT_EQ(boxes[0].title, "確認[VQM]");
    EXPECT_EQ(boxes[0].style, kErrorBox);

    boxes.clear();
    // With err 0, the routine's own error is set and its description appended, and the box text
    // adds ":number".
    err = 0;
    c.routine(c.rsslot, err, true, msg);
    EXPECT_EQ(err, c.expected) << c.name;
    EXPECT_EQ(msg, "前" + db::errorDescription(c.expected)) << c.name;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, msg + ":" + QString::number(c.expected));

    boxes.clear();
    err = 0;
    msg.clear();
    // With the show flag false there is no box.
    c.routine(c.rsslot, err, false, msg);
    EXPECT_EQ(err, c.expected);
    EXPECT_TRUE(boxes.empty());
  }
  // Four routines with two boxes each give eight beeps.
  EXPECT_EQ(beeps(), 8);
}

TEST_F(SlotsTest, RsupdateOnAReadOnlyRecordsetSetsMinusOneSilently) {
  openItems(itemsFile("items.mdb", {"a"}), true);
  int err = 5;
  QString msg = "前";
  // Updating a read-only recordset sets -1, with no box and no beep, although the show flag is
  // true.
  rsupdate(191, err, true, msg);
  EXPECT_EQ(err, -1);
  EXPECT_EQ(msg, "前");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(beeps(), 0);

  err = 0;
  // rsedit on the same recordset reports the read-only error.
  rsedit(191, err, false, msg);
  EXPECT_EQ(err, db::kErrReadOnly);
}

TEST_F(SlotsTest, RsmovefirstAnswersMinusOneWhereItCannotMove) {
  openItems(itemsFile("items.mdb", {"b", "a"}));
  g().rsSlot[191].moveNext();
  // After moveNext, rsmovefirst goes back to "a" and returns 0.
  EXPECT_EQ(rsmovefirst(191), 0);
  EXPECT_EQ(g().rsSlot[191].value("A000").toString(), "a");
  EXPECT_EQ(rsmovefirst(190), -1);  // never opened
  EXPECT_EQ(rsmovefirst(847), -1);
  EXPECT_EQ(rsmovefirst(-1), -1);
  EXPECT_TRUE(boxes.empty());
}

class SnullTest : public SlotsTest {
 protected:
  void SetUp() override {
    SlotsTest::SetUp();
    const QString file = path("null.mdb");
    // A field's first letter picks the default that snull gives for null. X is a letter with no
    // default.
    createDatabase(file, "",
                   {table("T",
                          {field("A000", FieldType::Text, 10), field("A001", FieldType::Text, 10),
                           field("E001", FieldType::Text, 10), field("M001", FieldType::Memo),
                           field("B001", FieldType::Byte), field("I001", FieldType::Integer),
                           field("L001", FieldType::Long), field("S001", FieldType::Single),
                           field("C001", FieldType::Currency), field("Y001", FieldType::Boolean),
                           field("O001", FieldType::Double), field("D001", FieldType::Date),
                           field("D002", FieldType::Date), field("X001", FieldType::Text, 10)},
                          {index("Key00", {"A000"}, true)})});
    db::Workspace ws;
    db::Recordset rs = ws.openDatabase(file, false, false, "").openRecordset("T");
    rs.addNew();
    rs.setValue("A000", "k");
    rs.setValue("D002", QDateTime(QDate(2001, 2, 3), QTime(0, 0)));
    // Only A000 and D002 get values, so every other field is null, L001 explicitly.
    rs.setValue("L001", QVariant());
    rs.update();
    ws.close();
    int err = 0;
    QString msg;
    dbopen(file, 191, false, err, false, msg);
    rsopen("T", 191, 191, err, false, msg);
    ASSERT_EQ(err, 0);
  }
};

TEST_F(SnullTest, NullBecomesTheDefaultOfTheFieldLetter) {
  // Null text, E and memo fields come back as empty strings.
  for (const char* f : {"A001", "E001", "M001"}) {
    const QVariant v = snull(191, f);
    EXPECT_EQ(v.typeId(), QMetaType::QString) << f;
    EXPECT_EQ(v.toString(), "") << f;
  }
  // Null numeric and boolean fields come back as 0, not as null.
  for (const char* f : {"B001", "I001", "L001", "S001", "C001", "Y001", "O001"}) {
    const QVariant v = snull(191, f);
    EXPECT_FALSE(db::isNull(v)) << f;
    EXPECT_EQ(v.toInt(), 0) << f;
  }
  // A null date gives a fixed date text; fields that hold values come back unchanged.
  EXPECT_EQ(snull(191, "D001").toString(), "2024/05/15");
  EXPECT_EQ(snull(191, "A000").toString(), "k");
  EXPECT_EQ(snull(191, "D002").toDateTime(), QDateTime(QDate(2001, 2, 3), QTime(0, 0)));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SnullTest, UnknownLetterWarnsAndGivesAnEmptyValue) {
  // An unknown letter warns and gives an empty value that is not null.
  const QVariant v = snull(191, "X001");
  EXPECT_FALSE(db::isNull(v));
  EXPECT_EQ(v.toString(), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmglob] 2 (snull) left$(txt, 1) = X");
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, ui::vbExclamation);
  EXPECT_EQ(beeps(), 1);
}

TEST_F(SnullTest, UnreadableFieldShowsTheErrorAndGivesAnEmptyValue) {
  struct Case {
    int rsslot;
    QString field;
    int expected;
  };
  // The cases are an unknown field, a never-opened slot and an out-of-range slot.
  const Case cases[] = {{191, "A999", db::kErrItemNotFound},
                        {190, "A000", db::kErrObjectNotSet},
                        {847, "A000", db::kErrSubscript}};
  for (const Case& c : cases) {
    boxes.clear();
    EXPECT_EQ(snull(c.rsslot, c.field).toString(), "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              db::errorDescription(c.expected, c.field) + ":" + QString::number(c.expected));
    EXPECT_EQ(boxes[0].title, "確認[VQM]");
    EXPECT_EQ(boxes[0].style, kErrorBox);
  }
  EXPECT_EQ(beeps(), 3);

  boxes.clear();
  g().rsSlot[191].moveNext();  // past the only row
  // Past the only row there is no record, and the box text ends in that error's number.
  EXPECT_EQ(snull(191, "A000").toString(), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.endsWith(":3021"));
}

TEST_F(SlotsTest, DatabaseversionComparesWithTheExpectedVersion) {
  struct Case {
    const char* tag;
    qint16 version;
    qint16 expectedIn;
    int result;
    qint16 expectedOut;
  };
  // Known tags set expected to 1 and compare against it. For example, version 0 gives -1 and
  // version 2 gives 1. Unknown tags keep the caller's expected: 1 against 5 gives -1, and 2
  // against 2 gives 0.
  const Case cases[] = {
      {"DATB????", 0, 0, -1, 1}, {"DATB????", 2, 0, 1, 1},     {"DATB??????", 1, 9, 0, 1},
      {"DATC????", 1, 0, 0, 1},  {"DATC??????", -3, 0, -1, 1}, {"DATA????", 2, 2, 0, 2},
      {"DATB1234", 1, 5, -1, 5},
  };
  for (const Case& c : cases) {
    boxes.clear();
    qint16 expected = c.expectedIn;
    EXPECT_EQ(databaseversion(c.tag, c.version, expected), c.result) << c.tag;
    EXPECT_EQ(expected, c.expectedOut) << c.tag;
    const bool known = c.expectedOut == 1;
    // Only unknown tags warn, with one box that names the tag.
    ASSERT_EQ(boxes.size(), known ? 0u : 1u) << c.tag;
    if (!known) {
      EXPECT_EQ(
          boxes[0].text,
          QString("予期しない select 文です。[vqmglob] 3 (databaseversion) strver = ") + c.tag);
    }
  }
}

}  // namespace
