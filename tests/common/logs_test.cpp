// The maintenance log, the weekday text logs, the trace file and MainteTime.log.

#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"

#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"

#include <QDir>
#include <QFile>

#include <memory>

using namespace vqm;
using namespace vqmtest;
using db::FieldType;
using dbtest::field;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file read
// the same here; tests that must tell them apart use QFile::exists.
QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate makes the file hold exactly `bytes`, so a test can set a log's starting content; a
// failed open ends only this helper, with the test marked failed.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Gives the number of the text::RuntimeError the action raised, or 0 when it returned normally;
// any other exception still escapes to the test.
int errorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const text::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Maintenance log

class LogAddTest : public VqmTest {
 protected:
  // Only the path is set here; each test creates the log database itself or, as
  // MissingLogDatabaseReachesTheCaller does, leaves it absent.
  void SetUp() override {
    VqmTest::SetUp();
    writePasswords(appPath());
    logDb_ = path("Vqm.Mdb");
  }

  // The database must be open on slotLog before rsopen can open T000 on the same slot; readOnly
  // goes to the database open.
  void openLog(bool readOnly = false) {
    int err = 0;
    QString msg;
    dbopen(logDb_, slotLog, readOnly, err, false, msg);
    ASSERT_EQ(err, 0) << msg.toStdString();
    rsopen("T000", slotLog, slotLog, err, false, msg);
    ASSERT_EQ(err, 0) << msg.toStdString();
  }

  // Adds a record of run `run` and returns what M000LogAdd returned.
  int add(qint32 run, const QString& subject = "a") {
    // M000LogAdd takes the run number from Lab8 rather than from its arguments; it ends up in
    // L000.
    g().Lab8 = run;
    QString message = "m";
    return M000LogAdd(0, subject, "", "", "act", message, 0);
  }

  // (L000, L001) of every record in Key00 order.
  QStringList keys() {
    // Ordered by both key fields, so the expected lists below read run by run, then by sequence.
    const db::QueryResult r =
        g().dbSlot[slotLog].query("SELECT L000, L001 FROM T000 ORDER BY L000, L001");
    QStringList out;
    for (const QVariantList& row : r.rows) out << row[0].toString() + "." + row[1].toString();
    return out;
  }

  QString logDb_;
};

TEST_F(LogAddTest, SequenceNumbersFollowTheRunsInTheTable) {
  createLogDb(logDb_, testPassword("S"));
  openLog();
  add(7);  // empty table: 0
  add(7);
  add(8);  // a new run after run 7: 1
  add(8);
  add(7);  // an older run with records of its own goes on from its last one
  add(3);  // only later runs in the table: 0
  add(3);
  // Run 8 begins at 1 while run 3 begins at 0, so a new run's first number depends on the runs
  // already in the table, not only on its own records.
  EXPECT_EQ(keys(), QStringList({"3.0", "3.1", "7.0", "7.1", "7.2", "8.1", "8.2"}));
}

// Another connection, as the next run's would after a kill, sees each record as soon as it is
// added, while the data's batches wait their interval (the clock stands still).
TEST_F(LogAddTest, EachRecordIsOnDiskOnceItIsAdded) {
  createLogDb(logDb_, testPassword("S"));
  openLog();
  // A separate Workspace opens the file afresh on each call, so the count reflects only what is on
  // disk, not what the slot's connection holds.
  const auto onDisk = [&] {
    db::Workspace other;
    db::Database d = other.openDatabase(logDb_, false, true, testPassword("S"));
    return d.query("SELECT count(*) FROM T000").rows.at(0).at(0).toInt();
  };
  for (int i = 1; i <= 3; ++i) {
    // ASSERT stops the loop at the first failed add, before the count checks would report a
    // knock-on mismatch.
    ASSERT_EQ(add(2), 0);
    EXPECT_EQ(onDisk(), i);
  }
}

