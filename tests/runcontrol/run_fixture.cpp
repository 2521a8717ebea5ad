/*
 * Runs whole maintenance operations on a sample installation, either in this process through Main
 * and the run controller, or as the separately built program. SetUp exports the installation's
 * environment and TearDown restores it after unloading the windows; startTool or window must load
 * the main window before run can drive the controller. The query helpers open the system, log and
 * list databases on connections of their own, several after committing this process's pending
 * writes. The free functions build the child's environment and start, wait for, or kill the built
 * program: offscreen, nss_wrapper under root, and optional preloaded fault injectors.
 */
#include "run_fixture.h"

#include "support/sysdb_fixture.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include "common/registry.h"
#include "runcontrol/m000sbn.h"
#include "runcontrol/q000f.h"

#include "db/db.h"
#include "os/files.h"
#include "sample/databases.h"
#include "sample/datadump.h"
#include "sample/installation.h"
#include "sample/maintelog.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <signal.h>

namespace vqmtest {

// The base SetUp runs first because the variables come from its layout. Each variable's earlier
// state, whether set and its value, is saved before being overwritten, so TearDown can also remove
// one that did not exist before.
void RunTest::SetUp() {
  SampleInstallation::SetUp();
  for (const auto& [name, value] : sample::environment(layout())) {
    const QByteArray n = name.toUtf8();
    savedEnv_.push_back({n, qEnvironmentVariableIsSet(n.constData()), qgetenv(n.constData())});
    qputenv(n.constData(), value.toUtf8());
  }
  screenArea();
}

// Puts the work area at origin 0,0 with width 28800 and height 16200 (1920 × 15 and 1080 × 15), so
// window placement does not depend on the machine's screen.
void RunTest::screenArea() {
  vqm::ProcessState& s = vqm::g();
  s.lngWorkLeft = 0;
  s.lngWorkTop = 0;
  s.lngWorkWidth = 1920 * 15;
  s.lngWorkHeight = 1080 * 15;
}

// The order matters. The progress window is released and the main window unloaded, then queued
// deleteLater deletions are flushed so those widgets are gone before newProcess. The work area is
// set again afterwards, as in SetUp.
void RunTest::restartProgram() {
  vqm::g().frmProgress.reset();
  vqm::unloadM000F();
  // Deferred deletes only happen in an event loop, which these tests do not run, so they are sent
  // explicitly here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  newProcess();
  screenArea();
}

// Same unloading as restartProgram before the base teardown. The environment is restored last,
// undoing SetUp in reverse order.
void RunTest::TearDown() {
  vqm::g().frmProgress.reset();
  vqm::unloadM000F();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SampleInstallation::TearDown();
  for (const SavedVariable& v : savedEnv_) {
    if (v.wasSet) {
      qputenv(v.name.constData(), v.value);
    } else {
      qunsetenv(v.name.constData());
    }
  }
}

// The command line carries %1 for the maintenance folder; window(4) passes "4 %1", which becomes
// "4 <menteDir>".
vqm::MainResult RunTest::startTool(const QString& commandLine) {
  return vqm::Main(commandLine.arg(layout().menteDir));
}

// EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a reference.
vqm::M000F& RunTest::window(int operation) {
  const vqm::MainResult r = startTool(QString::number(operation) + " %1");
  EXPECT_FALSE(r.endProcess);
  vqm::M000F* f = vqm::mainWindow();
  EXPECT_NE(f, nullptr);
  return *f;
}

// Archive names by operation: 0 and 1 VqEscape02, 2 VqEscTan02, 4 and 30 VqBackup02, 6 VqEscTik02.
// Operations 31 and 33 get no backup folder, and unlisted operations leave the panel as loaded.
void RunTest::fillPanel(vqm::M000F& f, int operation) const {
  const QString temp = layout().appPath + "/Temp";
  const auto backup = [&](const QString& name) {
    f.ImText0(operation).setText(layout().backDir);
    f.ImText1(operation).setText(name);
  };
  switch (operation) {
    case 0:
      backup("VqEscape02");
      f.ImText2(0).setText(temp);
      f.Check9(0).setChecked(true);
      f.Check8(0).setChecked(true);
      break;
    case 1:
      backup("VqEscape02");
      f.Check9(1).setChecked(true);
      f.Check8(1).setChecked(true);
      f.ImNumber10(1).setValue(1);
      break;
    case 2:
      backup("VqEscTan02");
      f.ImText2(2).setText(temp);
      f.ImText6(2).setText(layout().dataDir);
      f.Check9(2).setChecked(true);
      f.Check8(2).setChecked(true);
      break;
    case 4:
      backup("VqBackup02");
      f.ImText2(4).setText(temp);
      break;
    case 6:
      backup("VqEscTik02");
      f.Check8(6).setChecked(true);
      break;
    case 30:
      backup("VqBackup02");
      break;
    case 31:
      f.ImText2(31).setText(temp);
      f.Check3(31).setChecked(true);
      break;
    case 33:
      f.ImText2(33).setText(temp);
      break;
    default:
      break;
  }
}

// Needs a main window loaded by window or startTool. The progress window is bound to its Lab0
// before the controller runs.
void RunTest::run() {
  vqm::loadProgress(vqm::mainWindow()->Lab0);
  vqm::M000Sbn();
}

// The same preparation startChainedStep makes before launching the built program, here without
// launching it.
void RunTest::holdLock(int operation) const { sample::prepareChainedStep(layout(), operation); }

// Returns "<no row>" when the lock table has no Maintenance row, so a missing row is told apart
// from an empty holder.
QString RunTest::lockHolder() const {
  db::Workspace ws;
  db::Database d = ws.openDatabase(layout().sysDb(), false, true, testPassword("S"));
  const db::QueryResult r = d.query("SELECT M010 FROM lock WHERE A000 = 'Maintenance'");
  const QString holder = r.rows.empty() ? QStringLiteral("<no row>") : r.rows[0][0].toString();
  ws.close();
  return holder;
}

// Ordered by run, then by L001, so each run's records stay together in order.
std::vector<LogRecord> RunTest::logRecords() const {
  // What this process has written must be on disk for another connection to see it.
  vqm::g().workspace->commitAll();
  db::Workspace ws;
  db::Database d = ws.openDatabase(layout().logDb(), false, true, testPassword("S"));
  const db::QueryResult r =
      d.query("SELECT L000, I000, M010, M011, I001 FROM T000 ORDER BY L000, L001");
  std::vector<LogRecord> out;
  for (const auto& row : r.rows) {
    out.push_back(
        {row[0].toInt(), row[1].toInt(), row[2].toString(), row[3].toString(), row[4].toInt()});
  }
  ws.close();
  return out;
}

// "<missing>" as the default shows an absent key distinctly from an empty value.
QString RunTest::setting(const QString& section, const QString& key) const {
  return vqm::GetSetting(vqm::regApp(), section, key, "<missing>");
}

// For example "<std>|<user>|": each name is followed by "|", and escapedFiles puts the local list
// in front the same way.
QString RunTest::dataFiles() const { return layout().stdFile() + "|" + layout().userFile() + "|"; }

QString RunTest::escapedFiles() const { return layout().localList() + "|" + dataFiles(); }

QList<QByteArray> RunTest::dataBytes() const {
  return {contents(layout().stdFile()), contents(layout().userFile())};
}

// On an open failure the ASSERT returns from this helper only; the calling test carries on with
// the failure recorded.
void RunTest::changeDataFiles() const {
  for (const QString& file : {layout().stdFile(), layout().userFile()}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("half an update");
  }
}

// The archive is strMainte[dirItem] + "/" + strMainte[fileItem] + ".lzh".
QString RunTest::escapeArchive(int dirItem, int fileItem) const {
  const vqm::ProcessState& s = vqm::g();
  return s.strMainte[static_cast<std::size_t>(dirItem)] + "/" +
         s.strMainte[static_cast<std::size_t>(fileItem)] + ".lzh";
}

// Polls every 5 ms. An unreadable record file reads as "<missing>", which is dropped so it counts
// as zero calls. After 10 s whatever is there is returned, so callers must check the size.
QStringList RunTest::programCalls(int count) const {
  QElapsedTimer timer;
  timer.start();
  QStringList lines;
  for (;;) {
    lines = QString::fromUtf8(contents(layout().recordFile)).split('\n', Qt::SkipEmptyParts);
    if (lines.value(0) == "<missing>") lines.clear();
    if (lines.size() >= count || timer.elapsed() > 10000) return lines;
    QThread::msleep(5);
  }
}

// A file that cannot be opened reads as "<missing>" rather than empty, so absence differs from an
// empty file.
QByteArray RunTest::contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Commits only when this process has a workspace open; there may be none.
QStringList RunTest::dump() const {
  if (vqm::g().workspace) vqm::g().workspace->commitAll();
  return sample::dataDump(layout());
}

// Meaningful only after the test has stored a dump in before.
QStringList RunTest::changes() const { return sample::dataChanges(before, dump()); }

// Dump lines are tab-separated with the file and the table name first; the remaining fields are
// rejoined with tabs.
QStringList RunTest::table(const QString& file, const QString& name) const {
  QStringList out;
  for (const QString& line : dump()) {
    const QStringList f = line.split('\t');
    if (f.value(0) == file && f.value(1) == name) out << f.mid(2).join('\t');
  }
  return out;
}

// The replacements run from the longest paths to the shortest. appPath is a prefix of appPath +
// "/Temp", so replacing appPath first would leave "{app}/Temp" instead of "{work}".
QStringList RunTest::records(int run) const {
  if (vqm::g().workspace) vqm::g().workspace->commitAll();
  db::Workspace ws;
  db::Database d = ws.openDatabase(layout().logDb(), false, true, testPassword("S"));
  const db::QueryResult r = d.query(
      "SELECT I000, I001, A010, A011, A012, M010, M011 FROM T000 WHERE L000 = ? ORDER BY L001",
      {run});
  ws.close();
  QStringList out;
  for (const auto& row : r.rows) {
    QStringList cells;
    for (const QVariant& v : row) cells << v.toString();
    QString line = cells.join('|');
    line.replace(layout().localList(), "{list}")
        .replace(layout().appPath + "/Temp", "{work}")
        .replace(layout().dataDir, "{data}")
        .replace(layout().backDir, "{back}")
        .replace(layout().menteDir, "{mente}")
        .replace(layout().appPath, "{app}");
    out << line;
  }
  return out;
}

QStringList RunTest::registered() const { return registeredIn(layout()); }

QStringList registeredIn(const sample::Layout& l) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(l.localList(), false, true, testPassword("W"));
  const db::QueryResult r = d.query("SELECT M013 FROM T000 ORDER BY L000");
  ws.close();
  QStringList out;
  for (const auto& row : r.rows) out << row[0].toString();
  return out;
}

