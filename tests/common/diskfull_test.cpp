// What the record of a failed unpacking adds to its own text: the place on the way to the
// folder that the run may not pass (a link another user made), which the unpacker refused.

#include "common/diskfull.h"

#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

using vqmtest::VqmTest;

class UnpackFailure : public VqmTest {};

TEST_F(UnpackFailure, NamesALinkOnTheWayThatTheRunMayNotFollow) {
  if (!vqmtest::runsAsRoot()) GTEST_SKIP() << "needs another user";
  const QString folder = path("work");
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_EQ(vqm::unpackFailure("解凍失敗", folder, lha::Error(lha::ErrorKind::Io, QString())),
            "解凍失敗");
  const QString link = path("linked");
  const QByteArray name = QFile::encodeName(link);
  ASSERT_EQ(::symlink(QFile::encodeName(folder).constData(), name.constData()), 0);
  ASSERT_EQ(::lchown(name.constData(), 65533, 65533), 0);  // a user with no account
  // As the archive library's command reports it: 1 + the kind of its error.
  EXPECT_EQ(vqm::unpackFailure("解凍失敗", link + "/", 1 + static_cast<int>(lha::ErrorKind::Io)),
            "解凍失敗 [" + link + "]へのｱｸｾｽが拒否されました。");
}

}  // namespace
