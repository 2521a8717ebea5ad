// The built program killed with SIGKILL at random moments of a chained step, then the step
// chained again as the suite would: the standard revision on the installation of the revision
// tests, the differential update, the unit-price revision and the district update on the plain
// sample. Each trial starts from a copy of the same installation; the revision is killed at the
// moments that matter, at the ends of commits (the program kills itself there, see
// killAtCommit), then at random ones spread over the length of an undisturbed run; the
// unit-price revision and the district update at the end of each of their commits. A trial
// prints one line, the random trials a summary.
// ctest runs a few random trials of the revision; bench/kill-trials runs as many as it is told
// (VQM_KILL_TRIALS) of either.

#include "stdrevision_fixture.h"
#include "support/hot_journal.h"

#include "sample/datadump.h"
#include "sample/installation.h"
#include "sample/maintelog.h"
#include "settings/store.h"
#include "text/cp932.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

using namespace vqmtest;

namespace {

int trialCount(int byDefault) {
  bool number = false;
  const int n = qEnvironmentVariableIntValue("VQM_KILL_TRIALS", &number);
  return number && n > 0 ? n : byDefault;
}

bool copyTree(const QString& from, const QString& to) {
  return QProcess::execute("cp", {"-a", from, to}) == 0;
}

// Whether a hot journal lies beside the database `file` (a file name) below `dir`.
bool hotJournalBelow(const QString& dir, const QString& file) {
  QDirIterator it(dir, {file + "-journal"}, QDir::Files | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    if (hotJournal(it.next())) return true;
  }
  return false;
}

class Trials {
 public:
  Trials(const sample::Layout& l, int operation) : l_(l), operation_(operation) {}