TEST_F(LogAddTest, WritesEveryFieldAndReportsSuccess) {
  createLogDb(logDb_, testPassword("S"));
  openLog();
  // A fixed clock makes the timestamp field predictable; the dump shows it stored as text in
  // yyyy/MM/dd hh:mm:ss form.
  clock->setNow(QDateTime(QDate(2024, 1, 2), QTime(21, 5, 3)));
  g().Lab8 = 12;
  QString message = "ｺｰﾄﾞ=3022";
  EXPECT_EQ(M000LogAdd(21, "file.mdb", "T114", "3", "復元", message, 1), 0);
  // On success the message comes back unchanged; the failure tests below show descriptions being
  // appended to it.
  EXPECT_EQ(message, "ｺｰﾄﾞ=3022");
  EXPECT_EQ(M000LogAdd(22, "s1", "s2", "s3", "削除", QStringLiteral("一時"), 2), 0);
  // Column order in each row: run from Lab8, sequence, the first argument, the last argument, the
  // time, the three text arguments, the action and the message; the two adds in run 12 get
  // sequences 0 and 1.
  EXPECT_EQ(dbtest::dumpRows(g().dbSlot[slotLog], "T000", "Key00"),
            QStringList({"int:12 | int:0 | int:21 | int:1 | QString:2024/01/02 21:05:03 | "
                         "QString:file.mdb | QString:T114 | QString:3 | QString:復元 | "
                         "QString:ｺｰﾄﾞ=3022",
                         "int:12 | int:1 | int:22 | int:2 | QString:2024/01/02 21:05:03 | "
                         "QString:s1 | QString:s2 | QString:s3 | QString:削除 | QString:一時"}));
}

// No database is created, so both opens fail and the slot's recordset stays unset; the add then
// raises instead of appending anything to message.
TEST_F(LogAddTest, MissingLogDatabaseReachesTheCaller) {
  int err = 0;
  QString msg;
  dbopen(logDb_, slotLog, false, err, false, msg);
  rsopen("T000", slotLog, slotLog, err, false, msg);
  ASSERT_NE(err, 0);
  g().Lab8 = 1;
  QString message = "m";
  EXPECT_EQ(errorNumberOf([&] { M000LogAdd(0, "", "", "", "", message, 0); }),
            db::kErrObjectNotSet);
  EXPECT_EQ(message, "m");
}

TEST_F(LogAddTest, ReadOnlyLogCannotStartTheRecord) {
  createLogDb(logDb_, testPassword("S"));
  openLog(true);
  g().Lab8 = 1;
  QString message = "m";
  // The failed start goes into message; the first field then fails to the caller.
  EXPECT_EQ(errorNumberOf([&] { M000LogAdd(0, "", "", "", "", message, 0); }),
            db::kErrUpdateWithoutEdit);
  // The read-only error's description is appended directly to the caller's text, with no
  // separator.
  EXPECT_EQ(message, "m" + db::errorDescription(db::kErrReadOnly));
  EXPECT_TRUE(keys().isEmpty());
}

// A required field that M000LogAdd never fills makes the save fail; the error number is returned
// rather than raised, and its description, naming the field, is appended to message.
TEST_F(LogAddTest, FailedSaveIsNotRaisedButNeverReportedAsWritten) {
  db::TableDef def = logTableDef();
  db::FieldDef required = field("A099", FieldType::Text, 10);
  required.required = true;
  def.fields.push_back(required);
  createDatabase(logDb_, testPassword("S"), {def});
  openLog();
  g().Lab8 = 4;
  QString message = "m";
  EXPECT_EQ(M000LogAdd(0, "", "", "", "", message, 0), db::kErrFieldRequired);
  EXPECT_EQ(message, "m" + db::errorDescription(db::kErrFieldRequired, "A099"));
  EXPECT_TRUE(keys().isEmpty());
  // Nothing of the lost record is left pending for a later update of the slot.
  EXPECT_EQ(g().rsSlot[slotLog].editMode(), db::EditMode::None);
}

