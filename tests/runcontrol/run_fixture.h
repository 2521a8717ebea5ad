#pragma once

// Whole maintenance runs on a sample installation: the tool is started on it (Main, with the
// installation's environment), the later subsystems answer through the recording stand-ins
// of support/standins.h, and the run controller carries out the operation.

#include "support/installation.h"
#include "support/standins.h"

#include "common/state.h"
#include "runcontrol/m000f.h"
#include "startup/main.h"

#include "sample/installation.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vqmtest {

// One record of the maintenance log.
struct LogRecord {
  int run;
  int kind;
  QString action;
  QString message;
  int status;

  bool operator==(const LogRecord&) const = default;
};

class RunTest : public SampleInstallation {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the tool with the command line (operation, a blank, the maintenance source) and
  // returns what Main returned; the main window stays loaded.
  vqm::MainResult startTool(const QString& commandLine);
  // The program ends and is started again on the same installation.
  void restartProgram();
  // An interactive start for the operation, then the run of its progress window.
  vqm::M000F& window(int operation);
  // What the panel work will fill in for the operation: the sample's backup folder with a
  // new archive name, the program's work folder, and every option on.
  void fillPanel(vqm::M000F& f, int operation) const;
  void run();

  // The starter of a chained step holds the lock row "Maintenance" and the job's bit.
  void holdLock(int operation) const;
  // The holder of the lock row "Maintenance" as the file has it now ("" when free).
  QString lockHolder() const;
  std::vector<LogRecord> logRecords() const;

  QString setting(const QString& section, const QString& key) const;
  // The two data files the escape backup of these tests holds, "|"-ended.
  QString dataFiles() const;
  // What the escape backup of a run with the maker's list holds: the local download list,
  // then the data files.
  QString escapedFiles() const;
  // The data files' bytes, to compare before and after a run.
  QList<QByteArray> dataBytes() const;
  // Stands for an update that changed the data files before it stopped.
  void changeDataFiles() const;

  QString escapeArchive(int dirItem, int fileItem) const;

  // The installation's data, each table row a line (sample/datadump.h), with the pending
  // writes committed first; what changed since `before`; the rows of one table.
  QStringList dump() const;
  QStringList changes() const;
  QStringList table(const QString& file, const QString& name) const;
  // The records of run n as "kind|status|A010|A011|A012|M010|M011", the installation's
  // folders as {data}, {work}, {mente}, {back}, {app}.
  QStringList records(int run) const;
  // The files the local download list names.
  QStringList registered() const;

  QStringList before;

  static QByteArray contents(const QString& path);
  // The calls of the suite's stand-in programs, waiting up to 10 s for `count` of them (they
  // run detached).
  QStringList programCalls(int count) const;

 private:
  void screenArea();

  struct SavedVariable {
    QByteArray name;
    bool wasSet;
    QByteArray value;
  };
  std::vector<SavedVariable> savedEnv_;
};

// The maker's download list names the delivered files as they are now, of a later version
// than any it named before: due again, also once processed (the list tells a due file by its
// version and size).
void relist(const sample::Layout& l, const QStringList& files);

// A sample installation in dir with the built program in its program folder.
sample::Layout installWithProgram(const QString& dir,
                                  const QString& programFolder = QStringLiteral("Sys"));

// The files the installation's local download list names.
QStringList registeredIn(const sample::Layout& l);

// What the built program needs, run by root, to find the accounts of this machine with the
// installation's home folder as the home of the user nobody (nss_wrapper, preloaded, from files
// beside the installation's folder): a run that becomes the installation's owner takes the
// owner's login, and nobody's own home is no folder.
QProcessEnvironment ownersLogin(const sample::Layout& l);

// The environment the tests start the built program with: the installation's, offscreen, and
// under root the owner's login (ownersLogin).
QProcessEnvironment programEnvironment(const sample::Layout& l);

// Starts the built program of the installation's program folder offscreen, with the
// installation's environment, `extra` added, and these arguments, under root as nobody where
// asked (support/unprivileged.h); the caller waits for its end.
void startProgram(QProcess& p, const sample::Layout& l, const QStringList& arguments,
                  bool asUnprivileged = false,
                  const QProcessEnvironment& extra = QProcessEnvironment());

// Starts the built program of the installation's program folder offscreen as the suite's main
// program chains an operation ("r<operation> <maintenance folder>", by default the sample's),
// the lock taken for it; the caller waits for its end.
void startChainedStep(QProcess& p, const sample::Layout& l, int operation,
                      const QString& folder = QString(),
                      const QProcessEnvironment& extra = QProcessEnvironment());

// What startProgram adds to the environment for the built program to be killed with SIGKILL
// at the end of its n-th commit to a database whose file name matches `file` (a pattern, case
// ignored; "*" for any): just before the engine removes the journal, which is left hot.
QProcessEnvironment killAtCommit(int n, const QString& file = QStringLiteral("*"));
// The same, but the program stops there (SIGSTOP) as a live run busy at that moment, until it is
// sent SIGCONT.
QProcessEnvironment stopAtCommit(int n, const QString& file);

// What startProgram adds to the environment for the built program's own syncs of the files
// whose name matches `file` (a pattern, case ignored) to fail as on a failing disk (EIO), the
// first `after` of them aside.
QProcessEnvironment syncFails(const QString& file, int after = 0);

// The chained step of the operation on the sample's own folder, run to its end, which must be
// normal with no failure record; gives the maintenance log.
QStringList runChainedStepNormally(const sample::Layout& l, int operation);

// Kills the started program with SIGKILL as soon as `reached` holds, looked at every `pollUs`
// microseconds for at most two minutes; fails the test when the program ended first.
void killWhen(QProcess& p, const std::function<bool()>& reached, unsigned long pollUs = 200);

}  // namespace vqmtest