// Old rows for each file name are deleted first. A file directly in menteDir gets an empty folder,
// and one in a subfolder gets "sub/". The inner scope closes the workspace before addListedFiles
// writes the same list.
void relist(const sample::Layout& l, const QStringList& files) {
  const QString pwW = testPassword("W");
  std::vector<sample::ListedFile> listed;
  {
    db::Workspace ws;
    db::Database d = ws.openDatabase(l.suppliedList(), false, false, pwW);
    for (const QString& file : files) {
      const QFileInfo info(file);
      d.execute("DELETE FROM T000 WHERE M013 = ?", {info.fileName()});
      const QString folder = QDir(l.menteDir).relativeFilePath(info.path());
      listed.push_back({info.fileName(), folder == "." ? QString() : folder + "/",
                        QDateTime(QDate(2025, 6, 1), QTime()), info.size()});
    }
    ws.close();
  }
  sample::addListedFiles(l.suppliedList(), pwW, listed);
}

// QFile::copy does not overwrite, so the copy fails if appPath already holds a vqm.
sample::Layout installWithProgram(const QString& dir, const QString& programFolder) {
  const sample::Layout l = sample::buildInstallation(dir, samplePasswords(), 0, programFolder);
  EXPECT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), l.appPath + "/vqm"));
  return l;
}