// 256 characters do not fit the subject field; after the raised error the recordset leaves edit
// mode, and the next add gets sequence 1, just after the 0 that was written.
TEST_F(LogAddTest, TextTooLongReachesTheCallerAndTheNextRecordIsWritten) {
  createLogDb(logDb_, testPassword("S"));
  openLog();
  add(5);
  EXPECT_EQ(errorNumberOf([&] { add(5, QString(256, 'x')); }), db::kErrFieldTooSmall);
  EXPECT_EQ(g().rsSlot[slotLog].editMode(), db::EditMode::None);
  EXPECT_EQ(add(5), 0);
  EXPECT_EQ(keys(), QStringList({"5.0", "5.1"}));
}

// ---------------------------------------------------------------------------------------
// Weekday text log

class TextLogTest : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    logDir_ = path("log");
    // The folder must exist before logging; AMissingLogFolderReachesTheCaller shows the error
    // otherwise.
    ASSERT_TRUE(QDir().mkpath(logDir_));
    configure();
  }

  // What start-up sets for the log writer.
  void configure() {
    g().strLogDir = logDir_;
    g().strDataDir = appPath();
    // 1 selects the weekday files VQSn.log; LogOffWritesToVqsLogWhichIsNeverTrimmed shows 0
    // switching to VQS.log.
    g().intLogFlg = 1;
  }

  // A new process started at `when`.
  void nextStart(const QDateTime& when) {
    // The reset drops the old clock along with the rest of the state, so a new FakeClock is
    // installed and the fixture's `clock` pointer is moved to it; the state owns the clock, and
    // `clock` is only a view of it.
    resetProcessState();
    auto fake = std::make_unique<FakeClock>(when);
    clock = fake.get();
    g().clock = std::move(fake);
    g().strAppPath = appPath();
    configure();
  }

  QString logFile(const QString& name) const { return logDir_ + "/" + name; }

  QString logDir_;
};

TEST_F(TextLogTest, WeekdayFileIsCp932WithCrlfAndStartsWithTheDate) {
  // Mode -1 prepares the day's file by writing the date line; mode 0 appends "time,text", as the
  // expected bytes show.
  logput(-1, "");
  logput(0, "[VQM起動]ｱ 0 C:\\M");
  // Wednesday: VQS4.log.
  EXPECT_EQ(readBytes(logFile("VQS4.log")),
            QByteArray("20240515\r\n10:00:00,[VQM\x8b\x4e\x93\xae]\xb1 0 C:\\M\r\n"));
}

