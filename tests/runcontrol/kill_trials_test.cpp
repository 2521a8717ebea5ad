// The built program killed with SIGKILL at random moments of a chained step, then the step
// chained again as the suite would: the standard revision on the installation of the revision
// tests, the differential update on the plain sample. Each trial starts from a copy of the same
// installation; the moments are spread evenly over the length of an undisturbed run. A trial
// prints one line, the trials a summary. ctest runs a few trials of the revision;
// bench/kill-trials runs as many as it is told (VQM_KILL_TRIALS) of either.

#include "stdrevision_fixture.h"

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

#include <cstdio>
#include <map>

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

class Trials {
 public:
  Trials(const sample::Layout& l, int operation) : l_(l), operation_(operation) {}

  // The installation as it is now is where every trial starts; an undisturbed run on it gives
  // the length of a run and what it applies.
  void prepare() {
    ASSERT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), l_.appPath + "/vqm"));
    ASSERT_TRUE(copyTree(l_.dir, pristine()));
    original_ = sample::dataDump(l_);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(chained(), 0);
    length_ = timer.elapsed();
    applied_ = sample::dataDump(l_);
    ASSERT_NE(applied_, original_);
    std::printf("r%d: an undisturbed run takes %lld ms\n", operation_,
                static_cast<long long>(length_));
  }

  // One trial; false when it failed.
  bool trial(int n) {
    EXPECT_TRUE(QDir(l_.dir).removeRecursively());
    EXPECT_TRUE(copyTree(pristine(), l_.dir));
    const qint64 delay = QRandomGenerator::global()->bounded(length_);
    QString killed = "killed";
    {
      QProcess p;
      startChainedStep(p, l_, operation_);
      EXPECT_TRUE(p.waitForStarted(10000));
      QThread::msleep(static_cast<unsigned long>(delay));
      if (p.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
      } else {
        killed = "ended before";
      }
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
    bool ok = opens && standard != "mixed";
    QString line = QString(
                       "trial %1: %2 at %3 ms, left %4, next run exit %5, standard file %6, "
                       "data %7, databases open %8")
                       .arg(n, 3)
                       .arg(killed)
                       .arg(delay, 5)
                       .arg(left.isEmpty() ? "nothing" : left.join(','))
                       .arg(exit)
                       .arg(standard, data, opens ? "yes" : "no");
    if (data == "mixed") {
      line +=
          " (against an undisturbed run: " + sample::dataChanges(applied_, after).join("; ") + ")";
    }
    if (operation_ == 0) {
      const QString lastNo =
          settings::Store(l_.locations()).GetSetting("VQ", "Mainte", "Mainte.LastNo");
      line += ", Mainte.LastNo " + lastNo;
      ok = ok && data == "applied" && lastNo == "0013";
    }
    std::printf("%s%s\n", qPrintable(line), ok ? "" : "  FAILED");
    std::fflush(stdout);
    ++outcomes_["the standard file " + standard + " and the data " + data];
    return ok;
  }

  void run(int trials) {
    int passed = 0;
    for (int n = 1; n <= trials; ++n) {
      if (trial(n)) ++passed;
    }
    QStringList counts;
    for (const auto& [outcome, count] : outcomes_)
      counts << QString::number(count) + " with " + outcome;
    std::printf("summary r%d: %d of %d trials passed (%s)\n", operation_, passed, trials,
                qPrintable(counts.join(", ")));
    std::fflush(stdout);
    passed_ = passed == trials;
  }

  bool passed() const { return passed_; }

 private:
  QString pristine() const { return l_.dir + ".pristine"; }

  int chained() const {
    QProcess p;
    startChainedStep(p, l_, operation_);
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
  bool passed_ = false;
};

void runTrials(const sample::Layout& l, int operation, int byDefault) {
  Trials trials(l, operation);
  trials.prepare();
  if (::testing::Test::HasFatalFailure()) return;
  trials.run(trialCount(byDefault));
  EXPECT_TRUE(trials.passed());
}

class RevisionKillTrials : public StdRevisionTest {};

TEST_F(RevisionKillTrials, AfterTheNextRunTheStandardFileIsTheRevisionOrTheOriginal) {
  runTrials(layout(), 1, 3);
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

// Killed once the last update call of the revision, which converts the user rows carried under
// "@" codes, has ended (its last line traced): the user file is revised, the compaction not yet
// done. The next run writes the killed run's escape backup back before it starts again, and ends
// as an undisturbed run does.
TEST_F(RevisionKillTrials, ARunKilledInTheUserRowPassesLosesNoUserRow) {
  const sample::Layout& l = layout();
  ASSERT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), l.appPath + "/vqm"));
  {
    QFile mark(l.appPath + "/Test.txt");
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
  }
  const QString pristine = l.dir + ".pristine";
  ASSERT_TRUE(copyTree(l.dir, pristine));
  const auto chained = [&] {
    QProcess p;
    startChainedStep(p, l, 1);
    EXPECT_TRUE(p.waitForFinished(300000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  const QString last = "PW関連ファイル作成　対象:t124";
  ASSERT_EQ(chained(), 0);
  const QStringList applied = sample::dataDump(l);
  const qsizetype calls = traced(l).count(last);
  ASSERT_GE(calls, 3);

  ASSERT_TRUE(QDir(l.dir).removeRecursively());
  ASSERT_TRUE(copyTree(pristine, l.dir));
  {
    QProcess p;
    startChainedStep(p, l, 1);
    ASSERT_TRUE(p.waitForStarted(10000));
    killWhen(
        p, [&] { return traced(l).count(last) >= calls; }, 1000);
  }
  EXPECT_EQ(chained(), 0);
  const QStringList after = sample::dataDump(l);
  EXPECT_TRUE(after == applied) << sample::dataChanges(applied, after).join("\n").toStdString();
}

class DifferentialKillTrials : public RunTest {};

// Only through bench/kill-trials: it takes a while, and reports the applied update number.
TEST_F(DifferentialKillTrials, DISABLED_AfterTheNextRunTheUpdateIsAppliedWhole) {
  runTrials(layout(), 0, 20);
}

}  // namespace