// Only passwd lines with seven fields and nobody's uid change: field 5, the home, becomes l.home.
// The group file is copied unchanged, and both files sit in dir + "-accounts", beside the
// installation.
QProcessEnvironment ownersLogin(const sample::Layout& l) {
  const QString folder = l.dir + "-accounts";
  EXPECT_TRUE(QDir().mkpath(folder));
  QStringList accounts = readText("/etc/passwd").split('\n');
  for (QString& account : accounts) {
    QStringList fields = account.split(':');
    if (fields.size() == 7 && fields[2] == QString::number(kNobody)) {
      fields[5] = l.home;
      account = fields.join(':');
    }
  }
  EXPECT_TRUE(os::writeFileAtomic(folder + "/passwd", accounts.join('\n').toUtf8()).ok());
  EXPECT_TRUE(os::copyFileAtomic("/etc/group", folder + "/group").ok());
  QProcessEnvironment env;
  env.insert("LD_PRELOAD", QStringLiteral(NSS_WRAPPER));
  env.insert("NSS_WRAPPER_PASSWD", folder + "/passwd");
  env.insert("NSS_WRAPPER_GROUP", folder + "/group");
  return env;
}

// Later inserts override earlier ones: the system environment, then the installation's variables,
// then offscreen, then under root the nss_wrapper variables.
QProcessEnvironment programEnvironment(const sample::Layout& l) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : sample::environment(l)) env.insert(name, value);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  if (runsAsRoot()) env.insert(ownersLogin(l));
  return env;
}

