// `cmake --install <build> --prefix <program folder>`, the install step of the README: the
// program goes into an installation's program folder, where it runs a chained step, never
// into a folder without the suite's system database, and a failed copy keeps the program
// that was there.

#include "run_fixture.h"
#include "support/installation.h"
#include "support/vqm_test.h"

#include "sample/installation.h"

#include "settings/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

#include <sys/resource.h>

using namespace vqmtest;

namespace {

QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class VqmInstall : public VqmTest {
 protected:
  struct Result {
    int exitCode = -1;
    QString output;
  };

  // The install step into folder; a file-size limit stands for a full disk where given.
  static Result install(const QString& folder, qint64 fileSizeLimit = 0) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (fileSizeLimit > 0) {
      p.setChildProcessModifier([fileSizeLimit] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &r);
      });
    }
    p.start(QStringLiteral(VQM_CMAKE),
            {"--install", QStringLiteral(VQM_BUILD_DIR), "--prefix", folder});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString output = QString::fromUtf8(p.readAll());
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, output};
  }
};

TEST_F(VqmInstall, PutsTheProgramIntoTheProgramFolderWhereItRunsAChainedStep) {
  const sample::Layout l = sample::buildInstallation(path("sample"), samplePasswords());
  const Result r = install(l.appPath);
  ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
  const QString installed = l.appPath + "/vqm";
  EXPECT_EQ(readBytes(installed), readBytes(VQM_PROGRAM));
  EXPECT_TRUE(QFileInfo(installed).permissions().testFlag(QFileDevice::ExeOther));
  EXPECT_EQ(QDir(l.appPath).entryList({".vqm*"}, QDir::Files | QDir::Hidden), QStringList{});

  QProcess step;
  startChainedStep(step, l, 0);
  ASSERT_TRUE(step.waitForFinished(120000));
  EXPECT_EQ(step.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(step.exitCode(), 0);
  EXPECT_EQ(settings::Store(l.locations()).GetSetting("VQ", "Mainte", "Mainte.LastNo"), "0013");
}

TEST_F(VqmInstall, AFolderWithoutTheSystemDatabaseGetsNothing) {
  const sample::Layout l = sample::buildInstallation(path("sample"), samplePasswords());
  for (const QString& folder : {l.root, path("elsewhere")}) {
    SCOPED_TRACE(folder.toStdString());
    QDir().mkpath(folder);
    const Result r = install(folder);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.output.contains("holds no VQSYS.MDB")) << r.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/vqm"));
  }
}

// The program there before is replaced whole, or on a full disk kept as it was. The system
// database is found in any letter case, as the tool finds it.
TEST_F(VqmInstall, ReplacesTheProgramWholeAndOnAFullDiskKeepsTheOldOne) {
  const sample::Layout l = sample::buildInstallation(path("sample"), samplePasswords());
  ASSERT_TRUE(QFile::rename(l.sysDb(), l.appPath + "/vqsys.mdb"));
  const QString installed = l.appPath + "/vqm";
  const QByteArray old = "#!/bin/sh\n# the program installed before\n";
  QFile f(installed);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(old);
  f.close();

  const Result full = install(l.appPath, QFileInfo(VQM_PROGRAM).size() / 2);
  EXPECT_NE(full.exitCode, 0);
  EXPECT_TRUE(full.output.contains("keeps the program it had")) << full.output.toStdString();
  EXPECT_EQ(readBytes(installed), old);
  EXPECT_EQ(QDir(l.appPath).entryList({".vqm*"}, QDir::Files | QDir::Hidden), QStringList{});

  const Result r = install(l.appPath);
  ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
  EXPECT_EQ(readBytes(installed), readBytes(VQM_PROGRAM));
}

}  // namespace
