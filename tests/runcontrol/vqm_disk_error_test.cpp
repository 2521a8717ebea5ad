// The built vqm run as the suite's main program chains it, on a disk that fails with an I/O
// error as one file the run writes is synced: the failure record names the file it wrote and
// the system's error, rather than a failed unpacking of the delivery or a refused access.

#include "run_fixture.h"
#include "support/vqm_test.h"

#include "sample/datadump.h"
#include "sample/installation.h"
#include "sample/maintelog.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

using namespace vqmtest;

namespace {

class VqmDiskError : public VqmTest {};

TEST_F(VqmDiskError, AFailedSyncNamesTheFileWrittenAndTheSystemsError) {
  const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
  struct Case {
    QString name;
    int operation;
    QString synced;  // the files whose syncs fail (a pattern of their names)
    int after;       // the syncs of those files that go on first
    std::function<QString(const sample::Layout&)> named;
    // The data stays as it was: the set goes back, or nothing is applied.
    bool dataKept;
    std::function<void(const sample::Layout&)> prepare;
  };
  const std::vector<Case> cases = {
      // Unpacked beside its place (synced there), then put in its place (synced again).
      {"the standard set's unpacking",
       1,
       "~vq標準.mdb.new",
       0,
       [](const sample::Layout& l) { return l.dataDir + "/~vq標準.mdb.new"; },
       true,
       {}},
      {"the standard set's install",
       1,
       "~vq標準.mdb.new",
       1,
       [](const sample::Layout& l) { return l.stdFile(); },
       true,
       {}},
      // After the update: the standard file is not in the escape backup of the sample's run.
      {"the compaction",
       0,
       "vq標準.mdb.VqmNew-*",
       0,
       [](const sample::Layout& l) { return l.stdFile(); },
       false,
       {}},
      // The first run's list: a run that cannot make it applies nothing it could not register.
      {"the new download list", 0, "*.tmp", 0,
       [](const sample::Layout& l) { return l.localList(); }, true,
       [](const sample::Layout& l) { ASSERT_TRUE(QFile::remove(l.localList())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const sample::Layout l = installWithProgram(path("case" + QString::number(&c - cases.data())));
    if (c.prepare) c.prepare(l);
    const QStringList before = sample::dataDump(l);

    QProcess p;
    startChainedStep(p, l, c.operation, QString(), syncFails(c.synced, c.after));
    ASSERT_TRUE(p.waitForFinished(120000));
    const QStringList failures = sample::maintenanceLog(l).filter(" | 異常 | ");

    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString named = "ﾌｧｲﾙ[" + c.named(l) + "]に書き込めません。(" + ioError + ")";
    EXPECT_FALSE(failures.filter(named).isEmpty()) << failures.join("\n").toStdString();
    EXPECT_TRUE(failures.filter("アクセス権がないか").isEmpty())
        << failures.join("\n").toStdString();
    if (c.dataKept) {
      EXPECT_EQ(sample::dataChanges(before, sample::dataDump(l)), QStringList());
    }
  }
}

}  // namespace