// When extra and the environment both preload, both libraries are kept with extra's first, so an
// injector from killAtCommit runs alongside nss_wrapper as "<injector>:<nss_wrapper>".
void startProgram(QProcess& p, const sample::Layout& l, const QStringList& arguments,
                  bool asUnprivileged, const QProcessEnvironment& extra) {
  QProcessEnvironment env = programEnvironment(l);
  const QString preloaded = env.value("LD_PRELOAD");
  env.insert(extra);
  if (extra.contains("LD_PRELOAD") && !preloaded.isEmpty()) {
    env.insert("LD_PRELOAD", extra.value("LD_PRELOAD") + ':' + preloaded);
  }
  p.setProcessEnvironment(env);
  QStringList command = QStringList{l.appPath + "/vqm"} + arguments;
  if (asUnprivileged) command = asUnprivilegedCommand(command);
  p.start(command[0], command.mid(1));
}

void startChainedStep(QProcess& p, const sample::Layout& l, int operation, const QString& folder,
                      const QProcessEnvironment& extra) {
  sample::prepareChainedStep(l, operation);
  // The child's stderr goes straight to the test's output.
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  startProgram(p, l, {"r" + QString::number(operation), folder.isEmpty() ? l.menteDir : folder},
               false, extra);
}

// Only builds variables; they take effect when passed to startProgram as extra.
QProcessEnvironment killAtCommit(int n, const QString& file) {
  QProcessEnvironment env;
  env.insert("LD_PRELOAD", QStringLiteral(KILL_AT_COMMIT));
  env.insert("VQM_KILL_AT_COMMIT", QString::number(n));
  env.insert("VQM_KILL_FILE", file);
  return env;
}

QProcessEnvironment syncFails(const QString& file, int after) {
  QProcessEnvironment env;
  env.insert("LD_PRELOAD", QStringLiteral(SYNC_FAILS));
  env.insert("VQM_SYNC", "fail");
  env.insert("VQM_SYNC_FILE", file);
  env.insert("VQM_SYNC_AFTER", QString::number(after));
  return env;
}

// Same variables as killAtCommit, plus VQM_KILL_SIGNAL=STOP.
QProcessEnvironment stopAtCommit(int n, const QString& file) {
  QProcessEnvironment env = killAtCommit(n, file);
  env.insert("VQM_KILL_SIGNAL", "STOP");
  return env;
}

// Waits up to 120 s. The log is read before the exit checks so that any failure prints it, and any
// line with " | 異常 | " fails the test.
QStringList runChainedStepNormally(const sample::Layout& l, int operation) {
  QProcess p;
  startChainedStep(p, l, operation);
  EXPECT_TRUE(p.waitForFinished(120000));
  const QStringList log = sample::maintenanceLog(l);
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << log.join("\n").toStdString();
  EXPECT_TRUE(log.filter(" | 異常 | ").isEmpty()) << log.join("\n").toStdString();
  return log;
}

// The loop ends when the program exits, after 120 s, or once reached holds. After a timeout with
// the program still running it is killed anyway; if it ended first, the ASSERT returns without
// sending the signal.
void killWhen(QProcess& p, const std::function<bool()>& reached, unsigned long pollUs) {
  QElapsedTimer timer;
  timer.start();
  while (p.state() == QProcess::Running && timer.elapsed() < 120000 && !reached()) {
    QThread::usleep(pollUs);
  }
  ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before it could be killed";
  ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
  p.waitForFinished(10000);
}

}  // namespace vqmtest
