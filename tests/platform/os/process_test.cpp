// Starting the suite's other programs, and telling a second instance apart.

#include "os/process.h"
#include "os/lock.h"
#include "os/system.h"

#include "support/lock_holder.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void writeFile(const QString& path, const QByteArray& bytes,
               QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                      QFileDevice::WriteOwner) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  file.close();
  ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

// A detached program writes its record some moments later.
QByteArray waitForFile(const QString& path) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 10000) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      if (bytes.endsWith("end\n")) return bytes;
    }
    QThread::msleep(5);
  }
  return {};
}

class EnvGuard {
 public:
  EnvGuard(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~EnvGuard() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

TEST(StartProgram, FindsTheNameInAnyCaseAndPassesEachArgumentWhole) {
  QTemporaryDir dir;
  const QString record = dir.filePath("record");
  writeFile(dir.filePath("VqD.exe"),
            "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo end; } > " +
                QFile::encodeName(record) + "\n",
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  ASSERT_TRUE(os::startProgram(dir.path(), "VQD.EXE", {"-3", "r0 C:\\M; rm -rf *", "$HOME"}));
  EXPECT_EQ(waitForFile(record), QFile::encodeName(QDir(dir.path()).canonicalPath()) +
                                     "\n[-3]\n[r0 C:\\M; rm -rf *]\n[$HOME]\nend\n");
}

TEST(StartProgram, FailsForAMissingOrNonExecutableFile) {
  QTemporaryDir dir;
  EXPECT_FALSE(os::startProgram(dir.path(), "VQ.EXE"));
  writeFile(dir.filePath("VQ.EXE"), "#!/bin/sh\nexit 0\n");
  EXPECT_FALSE(os::startProgram(dir.path(), "VQ.EXE"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("Sub"));
  EXPECT_FALSE(os::startProgram(dir.path(), "Sub"));
}

TEST(FileLock, OneHolderAtATimeUntilItGoes) {
  QTemporaryDir dir;
  auto first = std::make_unique<os::FileLock>(dir.filePath("VQM.lock"));
  ASSERT_TRUE(first->tryLock());
  os::FileLock second(dir.filePath("VQM.lock"));
  EXPECT_FALSE(second.tryLock());
  EXPECT_TRUE(second.error().isEmpty());
  first.reset();
  EXPECT_TRUE(second.tryLock());
}

// The number of a process that has ended: it is free.
qint64 endedProcess() {
  QProcess gone;
  gone.start("/bin/true");
  EXPECT_TRUE(gone.waitForStarted());
  const qint64 pid = gone.processId();
  EXPECT_TRUE(gone.waitForFinished());
  return pid;
}

TEST(FileLock, ALiveHolderIsWaitedForAndAKilledOneLetsGoAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath("VQ.conf.lock");
  vqmtest::LockHolder other(path);
  ASSERT_TRUE(other.held());

  os::FileLock lock(path);
  EXPECT_FALSE(lock.tryLock());
  EXPECT_FALSE(lock.tryLock(20));
  EXPECT_TRUE(lock.error().isEmpty());

  other.kill();  // the lock file stays behind, as a killed holder leaves it
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_TRUE(lock.tryLock());
  EXPECT_TRUE(lock.isLocked());
  lock.unlock();
  EXPECT_FALSE(QFile::exists(path));
}

// A lock file left by a killed holder is open to whoever may write its folder, whatever the
// holder's umask, so that the next user of a shared folder, or of their own, takes the lock; a
// folder of its owner alone keeps the file to its owner. The next user is another one, which
// only root can be.
namespace leftlock {

using P = QFileDevice;
P::Permissions rwx(P::Permission r, P::Permission w, P::Permission x) {
  return P::Permissions(r) | w | x;
}
const P::Permissions kOwner = rwx(P::ReadOwner, P::WriteOwner, P::ExeOwner);
const P::Permissions kGroup = rwx(P::ReadGroup, P::WriteGroup, P::ExeGroup);
const P::Permissions kOthers = rwx(P::ReadOther, P::WriteOther, P::ExeOther);
const P::Permissions kReadable = kOwner | P::ReadGroup | P::ExeGroup | P::ReadOther | P::ExeOther;
const P::Permissions kRw = P::ReadOwner | P::WriteOwner;
const P::Permissions kRwForAll = kRw | P::ReadGroup | P::WriteGroup | P::ReadOther | P::WriteOther;

enum class Other { Stranger, InGroup, Owner };  // the next user, to the folder
struct Case {
  const char* name;
  P::Permissions folder;
  Other other;
  P::Permissions file;  // of the lock file as its holder made it
  bool taken;           // by the other user
};
const Case kCases[] = {
    {"others", kOwner | kGroup | kOthers, Other::Stranger, kRwForAll, true},
    {"group", kOwner | kGroup, Other::InGroup, kRw | P::ReadGroup | P::WriteGroup, true},
    {"owner", kReadable, Other::Owner, kRw, true},
    {"private", kReadable, Other::Stranger, kRw, false},
};

// The lock file that a holder of umask 077, killed, left in a folder of the case below top.
QString leftBehind(const QString& top, const Case& c) {
  const QString folder = top + "/shared";
  EXPECT_TRUE(QDir().mkdir(folder));
  vqmtest::shareWithOthers(top, folder);
  if (c.other == Other::InGroup) vqmtest::giveToUnprivilegedGroup(folder);
  if (c.other == Other::Owner) vqmtest::giveToUnprivilegedUser(folder);
  EXPECT_TRUE(QFile::setPermissions(folder, c.folder));
  const QString path = folder + "/VQM.lock";
  vqmtest::LockHolder holder(path, 077);
  EXPECT_TRUE(holder.held());
  holder.kill();
  EXPECT_TRUE(QFile::exists(path));
  return path;
}

}  // namespace leftlock

TEST(FileLock, ALockFileLeftByAKilledHolderIsOpenToItsFoldersWriters) {
  using namespace leftlock;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = leftBehind(dir.path(), c);
    const QFileInfo folder(dir.filePath("shared"));
    EXPECT_EQ(QFile::permissions(path) & (kOwner | kGroup | kOthers), c.file);
    EXPECT_EQ(QFileInfo(path).ownerId(), folder.ownerId());
    EXPECT_EQ(QFileInfo(path).groupId(), folder.groupId());
  }
}

TEST(FileLock, ALockFileLeftByAKilledHolderIsTakenByTheFoldersOtherWriters) {
  if (!vqmtest::runsAsRoot()) GTEST_SKIP() << "needs another user";
  using namespace leftlock;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = leftBehind(dir.path(), c);
    vqmtest::asUnprivilegedUser([&] {
      os::FileLock lock(path);
      EXPECT_EQ(lock.tryLock(), c.taken) << lock.error().toStdString();
    });
  }
}

// From here on the process is killed as it changes the owner or the mode of any file.
void killedAtAnOwnerOrModeChange() {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))};
  for (const long call : {
#ifdef __NR_chown
           long{__NR_chown}, long{__NR_lchown}, long{__NR_chmod},
#endif
           long{__NR_fchown}, long{__NR_fchownat}, long{__NR_fchmod}, long{__NR_fchmodat}}) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    _exit(3);
  }
}

