// The built vqm started twice on one installation: from a second session or by a second user
// while a run goes on, and after a run of another user was killed. One run at a time holds
// the installation, whoever started it; a second start is handed on as the tool hands on a
// second instance and changes nothing. A run on another installation goes on beside it.

#include "run_fixture.h"
#include "support/lock_holder.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include "lha/lha.h"
#include "sample/datasets.h"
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
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

using namespace vqmtest;

namespace {

class VqmInstance : public VqmTest {
 protected:
  void TearDown() override {
    letGo();
    VqmTest::TearDown();
  }

  // The estimating component's stand-in, which a run calls in its middle: its first call
  // waits there, with the installation's lock held, until the test lets it go on. The gate is
  // open to every user: the run may be the installation's owner's.
  void gateComponent(const sample::Layout& l) {
    const QByteArray folder = QFile::encodeName(QFileInfo(gate()).path());
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
    ASSERT_EQ(::chmod(folder.constData(), 01777), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(gate()).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(gate()).constData(), 0666), 0);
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

  // The chained step of l started, waiting at the gate with the installation held.
  void startGated(QProcess& first, const sample::Layout& l) {
    gateComponent(l);
    startChainedStep(first, l, 0);
    ASSERT_TRUE(first.waitForStarted(10000));
    waitAtTheGate(first);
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
    QProcessEnvironment env = programEnvironment(l);
    env.insert("XDG_RUNTIME_DIR", folder);
    p.setProcessEnvironment(env);
    QStringList command = {l.appPath + "/vqm", "r0", l.menteDir};
    if (asNobody) command = asUnprivilegedCommand(command);
    p.start(command[0], command.mid(1));
    ASSERT_TRUE(p.waitForStarted(10000));
  }

  // Lets the run that waits at the gate go on, once its stand-in listens there.
  void release(QProcess& p) {
    QElapsedTimer timer;
    timer.start();
    while (p.state() == QProcess::Running && timer.elapsed() < 120000) {
      const int fd = ::open(QFile::encodeName(gate()).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, "\n", 1);
        ::close(fd);
        return;
      }
      QThread::usleep(200);
    }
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

  // The inode of every file below the installation's folder: a file replaced has a new one.
  static std::map<QString, ino_t> inodes(const sample::Layout& l) {
    std::map<QString, ino_t> found;
    QDirIterator it(l.dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      struct stat st {};
      if (::lstat(QFile::encodeName(file).constData(), &st) == 0) {
        found[QDir(l.dir).relativeFilePath(file)] = st.st_ino;
      }
    }
    return found;
  }

  // What a file made by the administrator under the umask 077 is to be: its folder's owner's
  // and group's, for its owner and whoever may write the folder.
  static Owned made(const QString& file) {
    struct stat folder {};
    EXPECT_EQ(::stat(QFile::encodeName(QFileInfo(file).path()).constData(), &folder), 0);
    mode_t mode = 0600;
    if ((folder.st_mode & S_IWGRP) != 0) mode |= 060;
    if ((folder.st_mode & S_IWOTH) != 0) mode |= 006;
    return {folder.st_uid, folder.st_gid, mode};
  }

  static QString lastNo(const sample::Layout& l) {
    return settings::Store(l.locations()).GetSetting("VQ", "Mainte", "Mainte.LastNo");
  }

  static void finish(QProcess& p, int exitCode) {
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), exitCode);
  }

  QString gate() const { return path("gate/fifo"); }
  QString waiting() const { return path("gate/waiting"); }
};

// Started while a run of the installation waits in its middle, from another session or, under
// root, by another user (the installation's owner, the run being the administrator's): the
// second start is handed to VqD.exe as a second instance's chained start is, changes nothing
// and, as it ran nothing, ends with exit code 1 and one line that says so; the first run then
// ends as an undisturbed one.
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
    finish(second, 1);
    const QStringList lines =
        QString::fromUtf8(second.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter("既に起動されています。 r0 " + l.menteDir).size(), 1)
        << lines.join("\n").toStdString();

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

// A second start that the run's hold refuses, one of another kind or a chained one that cannot
// be handed to VqD.exe, ends with exit code 1 and one line on standard error that says another
// run holds the installation; the run then ends as an undisturbed one.
TEST_F(VqmInstance, ASecondStartThatIsNotHandedOnIsRefusedWithALineThatSaysWhy) {
  const sample::Layout l = installWithProgram(path("held"));
  QProcess first;
  startGated(first, l);
  const QString vqd = l.appPath + "/VqD.exe";
  struct Case {
    QString name;
    QStringList arguments;
    bool withoutVqD;
  };
  for (const Case& c : {Case{"window", {"0", l.menteDir}, false},
                        Case{"chained without VqD.exe", {"r0", l.menteDir}, true}}) {
    SCOPED_TRACE(c.name.toStdString());
    if (c.withoutVqD) {
      ASSERT_TRUE(QFile::rename(vqd, vqd + ".kept"));
    }
    QProcess second;
    startProgram(second, l, c.arguments);
    finish(second, 1);
    const QStringList lines =
        QString::fromUtf8(second.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter("既に起動されています。").size(), 1) << lines.join("\n").toStdString();
    if (c.withoutVqD) {
      ASSERT_TRUE(QFile::rename(vqd + ".kept", vqd));
    }
  }
  letGo();
  finish(first, 0);
  EXPECT_EQ(lastNo(l), "0013");
}

