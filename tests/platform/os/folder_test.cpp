#include "os/folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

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

}  // namespace
