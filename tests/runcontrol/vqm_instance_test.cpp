// The built vqm started twice on one installation: from a second session or by a second user
// while a run goes on, and after a run of another user was killed. One run at a time holds
// the installation, whoever started it; a second start is handed on as the tool hands on a
// second instance and changes nothing. A run on another installation goes on beside it.

#include "run_fixture.h"
#include "support/lock_holder.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include "sample/maintelog.h"
#include "settings/store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

using namespace vqmtest;

namespace {

constexpr uid_t kNobody = 65534;

class VqmInstance : public VqmTest {
 protected:
  void TearDown() override {
    letGo();
    VqmTest::TearDown();
  }

  // The estimating component's stand-in, which a run calls in its middle: its first call
  // waits there, with the installation's lock held, until the test lets it go on.
  void gateComponent(const sample::Layout& l) {
    ASSERT_EQ(mkfifo(QFile::encodeName(gate()).constData(), 0600), 0);
    const QString script = l.appPath + "/VqComponent";
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\ncat > /dev/null\nif mkdir '" + QFile::encodeName(waiting()) +
            "' 2>/dev/null; then read _ < '" + QFile::encodeName(gate()) +
            "'; fi\nprintf '{\"result\": true}\\n'\n");
  }

  // Until the started run waits at the gate; fails the test when it ended first.
  void waitAtTheGate(QProcess& p) {
    QElapsedTimer timer;
    timer.start();
    while (p.state() == QProcess::Running && timer.elapsed() < 120000 &&
           !QFileInfo::exists(waiting())) {
      QThread::usleep(200);
    }
    ASSERT_TRUE(QFileInfo::exists(waiting())) << "the run never reached the gate";
    ASSERT_EQ(p.state(), QProcess::Running);
  }

  // Lets a run waiting at the gate go on; nothing when none waits.
  void letGo() {
    const int fd = ::open(QFile::encodeName(gate()).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, "\n", 1);
    ::close(fd);
  }

  // vqm started as the chain starts its next step, in a session of its own (its own runtime
  // folder, or `runtime`), as the user nobody where asked.
  void startSecond(QProcess& p, const sample::Layout& l, bool asNobody,
                   const QString& runtime = QString()) {
    const QString folder =
        runtime.isEmpty() ? path(asNobody ? "run-nobody" : "run-second") : runtime;
    ASSERT_TRUE(QDir().mkpath(folder));
    if (asNobody) {
      ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : sample::environment(l)) env.insert(name, value);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", folder);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList command = {l.appPath + "/vqm", "r0", l.menteDir};
    if (asNobody) command = asUnprivilegedCommand(command);
    p.start(command[0], command.mid(1));
    ASSERT_TRUE(p.waitForStarted(10000));
  }

  // The installation becomes the user nobody's, reachable from the test's folder.
  void giveToNobody(const sample::Layout& l) { giveTreeToUnprivilegedUser(appPath(), l.dir); }

  // Every file and folder below the installation's folder with what it holds, the record of
  // the stand-ins' calls left out.
  static std::map<QString, QByteArray> snapshot(const sample::Layout& l) {
    std::map<QString, QByteArray> files;
    QDirIterator it(l.dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      if (file == l.recordFile) continue;
      QByteArray hash;
      QFile f(file);
      if (it.fileInfo().isFile() && f.open(QIODevice::ReadOnly)) {
        hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
      }
      files[QDir(l.dir).relativeFilePath(file)] = hash;
    }
    return files;
  }

  // The entries that came, went or changed between two snapshots.
  static QStringList changed(const std::map<QString, QByteArray>& before,
                             const std::map<QString, QByteArray>& after) {
    QStringList names;
    for (const auto& [name, hash] : after) {
      const auto was = before.find(name);
      if (was == before.end() || was->second != hash) names << name;
    }
    for (const auto& [name, hash] : before) {
      if (after.count(name) == 0) names << name;
    }
    return names;
  }

