#include "os/folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/unprivileged.h"

#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

void link(const QString& target, const QString& name) {
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()),
            0);
}

void touch(const QString& file) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
  ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
}

// A folder goes with everything below it, a link below it as a link; a link in its place is
// no folder to remove, and what it leads to stays.
TEST(RemoveFolder, RemovesTheTreeAndNothingALinkLeadsTo) {
  QTemporaryDir dir;
  const QString kept = dir.filePath("kept");
  touch(kept + "/file");
  const QString tree = dir.filePath("tree");
  touch(tree + "/a");
  touch(tree + "/sub/deeper/b");
  link(kept, tree + "/sub/link");
  const QString swapped = dir.filePath("swapped");
  link(kept, swapped);

  EXPECT_TRUE(os::removeFolder(tree));
  EXPECT_FALSE(QFileInfo::exists(tree));
  EXPECT_FALSE(os::removeFolder(swapped));
  EXPECT_TRUE(QFileInfo(swapped).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(kept + "/file"));
  EXPECT_TRUE(os::removeFolder(dir.filePath("missing")));
}

// A staging folder is made in the folder that really holds it, through a link of the runner's;
// a link another user made to the runner's folder is named and leads nothing there.
TEST(StagingFolder, IsMadeWhereTheLinkRuleLeadsAndGoesWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give files away";
  QTemporaryDir dir;
  const QString real = dir.filePath("real");
  ASSERT_TRUE(QDir().mkpath(real));
  const QString own = dir.filePath("own");
  link(real, own);
  const QString theirs = dir.filePath("theirs");
  link(real, theirs);
  ASSERT_EQ(::lchown(QFile::encodeName(theirs).constData(), 65533, 65533), 0);

  {
    const os::StagingFolder staging(own, os::Staging::Extraction);
    ASSERT_TRUE(staging.isValid()) << staging.errorString().toStdString();
    EXPECT_TRUE(staging.path().startsWith(real + "/.lzh-extract-")) << staging.path().toStdString();
    EXPECT_EQ(staging.path().size(), real.size() + 20);
    EXPECT_TRUE(QFileInfo(staging.path()).isDir());
    touch(staging.filePath("a/b"));
  }
  EXPECT_EQ(QDir(real).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{});

  const os::StagingFolder refused(theirs, os::Staging::Extraction);
  EXPECT_FALSE(refused.isValid());
  EXPECT_EQ(refused.refusedLink(), theirs);
  EXPECT_EQ(refused.errorString(), "[" + theirs + "]へのｱｸｾｽが拒否されました。");
  EXPECT_EQ(QDir(real).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{});
}

// Another user swaps the folder, again and again, for a link of that user's to a folder of the
// runner's: each staging folder is made in the folder as it was judged, or refused, and never
// where the link leads by the time it is made.
TEST(StagingFolder, IsNeverMadeWhereALinkSwappedInMeanwhileLeads) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give files away";
  QTemporaryDir dir;
  const QString folder = dir.filePath("folder");
  const QString elsewhere = dir.filePath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const QByteArray name = QFile::encodeName(folder);
    const QByteArray aside = name + ".aside";
    while (!stop) {
      if (::rename(name.constData(), aside.constData()) != 0) continue;
      if (vqmtest::linkOf(elsewhere, folder, vqmtest::kNoAccount, vqmtest::kNoAccount)) {
        ::usleep(20);
        ::unlink(name.constData());
      }
      ::rename(aside.constData(), name.constData());
      ::usleep(20);
    }
  });
  int made = 0;
  for (int trial = 0; trial < 5000; ++trial) {
    const os::StagingFolder staging(folder, os::Staging::Extraction);
    made += staging.isValid();
  }
  stop = true;
  swapper.join();
  const auto all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
  EXPECT_EQ(QDir(elsewhere).entryList(all), QStringList{});
  EXPECT_EQ(QDir(folder).entryList(all), QStringList{});
  EXPECT_GT(made, 0);
}

}  // namespace