TEST_F(TextLogTest, FirstPreparationOfADayReplacesAnOlderFileOnly) {
  struct Case {
    const char* name;
    QByteArray before;
    QStringList after;
  };
  // The date line is kept when its first comma-separated item is today's date, as the third case
  // shows; any other first line, or an empty file, is replaced.
  const std::vector<Case> cases = {
      {"today's file is kept",
       "20240515\r\n09:00:00,early\r\n",
       {"20240515", "09:00:00,early", "10:00:00,entry"}},
      {"last week's file is replaced",
       "20240508\r\n09:00:00,old\r\n",
       {"20240515", "10:00:00,entry"}},
      {"a first line with more items", "20240515,x\r\n", {"20240515,x", "10:00:00,entry"}},
      {"an empty file is replaced", "", {"20240515", "10:00:00,entry"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a new process, since within one run a second preparation does nothing (see
    // DayChangeWithinAndBetweenRuns).
    nextStart(kStart);
    writeBytes(logFile("VQS4.log"), c.before);
    logput(-1, "");
    logput(0, "entry");
    EXPECT_EQ(readLogLines(logFile("VQS4.log")), c.after);
  }
}

TEST_F(TextLogTest, DayChangeWithinAndBetweenRuns) {
  logput(-1, "");
  logput(0, "wed");
  // The run passes midnight: it keeps its start day's file, and preparing again does nothing.
  clock->setNow(QDateTime(QDate(2024, 5, 16), QTime(0, 0, 5)));
  logput(-1, "");
  logput(0, "thu");
  EXPECT_EQ(readLogLines(logFile("VQS4.log")),
            QStringList({"20240515", "10:00:00,wed", "0:00:05,thu"}));
  EXPECT_FALSE(QFile::exists(logFile("VQS5.log")));

  // Thursday's start gets its own file; next Wednesday's start replaces last week's.
  nextStart(QDateTime(QDate(2024, 5, 16), QTime(8, 0, 0)));
  logput(-1, "");
  EXPECT_EQ(readLogLines(logFile("VQS5.log")), QStringList({"20240516"}));
  nextStart(QDateTime(QDate(2024, 5, 22), QTime(8, 0, 0)));
  logput(-1, "");
  logput(0, "next");
  EXPECT_EQ(readLogLines(logFile("VQS4.log")), QStringList({"20240522", "8:00:00,next"}));
}

TEST_F(TextLogTest, WeekdayNumbersRunFromSundayToSaturday) {
  // Starting from Sunday 12 May, day 0 maps to VQS1.log and Wednesday to VQS4.log, matching the
  // Wednesday start used elsewhere.
  for (int day = 0; day < 7; ++day) {
    const QDate date = QDate(2024, 5, 12).addDays(day);  // a Sunday
    nextStart(QDateTime(date, QTime(12, 0, 0)));
    logput(-1, "");
    EXPECT_EQ(readLogLines(logFile(QString("VQS%1.log").arg(day + 1))),
              QStringList{date.toString("yyyyMMdd")});
  }
}

TEST_F(TextLogTest, LogOffWritesToVqsLogWhichIsNeverTrimmed) {
  writeBytes(logFile("VQS.log"), "19990101\r\n01:02:03,old\r\n");
  logput(-1, "");
  g().intLogFlg = 0;
  logput(-1, "");
  logput(0, "off");
  EXPECT_EQ(readLogLines(logFile("VQS.log")),
            QStringList({"19990101", "01:02:03,old", "10:00:00,off"}));
  // The weekday file keeps only its date line: the preparation done after logging was turned off
  // left it as it was.
  EXPECT_EQ(readLogLines(logFile("VQS4.log")), QStringList({"20240515"}));
}

TEST_F(TextLogTest, OtherModesWriteNothing) {
  // Only modes 10 and 1 are checked here; neither creates any file in the log folder.
  logput(10, "x");
  logput(1, "x");
  EXPECT_TRUE(QDir(logDir_).entryList(QDir::Files).isEmpty());
}

TEST_F(TextLogTest, AnExistingFileIsFoundWhateverTheCaseOfItsName) {
  writeBytes(logFile("vqs4.LOG"), "20240515\r\n");
  logput(-1, "");
  logput(0, "x");
  // The existing file is reused under its own spelling, so no second file appears beside it.
  EXPECT_EQ(QDir(logDir_).entryList(QDir::Files), QStringList{"vqs4.LOG"});
  EXPECT_EQ(readLogLines(logFile("vqs4.LOG")), QStringList({"20240515", "10:00:00,x"}));
}

TEST_F(TextLogTest, AMissingLogFolderReachesTheCaller) {
  g().strLogDir = path("gone");
  EXPECT_EQ(errorNumberOf([] { logput(-1, ""); }), 76);
  EXPECT_EQ(errorNumberOf([] { logput(0, "x"); }), 76);
  // Never into the working folder when the log folder has not been set up.
  g().strLogDir.clear();
  // With the folder setting empty the call still raises 76 rather than writing to the working
  // folder.
  EXPECT_EQ(errorNumberOf([] { logput(0, "x"); }), 76);
  // Preparation is tried again once the folder is there.
  g().strLogDir = logDir_;
  // A failed preparation leaves nothing marked done, so this later call still writes the date
  // line.
  logput(-1, "");
  EXPECT_EQ(readLogLines(logFile("VQS4.log")), QStringList({"20240515"}));
}

TEST_F(TextLogTest, BoxAnsweredWithoutAResponderGoesToTheTextLog) {
  nextStart(kStart);  // a fresh state has no responder
  // With no responder a yes/no box is answered Yes, and the box's title and text go into the
  // weekday log as one timed line.
  EXPECT_EQ(g().boxes.show("続けますか", ui::vbYesNo, "確認"), ui::vbYes);
  const QStringList lines = readLogLines(logFile("VQS4.log"));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("10:00:00,")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains("確認")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains("続けますか")) << lines[0].toStdString();
}

// ---------------------------------------------------------------------------------------
// Trace file and MainteTime.log

TEST_F(TextLogTest, TraceFileIsNamedByTheStartAndHoldsTimedLines) {
  // Test.txt in the application folder is what turns tracing on; WithoutTestTxtNothingIsTraced
  // shows the case without it.
  writeBytes(path("Test.txt"), "");
  clock->setNow(QDateTime(QDate(2024, 1, 2), QTime(21, 5, 3)));
  // The trace file's name comes from the start time in yyMMdd-hhmmss form: 2024-01-02 21:05:03
  // gives 240102-210503.
  const QString trace = logFile("VQM_240102-210503.log");
  writeBytes(trace, "left from another start\r\n");
  traceopen();
  EXPECT_EQ(g().intTraceNo, 1);
  // Opening truncates a trace file left by an earlier start with the same name.
  EXPECT_TRUE(readBytes(trace).isEmpty());
  traceput(",[Main]　コマンド=：0 C:\\M");
  clock->setNow(QDateTime(QDate(2024, 1, 2), QTime(21, 5, 4)));
  traceput(",(Q000F)Form_Activate");
  traceclose();
  // After traceclose further lines are dropped, so the file holds only the two lines written
  // before it.
  traceput(",[Main]　after");
  EXPECT_EQ(readLogLines(trace),
            QStringList({"21:05:03,[Main]　コマンド=：0 C:\\M", "21:05:04,(Q000F)Form_Activate"}));
  EXPECT_TRUE(readBytes(trace).startsWith("21:05:03,[Main]\x81\x40"));  // CP932 ideographic space
}

TEST_F(TextLogTest, WithoutTestTxtNothingIsTraced) {
  traceopen();
  traceput(",[Main]　x");
  // Without Test.txt the trace number stays 0 and traceput writes nothing.
  EXPECT_EQ(g().intTraceNo, 0);
  EXPECT_TRUE(QDir(logDir_).entryList(QDir::Files).isEmpty());
}

TEST_F(TextLogTest, MainteTimeAppendsAndDeletes) {
  const QString file = appPath() + "/MainteTime.log";
  // Mode 0 appends the current time as yyyy/MM/dd hh:mm:ss with CRLF to MainteTime.log in the data
  // folder.
  maintetime(0);
  clock->setNow(QDateTime(QDate(2024, 5, 16), QTime(7, 8, 9)));
  maintetime(0);
  EXPECT_EQ(readBytes(file), QByteArray("2024/05/15 10:00:00\r\n2024/05/16 07:08:09\r\n"));
  maintetime(1);
  EXPECT_FALSE(QFile::exists(file));
  // Deleting a file that is already gone raises nothing.
  maintetime(1);  // nothing to delete
  g().strDataDir = path("gone");
  // The file lives in strDataDir, so pointing that setting at a missing folder makes appending
  // fail with 76.
  EXPECT_EQ(errorNumberOf([] { maintetime(0); }), 76);
}

TEST_F(LogAddTest, ABoxBeforeTheLogFolderExistsGoesPlainlyToStandardError) {
  g().strLogDir.clear();
  g().boxes.setResponder(nullptr);
  testing::internal::CaptureStderr();
  // With no log folder and no responder, the box is printed to standard error as "[title] text".
  g().boxes.show("既に起動されています。", ui::vbCritical, "確認");
  const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
  // The box's title and text alone: its style and the answer are for the text log.
  EXPECT_EQ(err, "[確認] 既に起動されています。\n");
}

}  // namespace
