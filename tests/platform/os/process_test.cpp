// Starting the suite's other programs, and telling a second instance apart.

#include "os/process.h"
#include "os/instance.h"
#include "os/system.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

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

class InstanceLockTest : public ::testing::Test {
 protected:
  QTemporaryDir runtime;
  std::unique_ptr<EnvGuard> env{
      std::make_unique<EnvGuard>("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()))};
};

TEST_F(InstanceLockTest, OneHolderAtATimeUntilItGoes) {
  auto first = std::make_unique<os::InstanceLock>("VQM.lock");
  ASSERT_TRUE(first->tryLock());
  EXPECT_EQ(first->fileName(), runtime.filePath("VQM.lock"));
  os::InstanceLock second("VQM.lock");
  EXPECT_FALSE(second.tryLock());
  first.reset();
  EXPECT_TRUE(second.tryLock());
}

TEST_F(InstanceLockTest, TakesOverTheLockOfAProcessThatNoLongerRuns) {
  // A process that has ended: its number is free.
  QProcess gone;
  gone.start("/bin/true");
  ASSERT_TRUE(gone.waitForStarted());
  const QByteArray pid = QByteArray::number(gone.processId());
  ASSERT_TRUE(gone.waitForFinished());
  writeFile(runtime.filePath("VQM.lock"),
            pid + "\nvqm\n" + QSysInfo::machineHostName().toUtf8() + "\n");

  os::InstanceLock lock("VQM.lock");
  EXPECT_TRUE(lock.tryLock());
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
