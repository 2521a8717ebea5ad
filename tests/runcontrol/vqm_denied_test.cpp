// The built vqm run by an installation's owner on a folder that an administrator's run left
// the administrator's own: where the system refuses the owner, the run says so with the place,
// once, where it said the path were missing or invalid.

#include "run_fixture.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include "sample/installation.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

using namespace vqmtest;

namespace {

class VqmDenied : public VqmTest {};

TEST_F(VqmDenied, EachRefusedFolderIsNamedOnceAsARefusal) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  struct Case {
    const char* name;
    // Makes the case's installation and gives the folder that the administrator's run left.
    QString (*folder)(const sample::Layout&);
    mode_t mode;
    int exitCode;
  } const cases[] = {
      // The run goes on without its text log.
      {"log folder",
       [](const sample::Layout& l) {
         return l.commonAppData + QStringLiteral("/Morvanti/メンテナンス/VQ/VQM");
       },
       0700, 0},
      {"data folder", [](const sample::Layout& l) { return l.dataDir; }, 0000, 1},
      {"backup folder still to be made",
       [](const sample::Layout& l) {
         EXPECT_TRUE(QDir(l.backDir).removeRecursively());
         return l.menteDir;
       },
       0555, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sample::Layout l = installWithProgram(path(QString::number(&c - cases)));
    const QString folder = c.folder(l);
    ASSERT_TRUE(QDir().mkpath(folder));
    sample::prepareChainedStep(l, 0);
    giveTreeToUnprivilegedUser(appPath(), l.dir);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);

    QProcess p;
    startProgram(p, l, {"r0", l.menteDir}, true);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('[') + folder + "]へのｱｸｾｽが拒否されました。"), 1)
        << err.toStdString();
    for (const char* missing : {"パスが見つかりません。", "パス名が無効です。", "はありません。"}) {
      EXPECT_FALSE(err.contains(QString::fromUtf8(missing))) << err.toStdString();
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
  }
}

}  // namespace
