// A run's compaction puts a new file in place of the data file it compacts: that file keeps the
// owner, group and mode of the one it replaces, not those the engine made it with.

#include "run_fixture.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include <QFile>
#include <QProcess>

#include <sys/stat.h>

using namespace vqmtest;

namespace {

class VqmCompaction : public VqmTest {};

TEST_F(VqmCompaction, TheCompactedFileKeepsTheOwnerGroupAndModeOfTheOneItReplaces) {
  const sample::Layout l = installWithProgram(path("inst"));
  const QByteArray rental = QFile::encodeName(l.rentalFile(2024));
  // A mode that the private temporary file the compaction writes into never has; under root, a
  // group of another user's that may read the file but not change it, so that the run stays the
  // administrator's.
  ASSERT_EQ(::chmod(rental.constData(), 0640), 0);
  giveToUnprivilegedGroup(l.rentalFile(2024));
  struct stat before {};
  ASSERT_EQ(::stat(rental.constData(), &before), 0);

  // The differential update compacts the rental prices at its end.
  QProcess p;
  startChainedStep(p, l, 0);
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0);

  struct stat after {};
  ASSERT_EQ(::stat(rental.constData(), &after), 0);
  ASSERT_NE(after.st_ino, before.st_ino) << "the file was not compacted";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

}  // namespace