// One instance an installation, not one a user: a run on another installation, in the same
// session, goes on to its end beside the first.
TEST_F(VqmInstance, ARunOnAnotherInstallationGoesOnBesideIt) {
  const sample::Layout l = installWithProgram(path("first"));
  const sample::Layout other = installWithProgram(path("other"));
  QProcess first;
  startGated(first, l);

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

// The administrator's runs of each kind that makes or replaces files of a user's installation
// (root, under a umask that keeps files to their maker): a traced update that makes the local
// download list anew, with the databases' markers looked at while the run waits in its middle;
// an update that fails and writes the escape backup back; a DLL update. Each is the user's run
// (it took the user's identity): a replaced file keeps its owner, group and mode; a made one is
// of its folder's owner and group and open to the folder's writers (here the owner's alone).
TEST_F(VqmInstance, WhatTheAdministratorsRunsMakeOrReplaceIsLeftToItsOwner) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  struct Case {
    const char* name;
    QStringList arguments;  // none: the chained differential update
    bool gated;             // the run's markers are looked at while it waits in its middle
    std::function<void(const sample::Layout&)> prepare;
    // The files the run must have made (true) or replaced (false).
    std::function<std::map<QString, bool>(const sample::Layout&)> written;
  };
  const auto traceFiles = [](const sample::Layout& l) {
    std::map<QString, bool> found;
    QDirIterator it(l.dir, {"VQM_*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found[it.next()] = true;
    return found;
  };
  const Case cases[] = {
      {"a traced update making the download list",
       {},
       true,
       [](const sample::Layout& l) {
         ASSERT_TRUE(QFile(l.appPath + "/Test.txt").open(QIODevice::WriteOnly));
         ASSERT_TRUE(QFile::remove(l.localList()));
       },
       [&](const sample::Layout& l) {
         std::map<QString, bool> written = traceFiles(l);
         EXPECT_EQ(written.size(), 1u);
         written[l.localList()] = true;
         return written;
       }},
      {"a failed update written back",
       {},
       false,
       [](const sample::Layout& l) {
         QFile::remove(l.diffDir + "/0014.lzh");
         sample::addDamagedUpdate(l);
       },
       [](const sample::Layout& l) {
         return std::map<QString, bool>{{l.userFile(), false}};
       }},
      {"a DLL update",
       {"dllupdate"},
       false,
       [this](const sample::Layout& l) {
         QTemporaryDir work(path("dll-XXXXXX"));
         for (const QString name : {"HvInterface.dll", "HvNew.dll"}) {
           QFile f(work.filePath(name));
           ASSERT_TRUE(f.open(QIODevice::WriteOnly));
           f.write("new " + name.toUtf8());
           f.close();
           lha::addFile(l.appPath + "/DLLUpdate.lzh", f.fileName());
         }
         QFile old(l.appPath + "/HvInterface.dll");
         ASSERT_TRUE(old.open(QIODevice::WriteOnly));
       },
       [](const sample::Layout& l) {
         return std::map<QString, bool>{{l.appPath + "/HvInterface.dll", false},
                                        {l.appPath + "/HvNew.dll", true}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sample::Layout l = installWithProgram(path(QString(c.name).replace(' ', '-')));
    const bool chained = c.arguments.isEmpty();
    if (chained) sample::prepareChainedStep(l, 0);
    ASSERT_TRUE(QFile(l.recordFile).open(QIODevice::Append));
    c.prepare(l);
    ASSERT_FALSE(HasFatalFailure());
    if (c.gated) gateComponent(l);
    giveToNobody(l);
    // A file of the user's that the user keeps from others.
    const QString other = chained ? l.userFile() : l.appPath + "/HvInterface.dll";
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0640), 0);
    const std::map<QString, Owned> before = ownership(l);
    const std::map<QString, ino_t> inodesBefore = inodes(l);

    QProcess admin;
    admin.setChildProcessModifier([] { ::umask(077); });
    if (chained) startSecond(admin, l, false);
    if (c.gated) {
      waitAtTheGate(admin);
      // The markers of the databases the run holds open, made as it opened them.
      int markers = 0;
      for (const auto& [name, owned] : ownership(l)) {
        if (!name.endsWith(".ldb", Qt::CaseInsensitive)) continue;
        ++markers;
        EXPECT_EQ(owned, made(l.dir + "/" + name)) << name.toStdString();
      }
      EXPECT_GT(markers, 0);
      release(admin);
    }
    if (!chained) {
      admin.setProcessEnvironment(programEnvironment(l));
      admin.start(l.appPath + "/vqm", c.arguments);
    }
    ASSERT_TRUE(admin.waitForFinished(120000));
    ASSERT_EQ(admin.exitStatus(), QProcess::NormalExit);
    QDir().rmdir(waiting());
    QFile::remove(gate());

    const std::map<QString, Owned> left = ownership(l);
    for (const auto& [name, owned] : left) {
      SCOPED_TRACE(name.toStdString());
      const auto was = before.find(name);
      if (was != before.end()) {
        EXPECT_EQ(owned, was->second);
      } else {
        EXPECT_EQ(owned.uid, kNobody);
        EXPECT_EQ(owned.gid, kNobody);
      }
    }
    for (const auto& [file, isNew] : c.written(l)) {
      SCOPED_TRACE(file.toStdString());
      const QString name = QDir(l.dir).relativeFilePath(file);
      ASSERT_EQ(left.count(name), 1u);
      if (isNew) {
        EXPECT_EQ(before.count(name), 0u);
        EXPECT_EQ(left.at(name), made(file));
      } else {
        ASSERT_EQ(inodesBefore.count(name), 1u);
        EXPECT_NE(inodes(l).at(name), inodesBefore.at(name)) << "not replaced";
      }
    }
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
