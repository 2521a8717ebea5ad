#include "os/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../text/qt_print.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// The real place of a path: links on the way are followed, the spelling is looked up, a part
// still to be made is kept as given, and a link that leads nowhere gives no place.
TEST(Paths, RealPathFollowsLinksAndKeepsWhatIsStillToBeMade) {
  QTemporaryDir tmp;
  const QString d = QDir(tmp.path()).canonicalPath();
  ASSERT_TRUE(QDir().mkpath(d + "/in/Sub"));
  ASSERT_TRUE(QDir().mkpath(d + "/out"));
  touch(d + "/out/x.txt");
  ASSERT_TRUE(QFile::link(d + "/out", d + "/in/lnk"));
  ASSERT_TRUE(QFile::link(d + "/out/x.txt", d + "/in/file.txt"));
  ASSERT_TRUE(QFile::link(d + "/nowhere", d + "/in/dangling"));

  struct Case {
    QString asked;
    QString real;  // "" for none
  } const cases[] = {
      {"/in/sub/new/a.txt", "/in/Sub/new/a.txt"},
      {"/in/lnk/x.txt", "/out/x.txt"},
      {"/in/LNK/new/a.txt", "/out/new/a.txt"},
      {"/in/file.txt", "/out/x.txt"},
      {"/in/Sub/../lnk", "/out"},
      {"/in/dangling", ""},
      {"/in/dangling/a.txt", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::realPath(d + c.asked), c.real.isEmpty() ? QString() : d + c.real)
        << c.asked.toStdString();
  }
  EXPECT_EQ(os::realPath("/"), "/");
}

// The place the system refuses for want of permission: a folder on the way that may not be
// passed, the file itself, or the folder a new name would go into; a missing name is none.
TEST(Paths, RefusedPlaceIsWhereTheSystemRefusesTheAccess) {
  QTemporaryDir tmp;
  const QString d = QDir(tmp.path()).canonicalPath();
  const auto setMode = [&](const char* name, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(d + name).constData(), mode), 0) << name;
  };
  for (const char* folder : {"/open", "/shut/in", "/fixed"}) {
    ASSERT_TRUE(QDir().mkpath(d + folder));
    vqmtest::shareWithOthers(d, d + folder);
  }
  for (const char* name : {"/open", "/fixed"}) setMode(name, 0777);
  for (const char* name : {"/open/file", "/open/unreadable", "/fixed/file"}) {
    touch(d + name);
    setMode(name, 0666);
  }
  setMode("/open/unreadable", 0222);
  setMode("/shut", 0);
  setMode("/fixed", 0555);

  using os::Access;
  struct Case {
    const char* path;
    Access want;
    const char* refused;  // "" for none
  } const cases[] = {
      {"/open/file", Access::Read, ""},
      {"/open/FILE", Access::Write, ""},
      {"/open/missing", Access::Read, ""},
      {"/open/missing/deeper", Access::Write, ""},
      {"/open/file/deeper", Access::Write, ""},
      {"/open/unreadable", Access::Read, "/open/unreadable"},
      {"/open/unreadable", Access::Write, ""},
      {"/shut", Access::Read, "/shut"},
      {"/shut/in/file", Access::Read, "/shut"},
      {"/shut/in/new", Access::Write, "/shut"},
      {"/fixed/file", Access::Write, ""},
      {"/fixed/new", Access::Read, ""},
      {"/fixed/new", Access::Write, "/fixed"},
      {"/fixed/new/deeper", Access::Write, "/fixed"},
  };
  vqmtest::asUnprivilegedUser([&] {
    for (const Case& c : cases) {
      const QString refused = *c.refused ? d + c.refused : QString();
      EXPECT_EQ(os::refusedPlace(d + c.path, c.want), refused) << c.path;
    }
  });
  setMode("/shut", 0755);
}

}  // namespace