// A maker killed as it gives a new lock file its owner and mode leaves nothing under the lock
// file's name that is closed to the folder's other writers: the next of them takes the lock,
// and what the killed maker left goes.
TEST(FileLock, AMakerKilledBeforeTheFileIsOpenToTheFoldersWritersShutsNoOneOut) {
  using namespace leftlock;
  QTemporaryDir dir;
  const QString folder = dir.filePath("shared");
  ASSERT_TRUE(QDir().mkdir(folder));
  vqmtest::shareWithOthers(dir.path(), folder);
  ASSERT_TRUE(QFile::setPermissions(folder, kOwner | kGroup | kOthers));
  const QString path = folder + "/VQM.lock";
  const pid_t maker = fork();
  ASSERT_GE(maker, 0);
  if (maker == 0) {
    killedAtAnOwnerOrModeChange();
    os::FileLock lock(path);
    lock.tryLock();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(maker, &status, 0), maker);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << status;
  ASSERT_FALSE(QDir(folder).isEmpty(QDir::Files | QDir::Hidden)) << "the maker made nothing";
  if (QFileInfo::exists(path)) {
    EXPECT_EQ(QFile::permissions(path) & kRwForAll, kRwForAll);
  }
  vqmtest::asUnprivilegedUser([&] {
    os::FileLock lock(path);
    EXPECT_TRUE(lock.tryLock()) << lock.error().toStdString();
  });
  EXPECT_TRUE(QDir(folder).isEmpty(QDir::Files | QDir::Hidden))
      << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

// Eight processes count in one file under the lock, each removing the lock file as it lets
// go: a process that opened the file before it was removed must not take the lock on it
// beside the holder of the next one. Not one count may be lost.
TEST(FileLock, ProcessesCountingUnderTheLockLoseNoCount) {
  constexpr int kProcesses = 8;
  constexpr int kCounts = 100;
  QTemporaryDir dir;
  const QByteArray counter = QFile::encodeName(dir.filePath("count"));
  const QString path = dir.filePath("count.lock");
  writeFile(dir.filePath("count"), "0");
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char start = 0;
      if (read(go[0], &start, 1) != 0) _exit(2);  // all start together once the pipe closes
      for (int n = 0; n < kCounts; ++n) {
        os::FileLock lock(path);
        // Tried without pause, so that openings of the file meet its removal often.
        while (!lock.tryLock()) {
          if (!lock.error().isEmpty()) _exit(3);
          sched_yield();
        }
        char text[16] = {};
        const int fd = open(counter.constData(), O_RDWR);
        if (fd < 0 || pread(fd, text, sizeof text - 1, 0) < 0) _exit(4);
        const QByteArray next = QByteArray::number(std::atoi(text) + 1);
        if (ftruncate(fd, 0) != 0 || pwrite(fd, next.constData(), next.size(), 0) != next.size()) {
          _exit(5);
        }
        close(fd);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (const pid_t pid : children) {
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  QFile count(dir.filePath("count"));
  ASSERT_TRUE(count.open(QIODevice::ReadOnly));
  EXPECT_EQ(count.readAll().toInt(), kProcesses * kCounts);
  // Neither the lock file nor any file it was made under stays.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"count"});
}

// A lock file that no process holds is no holder, whatever it holds: nothing, or the number of
// a live process, host and program as earlier versions wrote them.
TEST(FileLock, AnUnheldLockFileIsNoHolderWhateverItHoldsAndAMissingFolderIsSaid) {
  QTemporaryDir dir;
  writeFile(dir.filePath("empty.lock"), "");
  writeFile(dir.filePath("numbered.lock"), QByteArray::number(getppid()) + "\nvqm\n" +
                                               QSysInfo::machineHostName().toUtf8() + "\n");
  for (const char* name : {"empty.lock", "numbered.lock"}) {
    SCOPED_TRACE(name);
    os::FileLock lock(dir.filePath(name));
    EXPECT_TRUE(lock.tryLock());
  }

  os::FileLock nowhere(dir.filePath("missing/x.lock"));
  EXPECT_FALSE(nowhere.tryLock());
  EXPECT_FALSE(nowhere.error().isEmpty());
}

// A link in the lock file's place, leading nowhere or to another file, is no lock file: the
// lock is refused at once, saying why, and nothing is made or changed where the link leads.
TEST(FileLock, ALinkInTheLockFilesPlaceIsRefusedAtOnce) {
  QTemporaryDir dir;
  writeFile(dir.filePath("other.txt"), "the user's");
  ASSERT_TRUE(QFile::link(dir.filePath("nowhere/x"), dir.filePath("dangling.lock")));
  ASSERT_TRUE(QFile::link(dir.filePath("other.txt"), dir.filePath("other.lock")));
  EXPECT_EXIT(
      {
        alarm(20);  // a lock that is tried forever fails the test instead of holding up the run
        for (const char* name : {"dangling.lock", "other.lock"}) {
          os::FileLock lock(dir.filePath(name));
          if (lock.tryLock(1000) || lock.error().isEmpty()) std::_Exit(1);
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
  QFile other(dir.filePath("other.txt"));
  ASSERT_TRUE(other.open(QIODevice::ReadOnly));
  EXPECT_EQ(other.readAll(), "the user's");
  EXPECT_TRUE(QFileInfo(dir.filePath("other.lock")).isSymLink());
}

// A lock file is made under "<name>.<pid>" first: what a maker killed before it took its name
// left goes with the next maker; a live maker's stays.
TEST(FileLock, WhatAKilledMakerLeftGoesWithTheNextMaker) {
  QTemporaryDir dir;
  const QString dead = QString::number(endedProcess());
  const QString live = QString::number(getppid());
  writeFile(dir.filePath("VQM.lock." + dead), "");
  writeFile(dir.filePath("VQM.lock." + live), "");

  os::FileLock lock(dir.filePath("VQM.lock"));
  ASSERT_TRUE(lock.tryLock());
  lock.unlock();

  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"VQM.lock." + live});
}

TEST(SystemVersion, TakesVersionIdElseTheKernelRelease) {
  QTemporaryDir dir;
  writeFile(dir.filePath("quoted"), "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
  writeFile(dir.filePath("plain"), "ID=ubuntu\nVERSION_ID=22.04\n");
  writeFile(dir.filePath("none"), "ID=arch\n");
  EXPECT_EQ(os::systemVersion(dir.filePath("quoted")), "12");
  EXPECT_EQ(os::systemVersion(dir.filePath("plain")), "22.04");
  EXPECT_EQ(os::systemVersion(dir.filePath("none")), QSysInfo::kernelVersion());
  EXPECT_EQ(os::systemVersion(dir.filePath("missing")), QSysInfo::kernelVersion());
}

TEST(CommonAppData, IsTheConfiguredFolderElseTheUsersDataFolder) {
  {
    EnvGuard common("VQM_COMMON_APPDATA", "/srv/vq-common");
    EXPECT_EQ(os::commonAppDataFolder(), "/srv/vq-common");
  }
  EnvGuard common("VQM_COMMON_APPDATA", "");
  EnvGuard data("XDG_DATA_HOME", "/tmp/vq-data-home");
  EXPECT_EQ(os::commonAppDataFolder(), "/tmp/vq-data-home");
}

}  // namespace