  static QStringList calls(const sample::Layout& l) {
    QFile f(l.recordFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  static QStringList chainCalls(const sample::Layout& l) {
    return calls(l).filter(QRegularExpression("^VqD\\.exe\t"));
  }

  struct Owned {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool operator==(const Owned&) const = default;
  };

  // The owner, group and mode of every file and folder below the installation's folder, the
  // record of the stand-ins' calls left out.
  static std::map<QString, Owned> ownership(const sample::Layout& l) {
    std::map<QString, Owned> entries;
    QDirIterator it(l.dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      struct stat st {};
      if (file == l.recordFile || ::lstat(QFile::encodeName(file).constData(), &st) != 0) continue;
      entries[QDir(l.dir).relativeFilePath(file)] = {st.st_uid, st.st_gid, st.st_mode & 07777};
    }
    return entries;
  }

  static QString lastNo(const sample::Layout& l) {
    return settings::Store(l.locations()).GetSetting("VQ", "Mainte", "Mainte.LastNo");
  }

  static void finish(QProcess& p, int exitCode) {
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), exitCode);
  }

  QString gate() const { return path("gate"); }
  QString waiting() const { return path("waiting"); }
};

// Started while a run of the installation waits in its middle, from another session or, under
// root, by another user (the installation's owner, the run being the administrator's): the
// second start is handed to VqD.exe as a second instance's chained start is, and changes
// nothing; the first run then ends as an undisturbed one.
TEST_F(VqmInstance, ASecondRunOnTheInstallationIsHandedOnAndChangesNothing) {
  for (const bool asNobody : {false, true}) {
    SCOPED_TRACE(asNobody ? "another user" : "another session");
    if (asNobody && !runsAsRoot()) continue;  // no other user to be
    const sample::Layout l = installWithProgram(path(asNobody ? "user" : "session"));
    gateComponent(l);
    if (asNobody) giveToNobody(l);
    QProcess first;
    startChainedStep(first, l, 0);
    ASSERT_TRUE(first.waitForStarted(10000));
    waitAtTheGate(first);
    const auto before = snapshot(l);
    const QStringList callsBefore = chainCalls(l);

    QProcess second;
    startSecond(second, l, asNobody);
    finish(second, 0);

    EXPECT_EQ(chainCalls(l), callsBefore + QStringList{"VqD.exe\t-3\tr0 " + l.menteDir});
    EXPECT_EQ(changed(before, snapshot(l)), QStringList{});

    letGo();
    finish(first, 0);
    EXPECT_EQ(lastNo(l), "0013");
    const QStringList chained = {"VqD.exe\t-3\tr0 " + l.menteDir, "VqD.exe\t-1"};
    EXPECT_EQ(chainCalls(l), callsBefore + chained);
    QDir().rmdir(waiting());
    QFile::remove(gate());
  }
}

// One instance an installation, not one a user: a run on another installation, in the same
// session, goes on to its end beside the first.
TEST_F(VqmInstance, ARunOnAnotherInstallationGoesOnBesideIt) {
  const sample::Layout l = installWithProgram(path("first"));
  const sample::Layout other = installWithProgram(path("other"));
  gateComponent(l);
  QProcess first;
  startChainedStep(first, l, 0);
  ASSERT_TRUE(first.waitForStarted(10000));
  waitAtTheGate(first);

  sample::prepareChainedStep(other, 0);
  QProcess second;
  startSecond(second, other, false, l.runtimeDir);
  finish(second, 0);
  EXPECT_EQ(lastNo(other), "0013");
  EXPECT_EQ(chainCalls(other), QStringList{"VqD.exe\t-1"});

  letGo();
  finish(first, 0);
  EXPECT_EQ(lastNo(l), "0013");
}

