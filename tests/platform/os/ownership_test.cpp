#include "os/ownership.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeAt(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
  return st.st_mode & 07777;
}

// A run's own file takes the mode it is given, or more bits; a link at its name (put there
// meanwhile) is no file of the run's, and what it leads to keeps its mode.
TEST(SetMode, SetsTheFilesOwnModeAndNoneThroughALinkAtItsName) {
  QTemporaryDir dir;
  const QString made = dir.filePath("made");
  const QString other = dir.filePath("other");
  for (const QString& file : {made, other}) {
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
  }
  const QString link = dir.filePath("link");
  ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(link).constData()),
            0);

  EXPECT_TRUE(os::setMode(made, 0640));
  EXPECT_TRUE(os::addMode(made, S_IROTH));
  EXPECT_EQ(modeAt(made), 0644u);
  EXPECT_FALSE(os::setMode(link, 0666));
  EXPECT_FALSE(os::addMode(link, S_IRGRP | S_IROTH));
  EXPECT_EQ(modeAt(other), 0600u);
}

}  // namespace
