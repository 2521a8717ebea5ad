#include "os/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../text/qt_print.h"

#include <gtest/gtest.h>

namespace {

void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Names that differ in letter case or between the members of a CP932 pair are found; the
// exact spelling wins; a new file keeps its name in the folder as the disk spells it.
TEST(Paths, LookUpsFoldCaseAndCp932Pairs) {
  QTemporaryDir tmp;
  const QString d = tmp.path();
  ASSERT_TRUE(QDir().mkpath(d + u"/データ\u301C1"_qs));
  touch(d + u"/データ\u301C1/File.TXT"_qs);

  struct Case {
    QString asked;
    QString found;
  } const cases[] = {
      {u"/データ\u301C1/File.TXT"_qs, u"/データ\u301C1/File.TXT"_qs},
      {u"/データ\uFF5E1/file.txt"_qs, u"/データ\u301C1/File.TXT"_qs},
      {u"/データ\u301C1/../データ\uFF5E1"_qs, u"/データ\u301C1"_qs},
      {u"/データ~1/File.TXT"_qs, QString()},
      {u"/データ\u301C1/File.TXT.bak"_qs, QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::findExisting(d + c.asked), c.found.isEmpty() ? QString() : d + c.found)
        << c.asked.toStdString();
  }
  EXPECT_EQ(os::resolvePath(d + u"/データ\uFF5E1/New.txt"_qs), d + u"/データ\u301C1/New.txt"_qs);

  touch(d + u"/データ\u301C1/file.txt"_qs);
  EXPECT_EQ(os::findExisting(d + u"/データ\uFF5E1/file.txt"_qs), d + u"/データ\u301C1/file.txt"_qs);
  ASSERT_TRUE(QDir().mkpath(d + u"/データ\uFF5E1"_qs));
  EXPECT_EQ(os::findExisting(d + u"/データ\uFF5E1"_qs), d + u"/データ\uFF5E1"_qs);
}

}  // namespace