// The administrator's run (root, under a umask that keeps files to their maker) on a user's
// installation leaves what it wrote to that user: the files it replaced with their owner and
// mode, those it made with their folder's owner and open to the folder's writers. The user's
// next run then ends as the first did, and changes no owner or mode either.
TEST_F(VqmInstance, TheAdministratorsRunLeavesTheInstallationToItsOwner) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  const sample::Layout l = installWithProgram(path("owned"));
  sample::prepareChainedStep(l, 0);
  // The stand-ins of the suite's programs record their calls in a file of the user's.
  ASSERT_TRUE(QFile(l.recordFile).open(QIODevice::Append));
  giveToNobody(l);
  // The backup folder shared with the owner's group; the user file kept from others.
  ASSERT_EQ(::chmod(QFile::encodeName(l.backDir).constData(), 0775), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(l.userFile()).constData(), 0640), 0);
  const std::map<QString, Owned> before = ownership(l);
  const auto kept077 = [] { ::umask(077); };

  QProcess admin;
  admin.setChildProcessModifier(kept077);
  startSecond(admin, l, false);
  finish(admin, 0);
  ASSERT_EQ(lastNo(l), "0013");
  const std::map<QString, Owned> left = ownership(l);
  for (const auto& [name, owned] : left) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(owned.uid, kNobody);
    EXPECT_EQ(owned.gid, kNobody);
    if (before.count(name)) {
      EXPECT_EQ(owned.mode, before.at(name).mode);
    }
  }
  const QString escape = QDir(l.dir).relativeFilePath(l.backDir + "/VqEscape00.lzh");
  ASSERT_TRUE(left.count(escape) && !before.count(escape));
  EXPECT_EQ(left.at(escape).mode, 0660u);

  sample::prepareChainedStep(l, 0);
  QProcess owner;
  owner.setChildProcessModifier(kept077);
  startSecond(owner, l, true);
  finish(owner, 0);
  // Only the newer data version is refused, as in the first run.
  for (const QString& record : sample::maintenanceLog(l).filter(" | 異常 | ")) {
    EXPECT_TRUE(record.contains("ﾊﾞｰｼﾞｮﾝ比較")) << record.toStdString();
  }
  const std::map<QString, Owned> after = ownership(l);
  for (const auto& [name, owned] : left) {
    if (after.count(name)) {
      EXPECT_EQ(after.at(name), owned) << name.toStdString();
    }
  }
}

// A private installation (folders its owner's alone, files too): the escape archive, which
// holds its data files, stays its owner's alone under a umask that opens new files to others,
// whoever runs the tool.
TEST_F(VqmInstance, APrivateInstallationsEscapeArchiveIsItsOwnersAlone) {
  for (const bool byOwner : {true, false}) {
    SCOPED_TRACE(byOwner ? "the owner's run" : "the administrator's run");
    if (!byOwner && !runsAsRoot()) continue;  // no other user to be
    const sample::Layout l = installWithProgram(path(byOwner ? "owner" : "admin"));
    sample::prepareChainedStep(l, 0);
    giveToNobody(l);
    QDirIterator it(l.dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString entry = it.next();
      if (entry == l.recordFile || it.fileInfo().isSymLink()) continue;
      const mode_t mode =
          it.fileInfo().isDir() ? 0700 : 0600 | (it.fileInfo().isExecutable() ? 0100 : 0);
      ASSERT_EQ(::chmod(QFile::encodeName(entry).constData(), mode), 0) << entry.toStdString();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(l.dir).constData(), 0700), 0);

    QProcess p;
    p.setChildProcessModifier([] { ::umask(022); });
    startSecond(p, l, runsAsRoot() && byOwner);
    finish(p, 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(l.backDir + "/VqEscape00.lzh").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

// A lock file left by a killed holder of another user (the administrator, with a umask that
// keeps files to their owner) in a user's program folder: the user's next run takes it and
// does its work.
TEST_F(VqmInstance, TheLockFileOfAKilledHolderOfAnotherUserIsTakenByTheNextRun) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  const sample::Layout l = installWithProgram(path("killed"));
  sample::prepareChainedStep(l, 0);
  giveToNobody(l);
  const QString lock = l.appPath + "/VQM.lock";
  LockHolder holder(lock, 077);
  ASSERT_TRUE(holder.held());
  holder.kill();
  ASSERT_TRUE(QFileInfo::exists(lock));

  QProcess next;
  startSecond(next, l, true);
  finish(next, 0);
  EXPECT_EQ(lastNo(l), "0013");
  EXPECT_EQ(chainCalls(l), QStringList{"VqD.exe\t-1"});
}

}  // namespace