  // The installation as it is now is where every trial starts; an undisturbed run on it gives
  // the length of a run, what it applies and its commits in their order.
  void prepare() {
    ASSERT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), l_.appPath + "/vqm"));
    ASSERT_TRUE(copyTree(l_.dir, pristine()));
    original_ = sample::dataDump(l_);
    const QString commitLog = l_.dir + ".commits";
    QProcessEnvironment counting = killAtCommit(0);
    counting.insert("VQM_COMMIT_LOG", commitLog);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(chained(counting), 0);
    length_ = timer.elapsed();
    QFile log(commitLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts))
      commits_ << QFileInfo(line.section(' ', 1)).fileName().chopped(8);
    applied_ = sample::dataDump(l_);
    ASSERT_NE(applied_, original_);
    std::printf("r%d: an undisturbed run takes %lld ms\n", operation_,
                static_cast<long long>(length_));
  }

  // One trial at a random moment; false when it failed.
  bool trial(int n) {
    const qint64 delay = QRandomGenerator::global()->bounded(length_);
    return trial(QString("trial %1: ").arg(n, 3), [delay](QProcess& p) {
      QThread::msleep(static_cast<unsigned long>(delay));
      if (p.state() != QProcess::Running) return QString("ended before %1 ms").arg(delay, 5);
      ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
      return QString("killed at %1 ms").arg(delay, 5);
    });
  }

  // One trial killed as soon as `reached` holds; false when it failed. A kill that missed its
  // moment (`tooLate` held already once the program was dead) tested nothing: the trial is made
  // again, a few times at most, as a loaded machine may let a moment pass; false when every
  // one missed.
  bool trialWhen(const QString& moment, const std::function<bool()>& reached,
                 const std::function<bool()>& tooLate = {}) {
    constexpr int kAttempts = 5;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      bool inTime = true;
      const bool passed = trial("trial when " + moment + ": ", [&](QProcess& p) {
        killWhen(p, reached, 100);
        inTime = !tooLate || !tooLate();
        return QString(inTime ? "killed" : "killed too late");
      });
      if (!passed) return false;
      if (inTime) return true;
    }
    return false;
  }

  // One trial killed by the program itself just before the engine removes the journal of the
  // n-th commit to the database `file` (counted among that file's commits), so that the
  // journal is left hot; `there` says whether the kill came where it was meant. A run that
  // ended without that commit, or whose journal was not left hot, fails: the moment was missed.
  bool trialAtCommit(const QString& moment, const QString& file, int n,
                     const std::function<bool()>& there = {}) {
    bool hit = false;
    const bool passed = trial(
        "trial at " + moment + ": ",
        [&](QProcess& p) {
          p.waitForFinished(300000);
          hit = p.exitStatus() == QProcess::CrashExit && hotJournalBelow(l_.dir, file) &&
                (!there || there());
          return QString(hit ? "killed" : "not killed there");
        },
        killAtCommit(n, file));
    return passed && hit;
  }

  // How many commits the undisturbed run made to the database `file` (a file name).
  int commitsTo(const QString& file) const {
    return static_cast<int>(std::count_if(
        commits_.begin(), commits_.end(),
        [&](const QString& name) { return name.compare(file, Qt::CaseInsensitive) == 0; }));
  }

  void run(int trials) {
    int passed = 0;
    for (int n = 1; n <= trials; ++n) {
      if (trial(n)) ++passed;
    }
    QStringList counts;
    for (const auto& [outcome, count] : outcomes_)
      counts << QString::number(count) + " with " + outcome;
    std::printf("summary r%d: %d of %d random trials passed (all trials: %s)\n", operation_, passed,
                trials, qPrintable(counts.join(", ")));
    std::fflush(stdout);
    passed_ = passed == trials;
  }

  bool passed() const { return passed_; }
  const QStringList& applied() const { return applied_; }
  const QStringList& commits() const { return commits_; }

 private:
  // The run started on a fresh copy and killed by `kill`, which says how; then the step
  // chained again. It must end normally with everything as an undisturbed run leaves it: the
  // killed run's half-done files are never taken for the user's.
  bool trial(const QString& name, const std::function<QString(QProcess&)>& kill,
             const QProcessEnvironment& extra = QProcessEnvironment()) {
    EXPECT_TRUE(QDir(l_.dir).removeRecursively());
    EXPECT_TRUE(copyTree(pristine(), l_.dir));
    QString killed;
    {
      QProcess p;
      startChainedStep(p, l_, operation_, QString(), extra);
      EXPECT_TRUE(p.waitForStarted(10000));
      killed = kill(p);
      p.waitForFinished(10000);
    }
    const QStringList left =
        QDir(l_.dataDir).entryList({"bak_*"}, QDir::Files, QDir::Name | QDir::IgnoreCase);

    const int exit = chained();
    const QStringList after = sample::dataDump(l_);
    bool opens = after.filter("\t!\t").isEmpty();
    try {
      sample::maintenanceLog(l_);
    } catch (const std::exception&) {
      opens = false;
    }
    const QString standard =
        stateOf(standardRows(after), standardRows(applied_), standardRows(original_));
    const QString data = stateOf(after, applied_, original_);
    bool ok = opens && exit == 0 && standard == "applied" && data == "applied";
    QString line = QString(
                       "%1%2, left %3, next run exit %4, standard file %5, data %6, databases "
                       "open %7")
                       .arg(name, killed, left.isEmpty() ? "nothing" : left.join(','))
                       .arg(exit)
                       .arg(standard, data, opens ? "yes" : "no");
    if (data != "applied") {
      line +=
          " (against an undisturbed run: " + sample::dataChanges(applied_, after).join("; ") + ")";
    }
    if (operation_ == 0) {
      const QString lastNo =
          settings::Store(l_.locations()).GetSetting("VQ", "Mainte", "Mainte.LastNo");
      line += ", Mainte.LastNo " + lastNo;
      ok = ok && lastNo == "0013";
    }
    std::printf("%s%s\n", qPrintable(line), ok ? "" : "  FAILED");
    std::fflush(stdout);
    ++outcomes_["the standard file " + standard + " and the data " + data];
    return ok;
  }

  QString pristine() const { return l_.dir + ".pristine"; }

  int chained(const QProcessEnvironment& extra = QProcessEnvironment()) const {
    QProcess p;
    startChainedStep(p, l_, operation_, QString(), extra);
    EXPECT_TRUE(p.waitForStarted(10000));
    EXPECT_TRUE(p.waitForFinished(300000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  static QStringList standardRows(const QStringList& dump) {
    return dump.filter(QRegularExpression("^vq標準\\.mdb\t"));
  }

  static QString stateOf(const QStringList& rows, const QStringList& applied,
                         const QStringList& original) {
    if (rows == applied) return "applied";
    if (rows == original) return "original";
    return "mixed";
  }

  const sample::Layout& l_;
  int operation_;
  qint64 length_ = 0;
  QStringList original_;
  QStringList applied_;
  std::map<QString, int> outcomes_;
  QStringList commits_;  // the database of each commit of an undisturbed run, by file name
  bool passed_ = false;
};

void runTrials(const sample::Layout& l, int operation, int byDefault) {
  Trials trials(l, operation);
  trials.prepare();
  if (::testing::Test::HasFatalFailure()) return;
  trials.run(trialCount(byDefault));
  EXPECT_TRUE(trials.passed());
}

// The trace lines written so far, of whichever trace file the runs made.
QString traced(const sample::Layout& l) {
  QString all;
  QDirIterator it(l.dir, {"VQM_*.log"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) all += text::fromCp932(f.readAll());
  }
  return all;
}

class RevisionKillTrials : public StdRevisionTest {};

// Killed at the moments that matter, then at random ones. The installed standard file stands
// aside as "bak_vq標準.mdb" while the new set is installed, and beside the new set while the
// version-up converts it: the next run starts from that file, never from the killed run's set.
// Killed once the new set stands alone and before the user's row is carried: the new set gives
// the row's item a new code, so only the replaced file tells which new row the user's row
// follows, and a next run that listed the user's rows against the new set would delete it.
// Killed once the last update call of the revision, which converts the user rows carried under
// "@" codes, has ended (its last line traced): the user file is revised, the compaction not yet
// done, and the next run must not take that file for the user's. Killed once "Auto" says that
// the run ended: the revision's saved lists are gone, and the next run does not go on from them.
// Killed at the end of the download list's commit of the second file the revision registered:
// the list goes back with the escape backup, and the journal the kill left must not be played
// back over it. Killed at the end of the first and the last commit to the user file, the
// standard file and VQSYS.MDB: the journal left hot beside each is played back into that file
// or discarded with it, never played into another.
TEST_F(RevisionKillTrials, AfterTheNextRunTheDataAreThoseOfAnUndisturbedRun) {
  const sample::Layout& l = layout();
  {
    QFile mark(l.appPath + "/Test.txt");  // the trace says how far the revision got
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
  }
  const QString renumbered = renumberUsersItem();
  ASSERT_FALSE(HasFatalFailure());
  Trials trials(l, 1);
  trials.prepare();
  ASSERT_FALSE(HasFatalFailure());
  // An undisturbed run carries the user's row to the new code with the user's own price (the
  // standard's is 15400).
  const QStringList userRows =
      trials.applied().filter(QRegularExpression("^vqﾕｰｻﾞｰ\\.mdb\tT214\t[^#]"));
  ASSERT_EQ(userRows.size(), 1);
  EXPECT_TRUE(userRows[0].contains("|" + renumbered + "\t")) << userRows[0].toStdString();
  EXPECT_TRUE(userRows[0].endsWith("|16000")) << userRows[0].toStdString();
  const QString last = "PW関連ファイル作成　対象:t124";
  const qsizetype calls = traced(l).count(last);
  ASSERT_GE(calls, 3);
  const QString kept = l.dataDir + "/bak_vq標準.mdb";
  const QString stdFile = l.stdFile();
  EXPECT_TRUE(
      trials.trialWhen("the installed file stood aside", [&] { return QFileInfo::exists(kept); }));
  EXPECT_TRUE(trials.trialWhen("the new set stood beside it", [&] {
    return QFileInfo::exists(kept) && QFileInfo::exists(stdFile);
  }));
  // The apply step begins once the set stands; the hierarchy file comes before the carry.
  EXPECT_TRUE(trials.trialWhen(
      "the new set stood alone", [&] { return traced(l).contains("[Mainte]　標準改訂ﾒﾝﾃﾅﾝｽ実行"); },
      [&] { return traced(l).contains("[M200Mnt] 終了"); }));
  EXPECT_TRUE(trials.trialWhen("the user rows were converted",
                               [&] { return traced(l).count(last) >= calls; }));
  // The list has named the set as applied, and the commit that names the hierarchy file has
  // left its journal ready to play back: a list written back with that journal beside it would
  // name the set again, and the next run would leave it out.
  const QString list = QFileInfo(l.localList()).fileName();
  EXPECT_TRUE(trials.trialAtCommit("the download list's commit of its second file", list, 2,
                                   [&] { return traced(l).count("ﾀﾞｳﾝﾛｰﾄﾞﾘｽﾄ登録:") == 2; }));
  // The first and the last commit to the files the revision writes: a journal left hot beside
  // a file that the next run replaces or puts back must not be played into that file.
  for (const QString& file : {QFileInfo(l.userFile()).fileName(), QFileInfo(l.stdFile()).fileName(),
                              QFileInfo(l.sysDb()).fileName()}) {
    const int last = trials.commitsTo(file);
    EXPECT_GT(last, 0) << file.toStdString();
    for (const int n : std::set<int>{1, last}) {
      if (n < 1) continue;
      const QString moment = QString("%1's commit %2 of %3").arg(file).arg(n).arg(last);
      EXPECT_TRUE(trials.trialAtCommit(moment, file, n));
    }
  }
  const settings::Store store(l.locations());
  bool began = false;
  EXPECT_TRUE(trials.trialWhen("the run was marked ended", [&] {
    const QString mark = store.GetSetting("VQ", "Mainte", "Auto");
    began = began || mark == "2";
    return began && mark == "0";
  }));
  trials.run(trialCount(3));
  EXPECT_TRUE(trials.passed());
}

// Killed at the end of each commit of the run, every database counted, each commit by its place
// among its database's commits (the engine also commits at intervals, which may move a commit
// among those of other files). The run commits its additions to the user file before the
// download list names their files: a next run that applied them again would put each addition
// in twice, under a new number.
void killedAtEachCommit(const sample::Layout& l, int operation) {
  Trials trials(l, operation);
  trials.prepare();
  if (::testing::Test::HasFatalFailure()) return;
  std::map<QString, int> counted;
  const int logCommits = trials.commitsTo("Vqm.Mdb");
  for (const QString& file : trials.commits()) {
    // A compaction's new file has no older pages for a journal to hold, so no kill there leaves
    // one hot; the compaction's own crash tests kill it.
    if (file.contains(".VqmNew-")) continue;
    const int n = ++counted[file];
    // The log commits each record: its first and last commit stand for the moments between
    // (LogKillTrials kills at more of them).
    if (file == "Vqm.Mdb" && n != 1 && n != logCommits) continue;
    EXPECT_TRUE(trials.trialAtCommit(QString("%1's commit %2").arg(file).arg(n), file, n));
  }
}

class UnitPriceKillTrials : public RunTest {};

TEST_F(UnitPriceKillTrials, KilledAtAnyCommitTheNextRunAppliesTheRevisionOnce) {
  killedAtEachCommit(layout(), 2);
}

class DistrictKillTrials : public RunTest {};

TEST_F(DistrictKillTrials, KilledAtAnyCommitTheNextRunAppliesTheDistrictDataOnce) {
  killedAtEachCommit(layout(), 6);
}

// The maintenance log's records of run `run` as "sequence | kind | status | subjects, action and
// message", without their times.
QStringList recordsOfRun(const sample::Layout& l, int run) {
  QStringList records;
  for (const QString& line : sample::maintenanceLog(l)) {
    QStringList fields = line.split(" | ");
    if (fields.size() < 4 || fields[0].section('-', 0, 0).toInt() != run) continue;
    fields[0] = fields[0].section('-', 1);
    fields.removeAt(3);
    records << fields.join(" | ");
  }
  return records;
}

class LogKillTrials : public RunTest {};

// Killed at the end of the commit of one of its records (the kill leaves that record's journal
// hot, so the record goes with it), the run keeps every record it made before it: the next run
// finds them under the killed run's number and numbers itself after it. The district update, on
// the sample's empty log, is run 1.
TEST_F(LogKillTrials, TheNextRunFindsTheRecordsMadeBeforeTheKillAndNumbersItselfAfterThem) {
  const sample::Layout& l = layout();
  Trials trials(l, 6);
  trials.prepare();
  ASSERT_FALSE(HasFatalFailure());
  const QStringList made = recordsOfRun(l, 1);
  ASSERT_GE(made.size(), 8);
  ASSERT_TRUE(recordsOfRun(l, 2).isEmpty());
  // Every record is on disk as it is added: a commit of its own.
  EXPECT_EQ(trials.commitsTo("Vqm.Mdb"), made.size());
  const int last = static_cast<int>(made.size());
  for (const int n : std::set<int>{1, 2, 4, last / 2, last - 1, last}) {
    const QString moment = QString("the commit of record %1 of %2").arg(n).arg(last);
    EXPECT_TRUE(trials.trialAtCommit(moment, "Vqm.Mdb", n)) << moment.toStdString();
    // Killed at the first record, the run left none, and the next one takes its number.
    const int next = n == 1 ? 1 : 2;
    if (n > 1) {
      EXPECT_EQ(recordsOfRun(l, 1), made.mid(0, n - 1)) << moment.toStdString();
    }
    EXPECT_FALSE(recordsOfRun(l, next).isEmpty()) << moment.toStdString();
    EXPECT_TRUE(recordsOfRun(l, next + 1).isEmpty()) << moment.toStdString();
  }
}

class DifferentialKillTrials : public RunTest {};

// Only through bench/kill-trials: it takes a while, and reports the applied update number.
TEST_F(DifferentialKillTrials, DISABLED_AfterTheNextRunTheUpdateIsAppliedWhole) {
  runTrials(layout(), 0, 20);
}

}  // namespace
